#error "the product's own xxhash.h, not the module's"
