// Test main of the Windows API tests. Natively the stand-in works on a simulated machine;
// each run gets a fresh one in a temporary folder, chosen before any test touches the API.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <cstdlib>
#include <filesystem>
#include <string>
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
    std::string pattern =
        (std::filesystem::temp_directory_path() / "varnex-winapi-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    ::setenv("VARNEX_MACHINE", pattern.c_str(), 1);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return result;
#else
    return RUN_ALL_TESTS();
#endif
}
