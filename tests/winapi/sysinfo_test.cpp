// System facts: GUIDs, text conversion, versions, user, token, module path, shell.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/wine_departure.h"
#include "tests/winapi/child_program.h"
#include "winapi/windows_api.h"

#ifndef _WIN32
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#endif

namespace Varnex::WinApiTests {
namespace {

// Calls Windows system functions and compares their results, sizes and last errors with fixed
// expectations, from GUID text to starting programs. An expected last error is checked right after
// the failing call, before another call can replace it. ToWide, FromWide and AtLeast wrap the
// longer call sequences for the tests. Outside Windows, some tests first change the simulated
// machine, through its registry or the VARNEX_MACHINE variable, and expect the same functions to
// follow. Those changes outlive a test unless undone, so ForgetVersion or a fixture's TearDown has
// to restore the state other tests rely on.
TEST(Guid, RegistryFormAndBufferSize) {
    const GUID guid{0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
    wchar_t text[40];
    // The result counts characters with the terminator: 32 digits, 4 dashes, 2 braces and the zero
    // make 39. A buffer of exactly 39 is enough, and one of 38 gives 0.
    EXPECT_EQ(StringFromGUID2(guid, text, 40), 39);
    EXPECT_EQ(std::wstring(text), L"{0123ABCD-4567-89EF-FEDC-BA9876543210}");
    EXPECT_EQ(StringFromGUID2(guid, text, 39), 39);
    EXPECT_EQ(StringFromGUID2(guid, text, 38), 0);
}

TEST(Guid, NewOnesAreRandomVersionFour) {
    GUID first{};
    GUID second{};
    ASSERT_EQ(CoCreateGuid(&first), S_OK);
    ASSERT_EQ(CoCreateGuid(&second), S_OK);
    // The version is the top four bits of Data3. The variant is the top two bits of Data4[0],
    // which must be 10, so any byte from 0x80 to 0xBF passes.
    EXPECT_EQ(first.Data3 >> 12, 4);
    EXPECT_EQ(first.Data4[0] & 0xC0, 0x80);
    wchar_t one[40];
    wchar_t two[40];
    ASSERT_EQ(StringFromGUID2(first, one, 40), 39);
    ASSERT_EQ(StringFromGUID2(second, two, 40), 39);
    EXPECT_NE(std::wstring(one), std::wstring(two));
}

// Asks for the length first, then converts into a string of that length. The input length is
// explicit, so no terminator is counted or written. Empty or refused input gives size 0 and
// therefore an empty string.
std::wstring ToWide(UINT codePage, const std::string& bytes, DWORD flags = 0) {
    const int size = MultiByteToWideChar(codePage, flags, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    if (size > 0) {
        MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                            wide.data(), size);
    }
    return wide;
}

// The same two steps in the other direction. The size is in bytes and depends on the code page:
// U+2116 takes three bytes in UTF-8 and one in the ANSI code page used here.
std::string FromWide(UINT codePage, const std::wstring& wide, DWORD flags = 0) {
    const int size = WideCharToMultiByte(
        codePage, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0) {
        WideCharToMultiByte(codePage, flags, wide.data(), static_cast<int>(wide.size()),
                            bytes.data(), size, nullptr, nullptr);
    }
    return bytes;
}

// The CP_ACP rows hold only where the ANSI code page is Windows-1251: there 0xCF is U+041F and
// 0x88 is the euro sign.
TEST(CodePages, ConvertBothWays) {
    const struct {
        UINT codePage;
        std::string bytes;
        std::wstring wide;
    } cases[] = {
        {CP_UTF8, "plain", L"plain"},
        {CP_UTF8, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xE2\x84\x96 1",
         L"\x041F\x0440\x0438\x0432\x0435\x0442, \x2116 1"},
        {CP_ACP, "\xCF\xF0\xE8\xE2\xE5\xF2, \xB9 1 \x88",
         L"\x041F\x0440\x0438\x0432\x0435\x0442, \x2116 1 \x20AC"},
        {CP_ACP, "\xB8\xA8", L"\x0451\x0401"},
        // The one byte the code page standard leaves undefined is U+0098 on Windows.
        {CP_ACP, "\x98", L"\x0098"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.bytes);
        EXPECT_EQ(ToWide(entry.codePage, entry.bytes), entry.wide);
        EXPECT_EQ(FromWide(entry.codePage, entry.wide), entry.bytes);
    }
}

TEST(CodePages, SizeRules) {
    // -1: zero-terminated input, the terminator counted and written.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xD0\xAF!", -1, nullptr, 0), 3);
    // With an explicit length nothing is added: the first two bytes form one character and the
    // exclamation mark is the second.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xD0\xAF!", 3, nullptr, 0), 2);
    // Filled with a non-zero character, so that the terminator read below can only come from the
    // call.
    wchar_t wide[3] = {L'x', L'x', L'x'};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xD0\xAF!", -1, wide, 3), 3);
    EXPECT_EQ(std::wstring(wide), L"\x042F!");
    // Two bytes for U+042F, one for the exclamation mark and one for the zero. In the ANSI code
    // page the letter takes a single byte, hence 3 on the next line.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\x042F!", -1, nullptr, 0, nullptr, nullptr), 4);
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"\x042F!", -1, nullptr, 0, nullptr, nullptr), 3);

