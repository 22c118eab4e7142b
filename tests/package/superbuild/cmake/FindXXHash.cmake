# The product's own xxHash: its header folder, under the name any find_path gives it.
find_path(XXHASH_INCLUDE_DIR xxhash.h PATHS ${CMAKE_CURRENT_LIST_DIR}/../product/include
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(XXHash REQUIRED_VARS XXHASH_INCLUDE_DIR)
