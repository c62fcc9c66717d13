// Share modes: a handle's share mode against the access of the handles opened after it,
// and theirs against it; deleting and replacing a file that is open; the same between two
// processes, and a program started while a handle shares only reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "tests/winapi/child_program.h"
#include "tests/winapi/drive_c_folder.h"
#include "tests/winapi/last_error.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApiTests {
namespace {

// Each test holds a file open with a given access and share mode, tries a second operation on it
// and compares the last error with the expected one, 0 meaning success. The two ErrorOf overloads
// reduce opens, deletes and moves to such a number, so that one table can hold them all. The
// fixture writes file.bin anew for each test, and Content reads it back through the host path to
// show whether an operation changed it. The last test repeats the refusals from a child process.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The caller owns the handle and closes it, directly or through ErrorOf. A failure comes back as
// INVALID_HANDLE_VALUE, with the reason still in the last error.
HANDLE Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// The last error of an attempt, 0 when it succeeded; what it opened is closed.
DWORD ErrorOf(HANDLE opened) {
    // CreateFileW reports failure with this value, not with null. Success must return a literal 0,
    // because CREATE_ALWAYS on an existing file succeeds and still sets a last error.
    if (opened == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(opened);
    return 0;
}
// The argument, the call under test, is complete before the body runs, so GetLastError reads that
// call's error.
DWORD ErrorOf(BOOL done) { return done ? 0 : GetLastError(); }

class SharingTest : public testing::Test {
protected:
    // The table test also calls this itself, to restore file.bin before each case.
    void SetUp() override { folder.WriteFile("file.bin", "content"); }

    std::string Content() const {
        std::ifstream in(folder.Host() / "file.bin", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Must stay the first member: both paths below are initialised from it.
    const DriveCFolder folder{"varnex-sharing"};
    const std::wstring path = folder.Windows() + L"\\file.bin";
    const std::wstring other = folder.Windows() + L"\\other.bin";
};

TEST_F(SharingTest, EachHandleSharesOnlyWhatItsModeAllows) {
    using Attempt = std::function<DWORD()>;
    // Returns the attempt without running it, so that it runs only once the held handle is open.
    // The inner lambda copies the arguments, which are gone by then.
    const auto open = [this](DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
        return [=] { return ErrorOf(Open(path, access, share, disposition)); };
    };
    const Attempt erase = [this] { return ErrorOf(DeleteFileW(path.c_str())); };
    // Another file renamed onto the open one, and the open one renamed away.
    const Attempt replace = [this] {
        // Written at each attempt, because the loop removes other.bin after every case.
        folder.WriteFile("other.bin", "other");
        return ErrorOf(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    };
    const Attempt moveAway = [this] {
        return ErrorOf(MoveFileExW(path.c_str(), other.c_str(), 0));
    };
    // Two checks must both pass: the held share mode must allow the new access, and the new share
    // mode the held access. A second reader sharing nothing fails the second check, although its
    // own reading is allowed. Replacing is refused with ERROR_ACCESS_DENIED even when the handle
    // shares everything, while moving away succeeds once FILE_SHARE_DELETE is shared.
    const struct {
        const char* name;
        DWORD access;  // of the handle held
        DWORD share;
        Attempt attempt;
        DWORD error;
    } cases[] = {
        {"read sharing reading, then read", GENERIC_READ, FILE_SHARE_READ,
         open(GENERIC_READ, FILE_SHARE_READ), 0},
        {"read sharing reading, then write", GENERIC_READ, FILE_SHARE_READ,
         open(GENERIC_WRITE, ShareAll), ERROR_SHARING_VIOLATION},
        {"read sharing reading, then overwrite", GENERIC_READ, FILE_SHARE_READ,
         open(GENERIC_WRITE, ShareAll, CREATE_ALWAYS), ERROR_SHARING_VIOLATION},
        {"read sharing reading, then read sharing nothing", GENERIC_READ, FILE_SHARE_READ,
         open(GENERIC_READ, 0), ERROR_SHARING_VIOLATION},
        {"read sharing reading and writing, then write", GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_WRITE, open(GENERIC_WRITE, ShareAll), 0},
        {"write sharing nothing, then read", GENERIC_WRITE, 0, open(GENERIC_READ, ShareAll),
         ERROR_SHARING_VIOLATION},
        {"write sharing reading, then read sharing all", GENERIC_WRITE, FILE_SHARE_READ,
         open(GENERIC_READ, ShareAll), 0},
        {"write sharing reading, then read sharing reading", GENERIC_WRITE, FILE_SHARE_READ,
         open(GENERIC_READ, FILE_SHARE_READ), ERROR_SHARING_VIOLATION},
        {"read sharing reading, then delete", GENERIC_READ, FILE_SHARE_READ, erase,
         ERROR_SHARING_VIOLATION},
        {"read sharing reading, then replace", GENERIC_READ, FILE_SHARE_READ, replace,
         ERROR_ACCESS_DENIED},
        {"read sharing all, then replace", GENERIC_READ, ShareAll, replace, ERROR_ACCESS_DENIED},
        {"read sharing reading, then move away", GENERIC_READ, FILE_SHARE_READ, moveAway,
         ERROR_SHARING_VIOLATION},
        {"read sharing all, then move away", GENERIC_READ, ShareAll, moveAway, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The attempt of an earlier case may have moved file.bin away.
        SetUp();
        HANDLE held = Open(path, c.access, c.share, OPEN_EXISTING);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << GetLastError();
        EXPECT_EQ(c.attempt(), c.error);
        EXPECT_TRUE(CloseHandle(held));
        // After a successful move there is no file.bin left to read, so only refused cases are
        // compared.
        if (c.error) {
            EXPECT_EQ(Content(), "content");  // refused before anything changed
        }
        // Left behind by a refused replace or a successful move away; in the other cases there is
        // nothing to remove, which is no error.
        std::filesystem::remove(folder.Host() / "other.bin");
    }
}

TEST_F(SharingTest, AClosedHandleSharesEverythingAgain) {
    HANDLE held = Open(path, GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Refused although this open shares everything: the held handle shares nothing.
    EXPECT_EQ(ErrorOf(Open(path, GENERIC_READ, ShareAll, OPEN_EXISTING)),
              static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(CloseHandle(held));
    EXPECT_EQ(ErrorOf(Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING)), 0u);
    folder.WriteFile("other.bin", "other");
    // The rename uses up other.bin, and file.bin now has its content.
    EXPECT_EQ(ErrorOf(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)), 0u);
    EXPECT_EQ(Content(), "other");
    EXPECT_EQ(ErrorOf(DeleteFileW(path.c_str())), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder.Host() / "file.bin"));
}

// Another process of the machine meets the share mode of this one's handle; the file
// shares reading, so that a program started from it still starts.
TEST_F(SharingTest, AnotherProcessMeetsTheShareModeAndAProgramHeldSoStillStarts) {
    // A copy in the test's folder, so that a handle can be held on the program file itself.
    const std::wstring program = folder.Windows() + L"\\child.exe";
    std::filesystem::copy_file(std::filesystem::path(ChildProgram()), folder.Host() / "child.exe");
    HANDLE held = Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    HANDLE heldProgram = Open(program, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(heldProgram, INVALID_HANDLE_VALUE);

    const Captured run = RunCaptured(program, Quoted(program) + L" tamper " + Quoted(path));

    EXPECT_TRUE(run.started) << run.startError;
    // 32 is ERROR_SHARING_VIOLATION and 5 is ERROR_ACCESS_DENIED, the same answers as the table
    // above expects within one process.
    EXPECT_EQ(run.output, "[write 32][delete 32][replace 5]");
    EXPECT_EQ(Content(), "content");
    EXPECT_TRUE(CloseHandle(heldProgram));
    EXPECT_TRUE(CloseHandle(held));
}

}  // namespace
}  // namespace Varnex::WinApiTests
