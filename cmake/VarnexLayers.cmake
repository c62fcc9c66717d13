# varnex_export_folder(<target> <folder>)
#
# Lets the users of <target> include the headers of one source folder, as "<folder>/x.h",
# and nothing else of the source tree: the include root handed on is a folder of the build
# tree that holds a single link, <folder>, to the sources. So a layer sees only the layers
# it links, and a header of a layer above it does not compile.
function(varnex_export_folder target folder)
    set(root ${PROJECT_BINARY_DIR}/include/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
