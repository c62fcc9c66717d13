// The system facts the program asks for: time names, GUID, Windows name, user,
// folders, elevation; and what the platform installs for the Core.
#include "platform/system_info_collector.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "core/factory.h"
#include "core/text.h"
#include "platform/shell_folder.h"
#include "platform/text_conversion.h"
#include "tests/support/fresh_machine.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace Varnex::PlatformTests {
namespace {

using Platform::SystemInfoCollector;

// Days count from 0 for Sunday, as in SYSTEMTIME. The loop runs one past Saturday: day 7 must give
// an empty name. Months count from 1, so 0 and 13 are the nearest numbers outside the range. The
// uneven abbreviations, such as "Tues" and "Frid", are the exact strings expected.
TEST(LocalTime, DayNamesByWindowsDayNumber) {
    const char* const days[] = {"Sun", "Mon", "Tues", "Wed", "Thur", "Frid", "Sat", ""};
    for (unsigned day = 0; day < 8; ++day) EXPECT_EQ(Platform::DayName(day), days[day]) << day;
    EXPECT_EQ(Platform::MonthName(0), "");
    EXPECT_EQ(Platform::MonthName(1), "January");
    EXPECT_EQ(Platform::MonthName(9), "September");
    EXPECT_EQ(Platform::MonthName(12), "December");
    EXPECT_EQ(Platform::MonthName(13), "");
}

// The clock cannot be fixed here, so the fields are checked against their limits, and the month's
// name against the month number of the same reading.
TEST(LocalTime, NowHasNamesAndFieldsInRange) {
    const Core::LocalTimeInfo now = SystemInfoCollector().LocalTime();
    EXPECT_NE(now.dayName, "");
    EXPECT_EQ(now.monthName, Platform::MonthName(now.month));
    EXPECT_GE(now.year, 2020u);
    EXPECT_GE(now.day, 1u);
    EXPECT_LE(now.day, 31u);
    EXPECT_LE(now.hour, 23u);
    EXPECT_LE(now.minute, 59u);
    EXPECT_LE(now.second, 59u);
    EXPECT_LE(now.millisecond, 999u);
}

TEST(NewGuid, BareUpperCaseAndFresh) {
    SystemInfoCollector collector;
    const std::string first = collector.NewGuid();
    // The form of a random, version 4 GUID without braces: the third group starts with 4, and the
    // fourth with 8, 9, A or B, which carries the variant bits.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    EXPECT_NE(collector.NewGuid(), first);
}

TEST(TextConversion, CyrillicInEveryForm) {
    // The same name in three encodings. Its first letter is U+0418: the bytes D0 98 in UTF-8, one
    // wide character, and the single byte C8 in Windows-1251. The bytes are written out so that
    // the test does not depend on the source file's encoding.
    const std::string utf8 =
        "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2";
    const std::wstring wide = L"\x0418\x0432\x0430\x043D \x041F\x0435\x0442\x0440\x043E\x0432";
    const std::string ansi = "\xC8\xE2\xE0\xED \xCF\xE5\xF2\xF0\xEE\xE2";
    EXPECT_EQ(Platform::Utf8ToWide(utf8), wide);
    EXPECT_EQ(Platform::WideToUtf8(wide), utf8);
    EXPECT_EQ(Platform::Utf8ToAnsi(utf8), ansi);
    EXPECT_EQ(Platform::AnsiToUtf8(ansi), utf8);
    EXPECT_EQ(Platform::PathFromWide(L"dir\\" + wide).u8string(), "dir\\" + utf8);
    // An empty string converts to an empty string and is not an error.
    EXPECT_EQ(Platform::WideToUtf8(L""), "");
}

TEST(TextConversion, StrictUtf8ToWideRefusesWhatIsNotUtf8) {
    const struct {
        const char* what;
        std::string utf8;
        std::optional<std::wstring> wide;
    } cases[] = {
        {"empty", "", L""},
        {"Cyrillic and a guillemet", "\xD0\x98\xD0\xB2 \xC2\xAB", L"\x0418\x0432 \x00AB"},
        {"a lone continuation byte", "a\x80", std::nullopt},
        {"a sequence cut short", "a\xD0", std::nullopt},
        {"an overlong slash", "\xC0\xAF", std::nullopt},
        {"a byte UTF-8 never has", "abc\xFF", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::StrictUtf8ToWide(c.utf8), c.wide) << c.what;
    }
}

TEST(Factories, InstallTheCollectorAndTheAnsiDecoder) {
    // The test installs nothing itself: the platform's collector and decoder must already be in
    // place when the Core asks for them. The cast shows that Make returns the platform's class.
    const auto collector = Core::Factory<Core::SystemInfoCollector>::Make();
    EXPECT_NE(dynamic_cast<SystemInfoCollector*>(collector.get()), nullptr);
    EXPECT_EQ(Core::AnsiToUtf8("\xCF\xF0\xE8"), "\xD0\x9F\xD1\x80\xD0\xB8");
}

TEST(AppDataPath, IsAnExistingFolder) {
    const std::wstring path = SystemInfoCollector().AppDataPath();
    ASSERT_NE(path, L"");
    EXPECT_TRUE(std::filesystem::is_directory(Platform::PathFromWide(path)));
}

TEST(DesktopFolder, IsAnExistingFolderOtherThanTheApplicationData) {
    const std::wstring path = Platform::DesktopFolder();
    ASSERT_NE(path, L"");
    EXPECT_TRUE(std::filesystem::is_directory(Platform::PathFromWide(path)));
    EXPECT_NE(path, SystemInfoCollector().AppDataPath());
}

#ifndef _WIN32
constexpr const char* CurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Versions 6.2 and 6.3 share one name, and everything listed below 6.1 is "Unavailable". The first
// block shows what an unchanged simulated machine reports.
TEST(OsName, ByTheRunningVersion) {
    const struct {
        DWORD major;
        DWORD minor;
        const char* name;
    } cases[] = {{10, 0, "Windows 10/11"}, {6, 3, "Windows 8"},   {6, 2, "Windows 8"},
                 {6, 1, "Windows 7"},      {6, 0, "Unavailable"}, {5, 1, "Unavailable"}};
    {
        TestSupport::FreshMachine machine;
        EXPECT_EQ(SystemInfoCollector().OsName(), "Windows 10/11");
    }
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A new machine for each row, so that no version numbers carry over from the row before.
        TestSupport::FreshMachine machine;
        machine.SetValue(HKEY_LOCAL_MACHINE, CurrentVersionKey, "CurrentMajorVersionNumber",
                         REG_DWORD, &entry.major, sizeof entry.major);
        machine.SetValue(HKEY_LOCAL_MACHINE, CurrentVersionKey, "CurrentMinorVersionNumber",
                         REG_DWORD, &entry.minor, sizeof entry.minor);
        EXPECT_EQ(SystemInfoCollector().OsName(), entry.name);
    }
}

