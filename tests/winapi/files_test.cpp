// What is on the drive: file attributes and folder listings, and through them the one
// path rule (how a path is read, which places are refused).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/winapi/drive_c_folder.h"
#include "tests/winapi/last_error.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApiTests {
namespace {

namespace fs = std::filesystem;

// Tables of paths and patterns go through Attributes and Found, which turn the outcome into a
// short string, with a failure as "error " and its number, so that one comparison covers success
// and failure alike. Utf8 serves both the listed names and the failure messages. The tests stage
// their files through DriveCFolder under known spellings and then ask for them under other ones.
// The path cases apply to both functions, since attributes and searches read paths by the same
// rule.
std::string Utf8(const std::wstring& wide) {
    std::string utf8;
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The length -1 makes the size include the null: L"Sub" gives 4, and the string gets 3. A
    // failed conversion gives 0 and leaves it empty.
    utf8.resize(static_cast<std::size_t>(size > 0 ? size - 1 : 0));
    if (size > 1) {
        // The full size is passed, so the null is written too. It lands on the string's own
        // terminator just behind its last character.
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    }
    return utf8;
}

// "directory", "file", "read-only file", or the error number.
std::string Attributes(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Must come before the bit tests: INVALID_FILE_ATTRIBUTES has all bits set and would pass for
    // a directory.
    if (attributes == INVALID_FILE_ATTRIBUTES) return "error " + std::to_string(GetLastError());
    // Tested before the read-only bit, so a read-only folder is still a "directory".
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "directory";
    return attributes & FILE_ATTRIBUTE_READONLY ? "read-only file" : "file";
}

struct PathCase {
    std::wstring path;
    const char* expected;
};

void ExpectAttributes(const std::vector<PathCase>& cases) {
    for (const PathCase& entry : cases) {
        // Not fatal, so one wrong path does not hide the cases after it.
        EXPECT_EQ(Attributes(entry.path), entry.expected) << Utf8(entry.path);
    }
}

TEST(PathRule, SystemFolderThroughEveryReadingOfItsPath) {
    // Steps above the root stay at the root, so C:\..\..\Windows is C:\Windows. One dot at the end
    // of a middle name is dropped, but "windows..." remains a name of its own that is not found.
    // At the end of the whole path all dots and spaces go. A missing last name is error 2, a
    // missing folder before it error 3, and a name that cannot be one, such as "*", error 123.
    ExpectAttributes({
        {L"C:\\WINDOWS\\system32", "directory"},
        {L"c:/windows/system32", "directory"},
        {L"C:\\..\\..\\Windows\\System32", "directory"},
        {L"C:\\Windows\\.\\..\\windows\\System32\\", "directory"},
        {L"C:\\windows.\\system32", "directory"},
        {L"C:\\windows\\system32. . ", "directory"},
        {L"C:\\", "directory"},
        {L"C:\\windows\\varnex-nothing", "error 2"},
        {L"C:\\varnex-no-folder\\x", "error 3"},
        {L"C:\\windows...\\system32", "error 3"},
        {L"C:\\windows\\...\\system32", "error 123"},
        {L"C:\\windows\\*", "error 123"},
        {L"", "error 3"},
    });
}

TEST(PathRule, FilesWhateverTheCaseAndTrailingDots) {
    const DriveCFolder folder("varnex-attributes");
    folder.WriteFile("Sub/File.txt", "hello");
    folder.WriteFile("Sub/Locked.txt", "");
    folder.MakeFolder("Sub/Empty");
    const fs::path locked = folder.Host() / "Sub" / "Locked.txt";
    // Without the owner's write permission the file shows up with FILE_ATTRIBUTE_READONLY.
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);
    const std::wstring root = folder.Windows();
    // A file in the middle of a path counts as a missing folder: File.txt\x is error 3, not error
    // 2.
    ExpectAttributes({
        {root + L"\\Sub\\File.txt", "file"},
        {root + L"\\sub\\FILE.TXT", "file"},
        {root + L"\\Sub.\\File.txt. . ", "file"},
        {root + L"\\SUB\\empty", "directory"},
        {root + L"\\Sub\\Locked.txt", "read-only file"},
        {root + L"\\Sub\\Missing.txt", "error 2"},
        {root + L"\\Sub\\File.txt\\x", "error 3"},
    });
    // Given back before the folder's destructor runs: Windows refuses to delete a read-only file,
    // and the destructor ignores such errors.
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
}

// The names FindFirstFileW and FindNextFileW give for the pattern, sorted, as
// "[a][b]"; or the error number.
std::string Found(const std::wstring& pattern) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    // No search was opened, so there is nothing to close on this path.
    if (search == INVALID_HANDLE_VALUE) return "error " + std::to_string(GetLastError());
    std::vector<std::string> names;
    // FindFirstFileW has already filled in the first entry, which therefore has to be taken before
    // FindNextFileW overwrites it.
    do {
        names.push_back(Utf8(entry.cFileName));
    } while (FindNextFileW(search, &entry));
    // FindNextFileW also returns FALSE on a real failure; only this number means the listing is
    // complete. Checked before FindClose, which may change the last error.
    EXPECT_LAST_ERROR(ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));
    // The order of a listing depends on the file system. Sorting by bytes puts the dots first,
    // capitals before small letters ("Sub" before "beta.TXT") and Cyrillic names last.
    std::sort(names.begin(), names.end());
    std::string found;
    for (const std::string& name : names) found += "[" + name + "]";
    return found;
}

