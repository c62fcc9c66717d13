// A file written into a folder of the user's: under the first free name, never over a
// file that is there, and nothing left behind when it cannot be written.
#include "platform/free_name_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "tests/winapi/drive_c_folder.h"
#include "winapi/windows_api.h"

namespace Varnex::PlatformTests {
namespace {

using Platform::WriteUnderFreeName;
using testing::UnorderedElementsAreArray;

// "Отчёт.txt", "Отчёт (2).txt", ...
std::string Numbered(int number) {
    return number == 1 ? "Отчёт.txt" : "Отчёт (" + std::to_string(number) + ").txt";
}

std::string Content(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().u8string());
    }
    return names;
}

TEST(WriteUnderFreeName, TakesTheFirstNameNoFileHas) {
    const struct {
        const char* what;
        std::vector<std::string> there;  // files staged before, each holding its own name
        const char* written;
    } cases[] = {
        {"an empty folder", {}, "Отчёт.txt"},
        {"the first name taken", {"Отчёт.txt"}, "Отчёт (2).txt"},
        {"two taken", {"Отчёт.txt", "Отчёт (2).txt"}, "Отчёт (3).txt"},
        {"a gap", {"Отчёт (2).txt"}, "Отчёт.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const WinApiTests::DriveCFolder folder("varnex-free-name");
        for (const std::string& name : c.there) folder.WriteFile(name, name);

        const Platform::WrittenFile written =
            WriteUnderFreeName(folder.Host(), Numbered, "отчёт\r\n");
        ASSERT_FALSE(written.failure) << written.failure.message();
        EXPECT_EQ(written.path, folder.Host() / std::filesystem::u8path(c.written));
        EXPECT_EQ(Content(folder.Host() / std::filesystem::u8path(c.written)), "отчёт\r\n");
        for (const std::string& name : c.there) {
            EXPECT_EQ(Content(folder.Host() / std::filesystem::u8path(name)), name) << name;
        }
        std::vector<std::string> expected = c.there;
        expected.push_back(c.written);
        EXPECT_THAT(Names(folder.Host()), UnorderedElementsAreArray(expected));
    }
}

// A folder that is not there is a failure of its own kind: no other name is tried.
TEST(WriteUnderFreeName, AFolderThatCannotTakeTheFileFailsAtOnce) {
    const WinApiTests::DriveCFolder folder("varnex-free-name");
    const std::filesystem::path missing = folder.Host() / "missing";
    int names = 0;
    const Platform::WrittenFile written = WriteUnderFreeName(
        missing,
        [&names](int number) {
            ++names;
            return Numbered(number);
        },
        "x");
    EXPECT_EQ(written.path, std::filesystem::path());
    EXPECT_EQ(written.failure, WinApi::SystemError(ERROR_PATH_NOT_FOUND))
        << written.failure.message();
    EXPECT_EQ(written.failedPath, missing / std::filesystem::u8path(Numbered(1)));
    EXPECT_EQ(names, 1);
    EXPECT_TRUE(Names(folder.Host()).empty());
}

}  // namespace
}  // namespace Varnex::PlatformTests
