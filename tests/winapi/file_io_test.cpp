// Files through CreateFileW, ReadFile and WriteFile: how each creation disposition meets
// a missing or an existing file, and bytes written and read back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/winapi/drive_c_folder.h"
#include "tests/winapi/last_error.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApiTests {
namespace {

// The tests open files by their Windows path, while Content reads the result back through the host
// path with the standard library, so CreateFileW and WriteFile are not judged by ReadFile. A
// DriveCFolder supplies both paths and an empty folder for each case. Content reads in binary so
// that line ends arrive unchanged, and gives an empty string for a file it cannot open. The pipe
// test needs no folder and uses the same read and write calls on pipe handles.
std::string Content(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FileIo, EachDispositionOnAMissingAndAnExistingFile) {
    const struct {
        DWORD disposition;
        bool exists;
        DWORD error;        // the last error after the call
        const char* after;  // the file's content after writing "new"; null when not opened
    } cases[] = {
        {CREATE_NEW, false, ERROR_SUCCESS, "new"},
        {CREATE_NEW, true, ERROR_FILE_EXISTS, nullptr},
        {CREATE_ALWAYS, false, ERROR_SUCCESS, "new"},
        {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, "new"},
        {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, ERROR_SUCCESS, "newfile"},
        {OPEN_ALWAYS, false, ERROR_SUCCESS, "new"},
        {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "newfile"},
        {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, ERROR_SUCCESS, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.disposition) + (c.exists ? " existing" : " missing"));
        // Built inside the loop: each case starts with an empty folder, and no file from the case
        // before can turn "missing" into "existing".
        const DriveCFolder folder("varnex-file-io");
        if (c.exists) folder.WriteFile("old.txt", "oldfile");
        const std::wstring path = folder.Windows() + L"\\old.txt";
        // A value that no case expects. Cases with ERROR_SUCCESS thus prove that a successful
        // CreateFileW clears the last error instead of leaving it alone.
        SetLastError(12345);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, c.disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // Checked before the handle, because ERROR_ALREADY_EXISTS comes with a usable handle:
        // CREATE_ALWAYS and OPEN_ALWAYS only tell that the file was there.
        EXPECT_LAST_ERROR(c.error);
        if (!c.after) {
            EXPECT_EQ(file, INVALID_HANDLE_VALUE);
            continue;
        }
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        // Writing begins at offset 0. A file that kept its content turns from "oldfile" into
        // "newfile", and one that was emptied holds just "new".
        EXPECT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
        EXPECT_EQ(written, 3u);
        // The handle was opened with share mode 0, so on Windows Content could not open the file
        // before this.
        EXPECT_TRUE(CloseHandle(file));
        EXPECT_EQ(Content(folder.Host() / "old.txt"), c.after);
    }
}

TEST(FileIo, WrittenBytesAreReadBackToTheEnd) {
    const DriveCFolder folder("varnex-file-io");
    const std::wstring path = folder.Windows() + L"\\Данные.bin";
    // The length is passed because the first byte is a null, where a plain conversion would stop.
    // The line end and 0x1A are bytes that a text mode on Windows would alter or take for the end.
    const std::string bytes("\x00\x01\xFF\r\n\x1A tail", 10);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr));
    // The second open shares reading only, so it would be refused while a writing handle is still
    // open.
    EXPECT_TRUE(CloseHandle(file));

    file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[64];
    // Asks for 64 bytes from a shorter file: that succeeds, and count tells how much of the buffer
    // is valid.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), bytes);
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(count, 0u);  // the end of a file is no error
    EXPECT_TRUE(CloseHandle(file));
}

TEST(FileIo, FoldersAndMissingFoldersAreNoFiles) {
    const DriveCFolder folder("varnex-file-io");
    const struct {
        std::wstring path;
        DWORD error;
    } cases[] = {
        {folder.Windows(), ERROR_ACCESS_DENIED},
        {folder.Windows() + L"\\missing\\file.txt", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& c : cases) {
        // CREATE_ALWAYS creates a missing file but not the folder above it, and it does not
        // replace a folder.
        EXPECT_EQ(CreateFileW(c.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_LAST_ERROR(c.error);
    }
}

TEST(FileIo, PipeWithoutAReaderRefusesWrites) {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
    DWORD count = 0;
    // Written before the read, which would otherwise wait for data. Two bytes fit into the pipe,
    // so the write does not wait either.
    EXPECT_TRUE(WriteFile(write, "ab", 2, &count, nullptr));
    char buffer[4];
    // A pipe read returns with what is there: 2 bytes, although 4 were asked for.
    EXPECT_TRUE(ReadFile(read, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "ab");
    // This was the only read end, so the write below has nobody left to reach and must fail
    // instead of waiting.
    EXPECT_TRUE(CloseHandle(read));
    EXPECT_FALSE(WriteFile(write, "c", 1, &count, nullptr));
    EXPECT_LAST_ERROR(ERROR_NO_DATA);
    EXPECT_TRUE(CloseHandle(write));
}

}  // namespace
}  // namespace Varnex::WinApiTests
