#error "the product's own utf8/checked.h, not the module's"
