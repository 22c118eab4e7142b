// The product's own header of this name.
#error "the product's own host/Export.hpp stood in for the one of IOCommon"