    // Too small an output fails and says so.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, wide, 3), 0);
    EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
    char bytes[3];
    // The text needs 4 bytes with its terminator and the buffer has 3.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\x042F!", -1, bytes, 3, nullptr, nullptr), 0);
    EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
}

TEST(CodePages, InvalidInput) {
    // By default an invalid byte becomes U+FFFD and its neighbours survive. The literals are split
    // because a "b" directly after the escape would be read as another hex digit.
    EXPECT_EQ(ToWide(CP_UTF8,
                     "a\xFF"
                     "b"),
              L"a\xFFFD"
              L"b");
    // With MB_ERR_INVALID_CHARS the same bytes fail, and already when only the size is asked for.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                  "a\xFF"
                                  "b",
                                  3, nullptr, 0),
              0);
    EXPECT_LAST_ERROR(ERROR_NO_UNICODE_TRANSLATION);

    // UTF-8 has no default character, so asking whether one was used is an error, as
    // Windows documents it.
    WINE_DEPARTS("WideCharToMultiByte(CP_UTF8) accepts lpUsedDefaultChar") {
        BOOL used = FALSE;
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"a", 1, nullptr, 0, nullptr, &used), 0);
        EXPECT_LAST_ERROR(ERROR_INVALID_PARAMETER);
    }
}

TEST(CodePages, EveryAnsiByteIsACharacterAndComesBack) {
    std::string everyByte;
    // Zero is left out, which gives 255 bytes. The counter is an int because a char could not get
    // past 0xFF to end the loop.
    for (int byte = 1; byte <= 0xFF; ++byte) everyByte += static_cast<char>(byte);
    // With this flag a byte without a character would fail the whole conversion and leave the
    // string empty, so the size check below covers every byte.
    const std::wstring wide = ToWide(CP_ACP, everyByte, MB_ERR_INVALID_CHARS);
    EXPECT_EQ(wide.size(), everyByte.size());
    // Best fit is off, so each character must map back exactly and not through a lookalike.
    EXPECT_EQ(FromWide(CP_ACP, wide, WC_NO_BEST_FIT_CHARS), everyByte);
}

