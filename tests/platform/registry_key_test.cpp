// Registry access: the key owner's values, subkey lists and the uninstall-list lookup,
// checked through the values they return and the lines they log.
#include "platform/registry_key.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/log.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_staging.h"

namespace Varnex::PlatformTests {
namespace {

using Platform::RegistryKey;
using testing::ElementsAre;
using testing::IsEmpty;

// Same text as MachineList. Which list is meant follows from the hive passed along with it:
// HKEY_CURRENT_USER here, HKEY_LOCAL_MACHINE for MachineList.
constexpr const char* UserList = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* MachineList = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// On 64-bit Windows the machine's uninstall entries of 32-bit programs are kept under this
// separate node, so the lookup has three lists to go through.
constexpr const char* Machine32List =
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// The literals in this file are UTF-8, while the staged registry strings and the expected bytes
// are in the ANSI code page.
std::string Ansi(const std::string& utf8) { return Platform::Utf8ToAnsi(utf8); }

// Builds the expected end of a log line from the error number, because the system's message text
// can differ with its language.
std::string SystemErrorText(DWORD number) {
    return Core::Log::ErrorText(WinApi::SystemError(static_cast<long>(number)));
}

// The expected bytes are Windows-1251: А to я run from C0 to FF, while Ё and ё stand apart at A8
// and B8. Other characters are dropped, not replaced by a question mark, even Ґ and €, which have
// codes in that page. Broken UTF-8 is skipped as well: a lone lead byte D0 gives an empty string,
// and the stray bytes 80 BF vanish before "ok".
TEST(ToCyrillicAnsi, KeepsAsciiAndRussianLettersOnly) {
    const struct {
        const char* utf8;
        std::string ansi;
    } cases[] = {
        {"CryptoPro CSP 5.0", "CryptoPro CSP 5.0"},
        {"КриптоПро", "\xCA\xF0\xE8\xEF\xF2\xEE\xCF\xF0\xEE"},
        {"АаПпРрЯяЁё", "\xC0\xE0\xCF\xEF\xD0\xF0\xDF\xFF\xA8\xB8"},
        {"«Рутокен» драйверы", Ansi("Рутокен драйверы")},
        {"Café Ørsted", "Caf rsted"},
        {"Ґ€😀x", "x"},
        {"\xD0", ""},
        {"\x80\xBFok", "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(Platform::ToCyrillicAnsi(c.utf8), c.ansi) << c.utf8;
}

// key_ is declared after staging_, so it is destroyed first: the handle is closed before the
// staging object goes.
class RegistryKeyTest : public testing::Test {
protected:
    static constexpr const char* Path = "Software\\VarnexTest\\RegistryKey";

    // Open returns an error code, which is false on success, hence ASSERT_FALSE. Full access is
    // asked for because the tests both write and read through this one handle.
    void SetUp() override {
        staging_.AddKey(HKEY_CURRENT_USER, Path);
        ASSERT_FALSE(key_.Open(HKEY_CURRENT_USER, Path, KEY_ALL_ACCESS));
    }

    TestSupport::RegistryStaging staging_;
    RegistryKey key_;
};

// A multi-string is stored as its strings, each ended by a zero byte, and one more zero that ends
// the list. So "a" and "b" take 5 bytes, and the empty list is a single zero.
TEST_F(RegistryKeyTest, MultiStringsAreWrittenAndReadByteForByte) {
    const struct {
        std::vector<std::string> written;
        std::string bytes;
    } cases[] = {
        {{"a", "b"}, std::string("a\0b\0\0", 5)},
        {{}, std::string("\0", 1)},
        {{Ansi("Банк"), "https://bank.test"},
         Ansi("Банк") + std::string(1, '\0') + "https://bank.test" + std::string(2, '\0')},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(key_.SetMultiString("List", c.written));
        std::string bytes;
        DWORD type = REG_NONE;
        // RRF_RT_ANY accepts whatever type is stored, so the type written by SetMultiString can be
        // checked separately from the bytes.
        ASSERT_FALSE(key_.GetValue("List", RRF_RT_ANY, bytes, type));
        EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
        EXPECT_EQ(bytes, c.bytes);
        // The vector starts with one element to show that GetMultiString appends to what the
        // caller passes and does not clear it.
        std::vector<std::string> read{"kept"};
        EXPECT_FALSE(key_.GetMultiString("List", read));
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        EXPECT_EQ(read, expected);
    }
}

TEST_F(RegistryKeyTest, ReadsStopAtTheRightPlaceAndLeaveOtherTypesAlone) {
    // The explicit length of 6 keeps the embedded zeros, at which a plain literal would be cut.
    // The second zero after "a" is an empty string and so ends the list, which is why "b" is not
    // returned.
    ASSERT_FALSE(key_.SetValue("Stops", REG_MULTI_SZ, std::string("a\0\0b\0\0", 6)));
    std::vector<std::string> strings;
    EXPECT_FALSE(key_.GetMultiString("Stops", strings));
    EXPECT_THAT(strings, ElementsAre("a"));

    // A failed read returns the error and leaves the caller's vector as the previous read filled
    // it.
    EXPECT_EQ(key_.GetMultiString("Missing", strings), WinApi::SystemError(ERROR_FILE_NOT_FOUND));
    EXPECT_THAT(strings, ElementsAre("a"));

    // These 8 bytes hold two zero-ended strings under a single-string type; GetString returns the
    // part before the first zero.
    ASSERT_FALSE(key_.SetValue("Text", REG_SZ, std::string("one\0two\0", 8)));
    std::string text = "unchanged";
    EXPECT_FALSE(key_.GetString("Text", text));
    EXPECT_EQ(text, "one");
    // Four little-endian bytes, the number 42. A string read must refuse this type and must not
    // touch the output, so the marker text is set again first.
    ASSERT_FALSE(key_.SetValue("Number", REG_DWORD, std::string("\x2A\0\0\0", 4)));
    text = "unchanged";
    EXPECT_EQ(key_.GetString("Number", text), WinApi::SystemError(ERROR_UNSUPPORTED_TYPE));
    EXPECT_EQ(text, "unchanged");
}

// A list is written back with what was read of it, so it is read whole; other values
// keep to the fixed buffer.
TEST_F(RegistryKeyTest, OnlyMultiStringsAreReadBeyondTheBuffer) {
    const std::vector<std::string> written(800, std::string(40, 'x'));
    ASSERT_FALSE(key_.SetMultiString("Long", written));
    std::vector<std::string> read;
    EXPECT_FALSE(key_.GetMultiString("Long", read));
    EXPECT_EQ(read, written);
    std::string bytes;
    DWORD type = REG_NONE;
    EXPECT_EQ(key_.GetValue("Long", RRF_RT_ANY, bytes, type), WinApi::SystemError(ERROR_MORE_DATA));
}

// Open gives up the old handle only once the new key is open. Without that rule the write after
// the failed Open would have no key to go to.
TEST_F(RegistryKeyTest, FailedOpenKeepsTheKeyHeld) {
    EXPECT_EQ(key_.Open(HKEY_CURRENT_USER, std::string(Path) + "\\Missing", KEY_READ),
              WinApi::SystemError(ERROR_FILE_NOT_FOUND));
    // The length 2 counts the terminating zero, as a REG_SZ value should.
    EXPECT_FALSE(key_.SetValue("Still", REG_SZ, std::string("x", 2)));
}

TEST_F(RegistryKeyTest, SubKeysAreListedAndLogged) {
    staging_.AddKey(HKEY_CURRENT_USER, std::string(Path) + "\\Only");
    TestSupport::LogCapture log;
    // One call on a key with a subkey and one on a missing key. Both return a list, so a caller
    // learns of the failure from the log alone.
    EXPECT_THAT(Platform::EnumSubKeys(HKEY_CURRENT_USER, Path), ElementsAre("Only"));
    EXPECT_THAT(Platform::EnumSubKeys(HKEY_CURRENT_USER, std::string(Path) + "\\Missing"),
                IsEmpty());
    // The closing quote is left off, so that the second expected line can still append the missing
    // subkey's name to the path.
    const std::string where =
        std::string("TRACE Varnex::Platform::EnumSubKeys: \"HKEY_CURRENT_USER\\") + Path;
    EXPECT_THAT(log.Lines(),
                ElementsAre(where + "\": \"Only\"",
                            where + "\\Missing\": Open: " + SystemErrorText(ERROR_FILE_NOT_FOUND)));
}

class UninstallListTest : public testing::Test {
protected:
    // An uninstall entry; no version when `version` is null.
    void AddEntry(HKEY hive, const char* list, const std::string& key,
                  const std::string& displayNameUtf8, const char* version) {
        // Each program has its own subkey in the list; the key name plays no part in the expected
        // results, which follow from DisplayName.
        const std::string path = std::string(list) + "\\" + key;
        staging_.SetString(hive, path, "DisplayName", Ansi(displayNameUtf8));
        // With a null version the value is not created at all, which differs from an empty version
        // string.
        if (version) staging_.SetString(hive, path, "DisplayVersion", version);
    }

    TestSupport::RegistryStaging staging_;
};

TEST_F(UninstallListTest, VersionOfTheFirstEntryWhoseNameHoldsTheSearchedName) {
    // Both CSP entries match the same search, and their versions tell which list answered. The
    // 32-bit one is staged first, so the result cannot come from the order of staging.
    AddEntry(HKEY_LOCAL_MACHINE, Machine32List, "VarnexCsp32", "КриптоПро CSP 5.0.11455", "5.0.1");
    AddEntry(HKEY_LOCAL_MACHINE, MachineList, "VarnexCsp", "КриптоПро CSP 5.0.12000", "5.0.2");
    AddEntry(HKEY_LOCAL_MACHINE, Machine32List, "VarnexDrivers", "Рутокен драйверы 4.15", "4.15");
    AddEntry(HKEY_LOCAL_MACHINE, MachineList, "VarnexTrust", "Infotecs Internet Trust", "4.3");
    // Has the same display name as the machine's entry above; version 4.4 instead of 4.3 shows
    // that the user's list was searched first.
    AddEntry(HKEY_CURRENT_USER, UserList, "VarnexTrustUser", "Infotecs Internet Trust", "4.4");
    AddEntry(HKEY_LOCAL_MACHINE, MachineList, "VarnexPlugin", "CryptoPro CAdES plug-in", "2.0");
    const struct {
        const char* searched;
        const char* version;
    } cases[] = {
        {"КриптоПро CSP", "5.0.2"},          // the machine's own list before its 32-bit one
        {"«Рутокен» драйверы", "4.15"},      // guillemets are dropped from the searched name
        {"Infotecs", "4.4"},                 // the user's list first; the first word matches
        {"CryptoPro CAdES plug-in", "2.0"},  // the whole name
        {"Cryptopro CAdES", ""},             // bytes must match exactly
        {"Varnex Absent Program", ""},
    };
    TestSupport::LogCapture log;
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::UninstallDisplayVersion(c.searched), c.version) << c.searched;
    }
    // Neither a hit nor a program that is not installed is worth a log line.
    EXPECT_THAT(log.Lines(), IsEmpty());
}

// An entry that matches but has no DisplayVersion gives an empty string, as an absent program
// does. The difference shows in the log, which quotes the searched name and not the entry's full
// "Varnex Без версии 1.0".
TEST_F(UninstallListTest, EntryWithoutAVersionLogsOneError) {
    AddEntry(HKEY_CURRENT_USER, UserList, "VarnexNoVersion", "Varnex Без версии 1.0", nullptr);
    TestSupport::LogCapture log;
    EXPECT_EQ(Platform::UninstallDisplayVersion("Varnex Без версии"), "");
    EXPECT_THAT(log.Lines(),
                ElementsAre("ERROR DisplayName: \"Varnex Без версии\", DisplayVersion: " +
                            SystemErrorText(ERROR_FILE_NOT_FOUND)));
}

}  // namespace
}  // namespace Varnex::PlatformTests
