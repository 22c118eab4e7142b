# The product's own warning set, named as IOCommon's module is.
function(product_warnings target)
  target_compile_options(${target} PRIVATE -Wall)
endfunction()
