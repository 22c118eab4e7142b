// One of the product's own libraries, named like a host library: it must build and link
// beside IOCommon's stand-in of the same name.
#define PRODUCT_TEXT(name) #name
#define PRODUCT_NAME(name) PRODUCT_TEXT(name)

const char* ProductLibraryName() { return PRODUCT_NAME(PRODUCT_LIBRARY); }
