#error "the product's own utf8.h, not the module's"