TEST(CodePages, AnsiCharactersTheCodePageLacks) {
    // Without WC_NO_BEST_FIT_CHARS a lacking character first becomes a close one from
    // Windows' best-fit table; only one without that becomes the default character.
    const struct {
        // A best-fit character does not count as the default one: U+00E9 becomes "e" and
        // usedDefault stays FALSE, but with WC_NO_BEST_FIT_CHARS it becomes "?" and the flag is
        // TRUE. One row mixes both: U+00DF has no close character and gives "*", while U+00E9
        // beside it still gives "e".
        DWORD flags;
        std::wstring wide;
        // Null selects the system's default character, "?" in these rows.
        const char* defaultChar;
        std::string bytes;
        BOOL usedDefault;
    } cases[] = {
        {0, L"\x042F", nullptr, "\xDF", FALSE},
        {0, L"\x00E9\x00C0\x0098\x2116", nullptr, "eA\x98\xB9", FALSE},
        {WC_NO_BEST_FIT_CHARS, L"\x00E9\x00C0\x0098\x2116", nullptr, "??\x98\xB9", TRUE},
        {0, L"\x0141\x00F8\x01CD\xFF21\x2192", nullptr, "LoAA>", FALSE},
        {0, L"a\x4E2D", nullptr, "a?", TRUE},
        {0, L"\x00DF\x00E9", "*", "*e", TRUE},
        {WC_NO_BEST_FIT_CHARS, L"a\x00E9", "*", "a*", TRUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << ", " << c.bytes);
        char bytes[16] = {};
        BOOL used = 2;  // neither TRUE nor FALSE, to see that it is written
        const int written =
            WideCharToMultiByte(CP_ACP, c.flags, c.wide.data(), static_cast<int>(c.wide.size()),
                                bytes, sizeof bytes, c.defaultChar, &used);
        // The output has no terminator, since the input length excludes it, so the returned count
        // limits the string. A failed call returns 0 and compares as empty.
        EXPECT_EQ(std::string(bytes, written > 0 ? written : 0), c.bytes);
        EXPECT_EQ(used, c.usedDefault);
    }
}

TEST(Version, ConditionMaskLayout) {
    // Three bits for each type bit, in the order of the type bits.
    EXPECT_EQ(VerSetConditionMask(0, VER_MINORVERSION, VER_GREATER_EQUAL), 3ull);
    // Major version is type bit 1, so its condition is shifted by 3. The service pack's major
    // number is type bit 5, which gives the shift of 15 below.
    EXPECT_EQ(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL), 3ull << 3);
    EXPECT_EQ(VerSetConditionMask(0, VER_SERVICEPACKMAJOR, VER_EQUAL), 1ull << 15);
    // The second call keeps the condition already in the mask and adds its own.
    EXPECT_EQ(VerSetConditionMask(VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER),
                                  VER_MINORVERSION, VER_LESS),
              (2ull << 3) | 4ull);
}

// Whether the running Windows is at least major.minor with the service pack.
BOOL AtLeast(DWORD major, DWORD minor, WORD servicePack = 0) {
    // Fields left at zero are not compared, because only the three types named in the final call
    // are tested.
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.dwMajorVersion = major;
    wanted.dwMinorVersion = minor;
    wanted.wServicePackMajor = servicePack;
    // Each call returns the extended mask, so the result has to be passed on to the next one.
    // Every type tested by VerifyVersionInfoW needs its condition in here.
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                              mask);
}

TEST(Version, FailedTestSaysOldWindows) {
    EXPECT_TRUE(AtLeast(5, 1));
    // The failing query comes last, so that the last error checked next is its own.
    EXPECT_FALSE(AtLeast(99, 0));
    EXPECT_LAST_ERROR(ERROR_OLD_WIN_VERSION);
}

#ifndef _WIN32
constexpr const char* CurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Opens the key or creates it, then stores both numbers as REG_DWORD. They stay in the simulated
// registry after the test, so a caller must finish with ForgetVersion.
void SimulateVersion(DWORD major, DWORD minor) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, CurrentVersionKey, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "CurrentMajorVersionNumber", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&major), sizeof major),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "CurrentMinorVersionNumber", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&minor), sizeof minor),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Removes only the two values and leaves the key. The key has to exist, so this belongs after
// SimulateVersion; whether the values were there is not checked.
void ForgetVersion() {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, CurrentVersionKey, 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    RegDeleteValueA(key, "CurrentMajorVersionNumber");
    RegDeleteValueA(key, "CurrentMinorVersionNumber");
    RegCloseKey(key);
}

TEST(Version, DefaultIsWindowsTen) {
    EXPECT_TRUE(AtLeast(10, 0));
    // Fails on the minor number: the default is exactly 10.0.
    EXPECT_FALSE(AtLeast(10, 1));
    // Major, minor and service pack are one version: 10.0 is above 6.3.
    EXPECT_TRUE(AtLeast(6, 3));
}

