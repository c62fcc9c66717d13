# librhash ships no CMake package: RHash::RHash from its header and its library.
find_path(VARNEX_RHASH_INCLUDE_DIR rhash.h REQUIRED)
find_library(VARNEX_RHASH_LIBRARY rhash REQUIRED)
add_library(RHash::RHash UNKNOWN IMPORTED GLOBAL)
set_target_properties(RHash::RHash PROPERTIES
    IMPORTED_LOCATION ${VARNEX_RHASH_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${VARNEX_RHASH_INCLUDE_DIR})
