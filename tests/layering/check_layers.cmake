# Checks the #include lines of the program's sources against the layering:
#   cmake -DROOT=<source tree> [-DEXPECTED=<file>] -P check_layers.cmake
# Without EXPECTED it fails when any file breaks a rule, listing each. With EXPECTED (the
# checker's own test, on a tree of bad examples) it fails unless the list it finds is
# exactly the one in that file.
#
# The rules: core/ and crypto/ include neither Qt nor Windows headers nor any other layer;
# platform/ reaches Windows only through winapi/windows_api.h and includes nothing of
# qdependent/ or branch/; qdependent/ includes nothing of branch/ or winapi/ (but main.cpp,
# the program's composition root, which sees every layer); branch/ includes nothing of
# platform/ or winapi/; the stand-in (winapi/) includes no layer of the program.

cmake_minimum_required(VERSION 3.25)

set(windowsHeaders windows.h winhttp.h wincrypt.h tlhelp32.h msi.h shlobj.h shellapi.h
    winscard.h objbase.h lmcons.h winreg.h winbase.h wintrust.h softpub.h)
list(JOIN windowsHeaders "|" windowsPattern)
string(REPLACE "." "\\." windowsPattern "${windowsPattern}")
set(windowsPattern "^<(${windowsPattern})>$")
set(qtPattern "^<Q[A-Za-z]*(/[A-Za-z_]+(\\.h)?)?>$")

# What a file in `layer` may not include; sets `reason` when the include is refused.
function(check_include layer file include)
    set(reason "")
    string(REGEX MATCH "^\"([a-z]+)/" project "${include}")
    set(project "${CMAKE_MATCH_1}")
    if(layer STREQUAL "core" OR layer STREQUAL "crypto")
        if(include MATCHES "${qtPattern}")
            set(reason "a Qt header in a Qt-free layer")
        elseif(include MATCHES "${windowsPattern}")
            set(reason "a Windows header in a Windows-free layer")
        elseif(project AND NOT project MATCHES "^(core|crypto)$")
            set(reason "a header of ${project}/, outside the core library")
        endif()
    elseif(layer STREQUAL "platform")
        if(include MATCHES "${windowsPattern}")
            set(reason "a Windows header outside winapi/windows_api.h")
        elseif(project MATCHES "^(qdependent|branch)$")
            set(reason "a header of ${project}/, a layer above platform/")
        elseif(project STREQUAL "winapi" AND NOT include STREQUAL "\"winapi/windows_api.h\"")
            set(reason "the stand-in's own header, not the boundary winapi/windows_api.h")
        endif()
    elseif(layer STREQUAL "qdependent")
        if(include MATCHES "${windowsPattern}" OR project STREQUAL "winapi")
            set(reason "the Windows API, which only platform/ calls")
        elseif(project STREQUAL "branch" AND NOT file MATCHES "^qdependent/main\\.cpp$")
            set(reason "a header of branch/, a layer above qdependent/")
        endif()
    elseif(layer STREQUAL "branch")
        if(include MATCHES "${windowsPattern}" OR project MATCHES "^(winapi|platform)$")
            set(reason "the platform, which screens reach only through the connector")
        endif()
    elseif(layer STREQUAL "winapi")
        if(project MATCHES "^(core|crypto|platform|qdependent|branch)$")
            set(reason "a layer of the program in the stand-in beneath it")
        endif()
    endif()
    set(reason "${reason}" PARENT_SCOPE)
endfunction()

if(NOT ROOT)
    message(FATAL_ERROR "usage: cmake -DROOT=<source tree> [-DEXPECTED=<file>] -P check_layers.cmake")
endif()

set(found "")
foreach(layer core crypto platform qdependent branch winapi)
    file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
    list(SORT files)
    foreach(file IN LISTS files)
        file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"][^>\"]*[>\"]).*" "\\1"
                include "${line}")
            check_include(${layer} ${file} "${include}")
            if(reason)
                list(APPEND found "${file}: ${include}: ${reason}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(EXPECTED)
    file(STRINGS "${EXPECTED}" expected)
    if(NOT found STREQUAL expected)
        list(JOIN found "\n  " foundText)
        list(JOIN expected "\n  " expectedText)
        message(FATAL_ERROR "found:\n  ${foundText}\nexpected:\n  ${expectedText}")
    endif()
    list(LENGTH found count)
    message(STATUS "all ${count} planted faults found")
elseif(found)
    list(JOIN found "\n  " foundText)
    message(FATAL_ERROR "includes that break the layering:\n  ${foundText}")
else()
    message(STATUS "the layering holds")
endif()