TEST(Version, SimulatedWindowsSeven) {
    SimulateVersion(6, 1);
    EXPECT_TRUE(AtLeast(6, 1));
    EXPECT_TRUE(AtLeast(6, 0));
    EXPECT_FALSE(AtLeast(6, 2));
    // The version matches, but no service pack is simulated, so asking for the first one fails.
    EXPECT_FALSE(AtLeast(6, 1, 1));

    OSVERSIONINFOEXW exact{};
    exact.dwOSVersionInfoSize = sizeof exact;
    exact.dwMajorVersion = 6;
    exact.dwMinorVersion = 1;
    const ULONGLONG equal = VerSetConditionMask(VerSetConditionMask(0, VER_MAJORVERSION, VER_EQUAL),
                                                VER_MINORVERSION, VER_EQUAL);
    EXPECT_TRUE(VerifyVersionInfoW(&exact, VER_MAJORVERSION | VER_MINORVERSION, equal));
    // Reached even when a check above fails, because EXPECT does not leave the test. The same
    // exact query must then fail, which shows that 6.1 is no longer in force.
    ForgetVersion();
    EXPECT_FALSE(VerifyVersionInfoW(&exact, VER_MAJORVERSION | VER_MINORVERSION, equal));
}
#endif

TEST(User, NameSizeRules) {
    DWORD size = 0;
    // A null buffer of size 0 is the way to ask for the size, which is returned in characters with
    // the terminator.
    EXPECT_FALSE(GetUserNameW(nullptr, &size));
    EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
    ASSERT_GT(size, 1u);
    std::wstring name(size, L'\0');
    // A copy, because the call overwrites the count it is given.
    DWORD given = size;
    ASSERT_TRUE(GetUserNameW(name.data(), &given));
    EXPECT_EQ(given, size);
    // The first zero must be the last character: a name of five letters has size 6 and its zero at
    // index 5.
    EXPECT_EQ(name.find(L'\0'), size - 1);
}

TEST(Token, ElevationOfThisProcess) {
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    // A length of 0 fails even with a valid pointer, and the required size comes back in the last
    // argument.
    EXPECT_FALSE(GetTokenInformation(token, TokenElevation, &elevation, 0, &size));
    EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, sizeof elevation);
    ASSERT_TRUE(GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size));
#ifndef _WIN32
    // Outside Windows, elevated means running with effective user id 0.
    EXPECT_EQ(elevation.TokenIsElevated != 0, ::geteuid() == 0);
#endif
    EXPECT_TRUE(CloseHandle(token));
}

TEST(Module, PathIsCutToTheBuffer) {
    wchar_t full[1024];
    const DWORD length = GetModuleFileNameW(nullptr, full, 1024);
    // The path must be longer than the small buffer below for that call to cut it, and shorter
    // than this one to be known complete. When it fits, the returned length leaves out the
    // terminator.
    ASSERT_GT(length, 5u);
    ASSERT_LT(length, 1024u);
    EXPECT_EQ(full[length], L'\0');

    wchar_t cut[5];
    // Cleared first, so that the error checked below must come from the cutting call.
    SetLastError(ERROR_SUCCESS);
    // A cut path returns the buffer size itself, 5, so a result equal to the size means
    // truncation. Four characters of the path and the terminator fill the buffer.
    EXPECT_EQ(GetModuleFileNameW(nullptr, cut, 5), 5u);
    EXPECT_LAST_ERROR(ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::wstring(cut, 4), std::wstring(full, 4));
    // Since Vista the cut path keeps its terminator.
    WINE_DEPARTS("GetModuleFileNameW cuts the path without a terminator, as Windows XP did")
    EXPECT_EQ(cut[4], L'\0');
}

