# varnex_add_gtest(<target>)
#
# Registers a GoogleTest executable with CTest. Every test folder calls it instead of
# gtest_discover_tests, so that both builds register tests their own way:
#  - native: one CTest test per test case, discovered by running the program before the
#    tests (DISCOVERY_MODE PRE_TEST), so `ctest -R` can pick single cases;
#  - Windows cross-build: one CTest test per program, named "<target>.wine", run once
#    under Wine through CMAKE_CROSSCOMPILING_EMULATOR. Starting Wine costs about a
#    second, so a process per test case would be slow.
function(varnex_add_gtest target)
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${target}.wine COMMAND ${target} --gtest_color=no)
        # A hung Wine must not eat the whole CI budget.
        set_tests_properties(${target}.wine PROPERTIES TIMEOUT 600)
    else()
        gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST)
    endif()
endfunction()
