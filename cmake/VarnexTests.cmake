# The state folder of the tests' local web server (tests/support/test_server.py): its
# ports, certificate authority, process id and log. tests/CMakeLists.txt starts and stops
# the server as the CTest fixture "TestServer".
set(VARNEX_TEST_SERVER_STATE ${CMAKE_BINARY_DIR}/test-server)

# varnex_add_gtest(<target> [NEEDS_TEST_SERVER])
#
# Registers a GoogleTest executable with CTest. Every test folder calls it instead of
# gtest_discover_tests, so that both builds register tests their own way:
#  - native: one CTest test per test case, discovered by running the program before the
#    tests (DISCOVERY_MODE PRE_TEST), so `ctest -R` can pick single cases;
#  - Windows cross-build: one CTest test per program, named "<target>.wine", run once
#    under Wine through CMAKE_CROSSCOMPILING_EMULATOR. Starting Wine costs about a
#    second, so a process per test case would be slow.
# NEEDS_TEST_SERVER: the program's tests run while the local web server runs, and find its
# state folder in VARNEX_TEST_SERVER (tests/support/test_server.h reads it). Wine shows
# the host's root as drive Z:, so the Windows programs get the folder as Z:<host path>.
function(varnex_add_gtest target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "NEEDS_TEST_SERVER" "" "")
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${target}.wine COMMAND ${target} --gtest_color=no)
        # A hung Wine must not eat the whole CI budget.
        set_tests_properties(${target}.wine PROPERTIES TIMEOUT 600)
        if(arg_NEEDS_TEST_SERVER)
            set_tests_properties(${target}.wine PROPERTIES FIXTURES_REQUIRED TestServer
                ENVIRONMENT "VARNEX_TEST_SERVER=Z:${VARNEX_TEST_SERVER_STATE}")
        endif()
    elseif(arg_NEEDS_TEST_SERVER)
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES
            FIXTURES_REQUIRED TestServer
            ENVIRONMENT "VARNEX_TEST_SERVER=${VARNEX_TEST_SERVER_STATE}")
    else()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
    endif()
endfunction()

# Copies the Windows API tests' child program next to `target`, whose tests start it by the
# file name VARNEX_TEST_CHILD names.
function(varnex_use_test_child target)
    add_dependencies(${target} winapi_test_child)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:winapi_test_child>
                $<TARGET_FILE_DIR:${target}>)
    target_compile_definitions(${target} PRIVATE
        VARNEX_TEST_CHILD="$<TARGET_FILE_NAME:winapi_test_child>")
endfunction()

# Copies the demo browser (tools/demo_browser) next to `target`, whose tests install it as a
# web browser by the file name VARNEX_DEMO_BROWSER names.
function(varnex_use_demo_browser target)
    add_dependencies(${target} varnex-demo-browser)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:varnex-demo-browser>
                $<TARGET_FILE_DIR:${target}>)
    target_compile_definitions(${target} PRIVATE
        VARNEX_DEMO_BROWSER="$<TARGET_FILE_NAME:varnex-demo-browser>")
endfunction()