// Sets the simulated user's name, given in UTF-8.
void SetUserName(const TestSupport::FreshMachine& machine, const std::string& utf8) {
    // The value is written as an ANSI string, so the name is converted first. The size counts the
    // terminating zero: "OFFICE\clerk" has 12 characters and is stored as 13 bytes.
    const std::string ansi = Platform::Utf8ToAnsi(utf8);
    machine.SetValue(HKEY_CURRENT_USER, "Volatile Environment", "USERNAME", REG_SZ, ansi.c_str(),
                     static_cast<DWORD>(ansi.size() + 1));
}

TEST(UserName, CyrillicWithASpace) {
    TestSupport::FreshMachine machine;
    const std::string name =
        "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2";
    SetUserName(machine, name);
    SystemInfoCollector collector;
    EXPECT_EQ(collector.UserName(), name);

    // The roaming folder and the desktop are the user's own, under a name with Cyrillic
    // letters and a space.
    const std::filesystem::path user = machine.DriveC() / "users" / std::filesystem::u8path(name);
    EXPECT_EQ(Platform::PathFromWide(collector.AppDataPath()), user / "AppData" / "Roaming");
    EXPECT_EQ(Platform::PathFromWide(Platform::DesktopFolder()), user / "Desktop");
    EXPECT_TRUE(std::filesystem::is_directory(user / "Desktop"));
}

// The name is the user's folder name: a domain-qualified one cannot be that.
TEST(UserName, WithABackslashIsUnavailable) {
    TestSupport::FreshMachine machine;
    SetUserName(machine, "OFFICE\\clerk");
    SystemInfoCollector collector;
    EXPECT_EQ(collector.UserName(), "Unavailable");
    EXPECT_EQ(collector.AppDataPath(), L"");
    EXPECT_EQ(Platform::DesktopFolder(), L"");
}

TEST(IsElevated, WhenRunningAsRoot) {
    // On this side an effective user id of 0 stands for an elevated process.
    EXPECT_EQ(SystemInfoCollector().IsElevated(), ::geteuid() == 0);
}

TEST(RunElevated, StartsThisProgramAgain) {
    // The filter excludes every test, so the second copy of this program runs none and does not
    // start a further copy from this test.
    EXPECT_TRUE(SystemInfoCollector().RunElevated("--gtest_filter=-*"));
}
#else
// The version of a real machine cannot be staged, so each of the supported names is accepted;
// "Unavailable" is not.
TEST(OsName, ByTheRunningVersion) {
    const std::string name = SystemInfoCollector().OsName();
    EXPECT_TRUE(name == "Windows 10/11" || name == "Windows 8" || name == "Windows 7") << name;
}

// On a real machine the name must come without its domain, because a name with a backslash would
// be reported as "Unavailable".
TEST(UserName, HasNoBackslash) {
    const std::string name = SystemInfoCollector().UserName();
    EXPECT_NE(name, "Unavailable");
    EXPECT_NE(name, "");
    EXPECT_EQ(name.find('\\'), std::string::npos);
}
#endif

}  // namespace
}  // namespace Varnex::PlatformTests
