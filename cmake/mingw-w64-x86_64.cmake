# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix thread model, so that
# std::thread and std::mutex exist). Test programs run under Wine through the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingwTriple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingwTriple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingwTriple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingwTriple}-windres)

# VARNEX_WINDOWS_PREFIXES: further folders of Windows libraries (the cross-built Qt,
# OpenSSL and librhash of scripts/windows-qt) searched as the MinGW folder is.
set(CMAKE_FIND_ROOT_PATH /usr/${mingwTriple} ${VARNEX_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything the programs need from the compiler's runtime is linked in, so each .exe runs
# under Wine on its own, with no DLLs to find or copy; except with Qt's DLLs, which use
# the runtime's DLLs, as the program then does too (VARNEX_SHARED_RUNTIME).
if(NOT VARNEX_SHARED_RUNTIME)
    set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
endif()

# Test programs run under Wine, in a prefix inside the build folder.
cmake_path(SET wineRun NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run")
set(CMAKE_CROSSCOMPILING_EMULATOR ${wineRun} ${CMAKE_BINARY_DIR}/wine-prefix)