TEST(ShellFolder, RoamingApplicationDataAndDesktop) {
    const struct {
        int kind;
        const wchar_t* folder;  // under the user's folder
    } cases[] = {{CSIDL_APPDATA, L"AppData/Roaming"}, {CSIDL_DESKTOPDIRECTORY, L"Desktop"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        wchar_t path[MAX_PATH] = {};
        ASSERT_EQ(SHGetFolderPathW(nullptr, c.kind, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
#ifndef _WIN32
        wchar_t user[UNLEN + 1];
        DWORD size = UNLEN + 1;
        ASSERT_TRUE(GetUserNameW(user, &size));
        // In this build the function returns the host path inside the machine folder, not a path
        // on drive C. The user part must be the name GetUserNameW gives, and VARNEX_MACHINE must
        // be set.
        const std::filesystem::path expected =
            std::filesystem::path(std::getenv("VARNEX_MACHINE")) / "drive_c" / "users" / user /
            std::filesystem::path(c.folder);
        EXPECT_EQ(std::wstring(path), expected.wstring());
        EXPECT_TRUE(std::filesystem::is_directory(expected));
#else
        const DWORD attributes = GetFileAttributesW(path);
        // INVALID_FILE_ATTRIBUTES has all bits set and would pass the directory test below, so it
        // is ruled out first.
        EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
#endif
    }
}

TEST(Shell, ExecuteStartsAProgram) {
    const std::wstring program = ChildProgram();
    // The returned HINSTANCE is only a number: above 32 means success, and lower values are error
    // codes such as SE_ERR_FNF.
    const auto started = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", program.c_str(), L"exit 0", nullptr, SW_HIDE));
    EXPECT_GT(started, 32);
    const auto missing = reinterpret_cast<INT_PTR>(ShellExecuteW(
        nullptr, L"runas", L"C:\\Windows\\varnex-no-such-program.exe", nullptr, nullptr, SW_SHOW));
    EXPECT_EQ(missing, SE_ERR_FNF);
}

// Converts a path for the ANSI calls. Its characters must exist in the ANSI code page, or the
// result names another file.
std::string Ansi(const std::wstring& wide) {
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), ansi.data(), size,
                        nullptr, nullptr);
    return ansi;
}

// The ANSI form takes the file as registered open commands give it: in quotes.
TEST(Shell, ExecuteAnsiTakesAQuotedFile) {
    const std::string program = Ansi(ChildProgram());
    const struct {
        std::string file;
        bool started;
        // Compared only when started is false.
        INT_PTR error;
    } cases[] = {
        {program, true, 0},
        {"\"" + program + "\"", true, 0},
        {"C:\\Windows\\varnex-no-such-program.exe", false, SE_ERR_FNF},
        {"\"C:\\varnex-no-such-folder\\program.exe\"", false, SE_ERR_FNF},
    };
    for (const auto& c : cases) {
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteA(nullptr, nullptr, c.file.c_str(), "exit 0", nullptr, SW_HIDE));
        if (c.started) {
            EXPECT_GT(result, 32) << c.file;
        } else {
            EXPECT_EQ(result, c.error) << c.file;
        }
    }
}

#ifndef _WIN32
// For one test, the simulated user's name as HKCU\Volatile Environment gives it.
class SimulatedUserName : public testing::Test {
protected:
    // The stored size includes the terminator, as REG_SZ data should, so even an empty name is
    // written as one byte.
    void SetName(const std::string& name) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Volatile Environment", &key), ERROR_SUCCESS);
        EXPECT_EQ(
            RegSetValueExA(key, "USERNAME", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                           static_cast<DWORD>(name.size() + 1)),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }
    // Runs after a failed assertion too. The key may be missing, in which case there is nothing to
    // remove.
    void TearDown() override {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Volatile Environment", 0, KEY_SET_VALUE, &key) ==
            ERROR_SUCCESS) {
            RegDeleteValueA(key, "USERNAME");
            RegCloseKey(key);
        }
    }
};

