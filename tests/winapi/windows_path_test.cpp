// Native only: how the stand-in reads a path before it looks anything up. The expected
// forms are what GetFullPathNameW gives under Wine.
#include "winapi/src/machine/windows_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace WindowsPath = Varnex::WinApi::WindowsPath;
using WindowsPath::Start;

// "C:\..." as Windows would write the resolved path; the error number when refused.
std::string FullPath(const std::string& path) {
    const WindowsPath::Split split = WindowsPath::SplitPath(path);
    if (split.start != Start::DriveC) return "not on C:";
    DWORD error = ERROR_SUCCESS;
    const auto names = WindowsPath::Resolve({}, split.names, error);
    if (!names) return "error " + std::to_string(error);
    std::string full = "C:";
    for (const std::string& name : *names) full += "\\" + name;
    return names->empty() ? "C:\\" : full;
}

TEST(WindowsPath, ResolvesAndTrimsAsGetFullPathName) {
    const struct {
        const char* given;
        const char* full;
    } cases[] = {
        {R"(C:\a.\b)", R"(C:\a\b)"},
        {R"(C:\a..\b)", R"(C:\a.\b)"},
        {R"(C:\a...\b)", R"(C:\a..\b)"},
        {R"(C:\a. .\b)", R"(C:\a. \b)"},
        {R"(C:\a\ .\b)", R"(C:\a\ \b)"},
        {R"(C:\a\b. . )", R"(C:\a\b)"},
        {R"(C:\a\b.. )", R"(C:\a\b)"},
        {R"(C:\a\b\...)", R"(C:\a\b)"},
        {R"(C:\a\ b \c)", R"(C:\a\ b \c)"},
        {R"(C:\..\..\etc\passwd)", R"(C:\etc\passwd)"},
        {R"(C:\a\..\..\..)", R"(C:\)"},
        {R"(C:/a/./b/../c)", R"(C:\a\c)"},
        {R"(C:\a\\b\)", R"(C:\a\b)"},
        {R"(c:\x)", R"(C:\x)"},
        {R"(C:x\y)", R"(C:\x\y)"},
        {R"(C:)", R"(C:\)"},
        // A name left as "..", or holding a character Windows forbids, names nothing.
        {R"(C:\a\...\b)", "error 123"},
        {R"(C:\a\*.txt)", "error 123"},
        {R"(C:\a\b:c)", "error 123"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(FullPath(entry.given), entry.full) << entry.given;
    }
}

TEST(WindowsPath, TellsWherePathsStart) {
    const struct {
        const char* given;
        Start start;
    } cases[] = {
        {R"(C:\x)", Start::DriveC},
        {R"(c:/x)", Start::DriveC},
        {R"(D:\x)", Start::Elsewhere},
        {R"(\\server\share\x)", Start::Elsewhere},
        {R"(//server/share/x)", Start::Elsewhere},
        {R"(\\?\C:\x)", Start::Elsewhere},
        {"", Start::Elsewhere},
        {"/etc/passwd", Start::HostRoot},
        {R"(\etc\passwd)", Start::HostRoot},
        {R"(tools\x.exe)", Start::Current},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(static_cast<int>(WindowsPath::SplitPath(entry.given).start),
                  static_cast<int>(entry.start))
            << entry.given;
    }
}

TEST(WindowsPath, RelativeNamesClimbTheBaseButAreTheOnlyOnesTrimmed) {
    DWORD error = ERROR_SUCCESS;
    const auto climbed = WindowsPath::Resolve({"home", "user"}, {"..", "..", "..", "etc."}, error);
    ASSERT_TRUE(climbed);
    EXPECT_EQ(*climbed, std::vector<std::string>({"etc"}));

    const auto kept = WindowsPath::Resolve({"odd.", "dir "}, {"file. "}, error);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, std::vector<std::string>({"odd.", "dir ", "file"}));
}

}  // namespace