TEST(FindFiles, NamesMatchingThePattern) {
    const DriveCFolder folder("varnex-find");
    folder.WriteFile("Alpha.txt", "hello");
    folder.WriteFile("beta.TXT", "");
    folder.WriteFile("\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt", "");  // "Отчёт.txt"
    folder.MakeFolder("Sub");
    folder.MakeFolder("Empty");
    const std::wstring root = folder.Windows();
    // "*.*" also finds names without a dot, such as Sub. An empty folder still lists its two dot
    // entries, so "*" succeeds there, while a pattern that matches nothing is error 2 and a
    // missing folder error 3.
    const struct {
        std::wstring pattern;
        std::string found;
    } cases[] = {
        {root + L"\\*",
         "[.][..][Alpha.txt][Empty][Sub][beta.TXT][\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt]"},
        {root + L"\\*.*",
         "[.][..][Alpha.txt][Empty][Sub][beta.TXT][\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt]"},
        {root + L"\\*.txt", "[Alpha.txt][beta.TXT][\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt]"},
        {root + L"\\?LPHA.*", "[Alpha.txt]"},
        {root + L"\\B*", "[beta.TXT]"},
        {root + L"\\\x043E\x0442\x0447\x0451\x0442.TXT",
         "[\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82.txt]"},
        {root + L"\\ALPHA.TXT", "[Alpha.txt]"},
        {root + L"\\Alpha.txt. .", "[Alpha.txt]"},
        {root + L"\\EMPTY\\*", "[.][..]"},
        {root + L"\\*.none", "error 2"},
        {root + L"\\Empty\\", "error 2"},
        {root + L"\\varnex-no-folder\\*", "error 3"},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(Found(entry.pattern), entry.found) << Utf8(entry.pattern);
    }
}

TEST(FindFiles, EntriesTellKindAndSizeAndTheDriveRootHasNoDots) {
    const DriveCFolder folder("varnex-find-facts");
    folder.WriteFile("Alpha.txt", "hello");
    folder.MakeFolder("Sub");
    WIN32_FIND_DATAW entry{};
    // The pattern has no wildcard and is in small letters, so the name checked next must come from
    // the drive and not from the pattern.
    HANDLE search = FindFirstFileW((folder.Windows() + L"\\alpha.txt").c_str(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(std::wstring(entry.cFileName), L"Alpha.txt");
    EXPECT_EQ(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(entry.nFileSizeLow, 5u);
    EXPECT_EQ(entry.nFileSizeHigh, 0u);
    // The high half counts steps of about seven minutes from 1601, so zero would mean the time was
    // never filled in.
    EXPECT_NE(entry.ftLastWriteTime.dwHighDateTime, 0u);
    // The name matched one file, so the search ends after its first entry.
    EXPECT_FALSE(FindNextFileW(search, &entry));
    EXPECT_LAST_ERROR(ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(search));

    search = FindFirstFileW((folder.Windows() + L"\\S*").c_str(), &entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_EQ(std::wstring(entry.cFileName), L"Sub");
    EXPECT_NE(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_TRUE(FindClose(search));

    const std::string root = Found(L"C:\\*");
    EXPECT_EQ(root.find("[.]"), std::string::npos) << root;
    EXPECT_EQ(root.find("[..]"), std::string::npos) << root;
    EXPECT_NE(root, "") << root;
}

#ifndef _WIN32
// Wine reads these as its own drives and the host's files; the stand-in keeps programs
// on the simulated machine. Host paths it hands out stay usable: the user's folders and
// the program's own folder.
TEST(PathRule, PlacesOutsideTheMachineAreRefused) {
    const fs::path machine = std::getenv("VARNEX_MACHINE");
    wchar_t self[1024];
    // GetModuleFileNameW returns the number of characters written, which becomes the string's
    // length.
    const std::wstring program(self, GetModuleFileNameW(nullptr, self, 1024));
    const fs::path programFolder = fs::path(program).parent_path();
    wchar_t roaming[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, roaming), S_OK);
    // Dots are resolved before a place is judged: drive_c/../registry starts inside the drive and
    // ends outside, so it is refused. C:\..\..\etc\passwd stays on the drive and fails because
    // C:\etc is not there. A refusal reads as error 3, the same as a missing folder, even where
    // the host has the file.
    ExpectAttributes({
        {roaming, "directory"},
        {(machine / "drive_c" / "Windows").wstring(), "directory"},
        {programFolder.wstring(), "directory"},
        {program, "file"},
        {L"D:\\x", "error 3"},
        {L"\\\\server\\share\\x", "error 3"},
        {L"/etc/passwd", "error 3"},
        {L"\\etc\\passwd", "error 3"},
        {L"../../../../../../../../../../etc/passwd", "error 3"},
        {(machine / "registry").wstring(), "error 3"},
        {(machine / "drive_c" / ".." / "registry").wstring(), "error 3"},
        {(programFolder / "..").wstring(), "error 3"},
        {L"C:\\..\\..\\etc\\passwd", "error 3"},
    });
}
#endif

}  // namespace
}  // namespace Varnex::WinApiTests