TEST_F(SimulatedUserName, ThatCannotBeAFolderNameIsRefused) {
    // The name becomes one folder under drive_c/users, so it must not be empty, hold a separator,
    // colon or wildcard, end in a dot, or lead to another folder.
    for (const std::string name :
         {"", ".", "..", "OFFICE\\clerk", "a/b", "/root", "C:clerk", "clerk.", "cl*rk"}) {
        SCOPED_TRACE(name);
        SetName(name);
        // Started for each name and ended by GetCapturedStderr below, so that the line count
        // covers one name only.
        testing::internal::CaptureStderr();
        wchar_t user[UNLEN + 1];
        DWORD size = UNLEN + 1;
        EXPECT_FALSE(GetUserNameW(user, &size));
        EXPECT_LAST_ERROR(ERROR_NO_SUCH_USER);
        wchar_t path[MAX_PATH] = {};
        EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path),
                  E_FAIL);
        // One line for both calls, naming the value.
        const std::string said = testing::internal::GetCapturedStderr();
        // The quotes let the empty name be searched for as well.
        EXPECT_NE(said.find("\"" + name + "\""), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

// The machine has no desktop to show a folder on: Explorer's opening is recorded.
TEST(Shell, OpeningAFolderShowsItInExplorer) {
    const std::filesystem::path log =
        std::filesystem::path(std::getenv("VARNEX_MACHINE")) / "explorer.log";
    // Lines from an earlier run would break the exact comparison at the end.
    std::filesystem::remove(log);
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("VARNEX_MACHINE")) / "drive_c" / "Папка отчётов";
    std::filesystem::create_directories(folder);
    // The Windows path of the folder just created under drive_c.
    const std::wstring path = L"C:\\Папка отчётов";
    const struct {
        const wchar_t* verb;
        const wchar_t* file;
        INT_PTR result;  // 42: any success
    } cases[] = {
        {L"open", path.c_str(), 42},
        {nullptr, path.c_str(), 42},
        {L"explore", path.c_str(), 42},
        {L"explore", L"C:\\varnex-no-such-folder", SE_ERR_FNF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verb ? c.verb : L"(none)");
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, c.verb, c.file, nullptr, nullptr, SW_SHOWNORMAL));
        if (c.result == 42) {
            EXPECT_GT(result, 32);
        } else {
            EXPECT_EQ(result, c.result);
        }
    }
    std::ifstream in(log, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string line = "C:\\Папка отчётов\n";
    // One line for each of the three successful openings, and none for the missing folder.
    EXPECT_EQ(shown, line + line + line);
}

TEST_F(SimulatedUserName, CyrillicWithASpaceIsItsFolder) {
    // The registry value is in Windows-1251, while GetUserNameW must return UTF-16: the first
    // byte, 0xC8, becomes U+0418.
    const std::string name = "\xC8\xE2\xE0\xED \xCF\xE5\xF2\xF0\xEE\xE2";  // ANSI
    SetName(name);
    wchar_t user[UNLEN + 1];
    DWORD size = UNLEN + 1;
    ASSERT_TRUE(GetUserNameW(user, &size)) << GetLastError();
    EXPECT_EQ(std::wstring(user), L"\x0418\x0432\x0430\x043D \x041F\x0435\x0442\x0440\x043E\x0432");
}

// For one test, a machine folder that cannot be created.
class UnusableMachine : public testing::Test {
protected:
    // Nobody, not even root, can create a folder under /proc, so the test does not depend on the
    // user running it.
    void SetUp() override { ::setenv("VARNEX_MACHINE", "/proc/varnex-no-machine", 1); }
    void TearDown() override { ::setenv("VARNEX_MACHINE", saved.c_str(), 1); }

    // Read when the fixture is constructed, before SetUp changes the variable. It must be set,
    // because a std::string cannot be made from null.
    const std::string saved = std::getenv("VARNEX_MACHINE");
};

TEST_F(UnusableMachine, FunctionsReturnErrorsInsteadOfThrowing) {
    HKEY key = nullptr;
    // Reading and writing report different errors here: ERROR_CANTREAD for this open and
    // ERROR_CANTWRITE for the value set below.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &key), ERROR_CANTREAD);
    const DWORD number = 1;
    EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "VarnexProbe", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&number), sizeof number),
              ERROR_CANTWRITE);
    EXPECT_TRUE(AtLeast(10, 0));  // no version in the registry: the default one

    wchar_t path[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), E_FAIL);
    wchar_t user[UNLEN + 1];
    DWORD size = UNLEN + 1;
    EXPECT_FALSE(GetUserNameW(user, &size));
    EXPECT_LAST_ERROR(ERROR_NO_SUCH_USER);

    // A modifiable string, because CreateProcessW may write into the command line it is given.
    std::wstring commandLine = L"varnex-no-such-program.exe";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    EXPECT_FALSE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &startup, &process));
    EXPECT_LAST_ERROR(ERROR_PATH_NOT_FOUND);
}
#endif

}  // namespace
}  // namespace Varnex::WinApiTests
