// The registry functions as the platform layer uses them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "tests/support/process_locale.h"
#include "tests/support/wine_departure.h"
#include "tests/winapi/last_error.h"
#include "tests/winapi/registry_fixture.h"

namespace {

using testing::UnorderedElementsAre;
using Varnex::TestSupport::EveryUseOf;
using Varnex::TestSupport::KeyUse;
using Varnex::TestSupport::RegistryTest;
using Varnex::TestSupport::Terminated;

// Windows-1251 text: "Ключ", "КЛЮЧ", "Имя", "ИМЯ", "Программа 1.0".
constexpr char KeyLower[] = "\xCA\xEB\xFE\xF7";
// Given as bytes, because the source is UTF-8 and a plain literal would hand the functions two
// bytes for each letter.
constexpr char KeyUpper[] = "\xCA\xCB\xDE\xD7";
constexpr char NameLower[] = "\xC8\xEC\xFF";
constexpr char NameUpper[] = "\xC8\xCC\xDF";
// The space ends the last escape; a digit right after E0 would be read as part of it.
constexpr char Program[] = "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 1.0";

// The handle starts out as a valid key, so the null checked below shows that a failed open
// overwrites it. A path with two missing parts gives the same error as one with a single missing
// part.
TEST_F(RegistryTest, OpeningAMissingKeyFailsWithFileNotFound) {
    HKEY handle = key;
    EXPECT_EQ(RegOpenKeyExA(key, "Missing", 0, KEY_READ, &handle), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(handle, nullptr);
    const std::string deeper = path + "\\Missing\\Deeper";
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, deeper.c_str(), 0, KEY_READ, &handle),
              ERROR_FILE_NOT_FOUND);
}

// A null subkey and an empty one mean the same. Since opening gives back the predefined handle,
// there is nothing to close after it.
TEST(RegistryPredefinedKeyTest, NoSubKeyGivesThePredefinedHandleItself) {
    for (HKEY predefined : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        // The cast gives both elements one type, without which the list in the loop would not
        // compile.
        for (const char* subKey : {static_cast<const char*>(nullptr), ""}) {
            HKEY opened = nullptr;
            EXPECT_EQ(RegOpenKeyExA(predefined, subKey, 0, KEY_READ, &opened), ERROR_SUCCESS);
            EXPECT_EQ(opened, predefined);
            HKEY created = nullptr;
            EXPECT_EQ(RegCreateKeyA(predefined, subKey, &created), ERROR_SUCCESS);
            WINE_DEPARTS("RegCreateKeyA without a subkey opens a new handle to a predefined key")
            EXPECT_EQ(created, predefined);
            // Closes only a handle that really is a new one, so that the predefined key is left
            // alone.
            if (created != predefined) RegCloseKey(created);
        }
    }
}

TEST_F(RegistryTest, CreatingAKeyCreatesItsMissingParents) {
    Create("A\\B\\C");
    for (const char* subKey : {"A", "A\\B", "A\\B\\C"}) {
        HKEY handle;
        EXPECT_EQ(Open(subKey, KEY_READ, handle), ERROR_SUCCESS) << subKey;
    }
    // Creating a key that exists opens it and leaves its contents, so C is still below it.
    HKEY existing = Create("A\\B");
    EXPECT_THAT(SubKeyNames(existing), UnorderedElementsAre("C"));
}

TEST_F(RegistryTest, APathStartingWithABackslashIsInvalid) {
    // Apart from the leading backslash the path is good: SetUp has created its parent. The error
    // can therefore come only from the backslash, and it differs from the one for a missing key.
    const std::string rooted = "\\" + path + "\\X";
    HKEY handle;
    EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, rooted.c_str(), &handle), ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, ("\\" + path).c_str(), 0, KEY_READ, &handle),
              ERROR_BAD_PATHNAME);
}

// The second Create finds the first key, so three calls leave two subkeys, and the name stays in
// the case it was first created with. The Cyrillic pair shows that matching goes beyond the Latin
// letters.
TEST_F(RegistryTest, NamesMatchWithoutRegardToCaseAndKeepTheirCase) {
    Create("MixedCase");
    Create("MIXEDCASE");
    Create(KeyLower);
    HKEY handle;
    EXPECT_EQ(Open("mixedcase", KEY_READ, handle), ERROR_SUCCESS);
    EXPECT_EQ(Open(KeyUpper, KEY_READ, handle), ERROR_SUCCESS);
    EXPECT_THAT(SubKeyNames(key), UnorderedElementsAre("MixedCase", KeyLower));

    Set(key, NameLower, REG_SZ, Terminated("x"));
    // Value names follow the same rule as key names.
    EXPECT_EQ(Get(nullptr, NameUpper, RRF_RT_REG_SZ).data, Terminated("x"));
}

TEST_F(RegistryTest, NamesMatchTheSameWayInEveryProcessLocale) {
    Create("Info");
    Create(KeyLower);
    for (const char* name : {"C", "tr_TR.UTF-8"}) {
        const Varnex::TestSupport::ProcessLocale locale(name);
        // A locale that could not be applied is passed over and does not fail the test.
        if (!locale.Applied()) continue;
        HKEY handle;
        // In Turkish, the lower case of 'I' is 'ı'.
        EXPECT_EQ(Open("INFO", KEY_READ, handle), ERROR_SUCCESS) << name;
        // In the "C" locale the C library knows no letters beyond ASCII, so matching that relied
        // on it would miss this key.
        EXPECT_EQ(Open(KeyUpper, KEY_READ, handle), ERROR_SUCCESS) << name;
    }
}

TEST_F(RegistryTest, EnumerationNeedsRoomForTheTerminatingZero) {
    Create("abcdef");
    char name[16];
    // Six is the length of the name without its zero, one character too few.
    DWORD length = 6;
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    // The length is both input and output, so it is set again before each call: going in it counts
    // the room with the zero, coming out the name without it.
    length = 7;
    ASSERT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(length, 6u);
    EXPECT_STREQ(name, "abcdef");
    length = sizeof name;
    // Index 1 is just past the only subkey, which is how a loop over the subkeys learns that it is
    // done.
    EXPECT_EQ(RegEnumKeyExA(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

// The longest lengths are counted without the terminating zero: "bbbb" gives 4 and "longname"
// gives 8. A caller has to add one for its buffer.
TEST_F(RegistryTest, KeyInformationCountsSubKeysAndValues) {
    for (const char* name : {"a", "bbbb", "cc"}) Create(name);
    Set(key, "x", REG_DWORD, std::string(4, '\1'));
    Set(key, "longname", REG_SZ, Terminated("hi"));
    DWORD subKeys = 0, maxSubKeyLength = 0, values = 0, maxValueNameLength = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLength, nullptr,
                               &values, &maxValueNameLength, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSubKeyLength, 4u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxValueNameLength, 8u);
}

// One call of RegGetValueA on a REG_SZ value "hello", which takes 6 bytes with its zero, and what
// must come of it.
struct SizeCase {
    // Also becomes the name of the test, so it has to be unique and made of letters, digits and
    // underscores only.
    const char* what;
    DWORD flags;
    bool withBuffer;
    DWORD bufferSize;
    LSTATUS status;
    DWORD size;  // expected in *pcbData, even when the value is refused
};

// Joins the registry fixture with a parameter, so each case runs as a test of its own, with its
// own key.
class RegistrySizeTest : public RegistryTest, public testing::WithParamInterface<SizeCase> {};

// The size and the type are checked whatever the status: a call that is refused still has to say
// that the value is REG_SZ and takes 6 bytes, which lets the caller try again with the right
// buffer or flags.
TEST_P(RegistrySizeTest, GetValueReportsSizesAsWindowsDoes) {
    const SizeCase& c = GetParam();
    Set(key, "Text", REG_SZ, Terminated("hello"));
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    DWORD size = c.bufferSize;
    DWORD type = REG_NONE;
    EXPECT_EQ(
        RegGetValueA(key, nullptr, "Text", c.flags, &type, c.withBuffer ? buffer : nullptr, &size),
        c.status);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(type, REG_SZ);
    if (c.status == ERROR_SUCCESS) {
        if (c.withBuffer) {
            // Compares only the six bytes of the value; what lies behind them in a larger buffer
            // is left open.
            EXPECT_EQ(std::string(buffer, 6), Terminated("hello"));
        }
    }
}

// Size 6 is expected in each case. Five bytes of room give ERROR_MORE_DATA, while a type outside
// the flags gives ERROR_UNSUPPORTED_TYPE even where 16 bytes would do or no buffer is given. The
// function at the end makes the name of each test from its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrySizeTest,
    testing::Values(
        SizeCase{"NoBufferGivesTheSize", RRF_RT_REG_SZ, false, 0, ERROR_SUCCESS, 6},
        SizeCase{"ExactSize", RRF_RT_REG_SZ, true, 6, ERROR_SUCCESS, 6},
        SizeCase{"LargerBuffer", RRF_RT_REG_SZ, true, 16, ERROR_SUCCESS, 6},
        SizeCase{"OneByteShort", RRF_RT_REG_SZ, true, 5, ERROR_MORE_DATA, 6},
        SizeCase{"AnyType", RRF_RT_ANY, true, 16, ERROR_SUCCESS, 6},
        SizeCase{"TypeAmongOthers", RRF_RT_REG_DWORD | RRF_RT_REG_SZ, true, 16, ERROR_SUCCESS, 6},
        SizeCase{"OtherType", RRF_RT_REG_DWORD, true, 16, ERROR_UNSUPPORTED_TYPE, 6},
        SizeCase{"OtherTypeNoBuffer", RRF_RT_REG_MULTI_SZ, false, 0, ERROR_UNSUPPORTED_TYPE, 6}),
    [](const testing::TestParamInfo<SizeCase>& info) { return info.param.what; });

// Fails once because 4 bytes are too few for the 6 of "hello", and once because the value is
// missing. Both times the 4 bytes the call was told of become zeros, and the other 4 of the buffer
// must keep their marks, since the function may not write past the size it was given.
TEST_F(RegistryTest, ZeroOnFailureClearsTheBufferItWasGiven) {
    Set(key, "Text", REG_SZ, Terminated("hello"));
    for (const char* name : {"Text", "Missing"}) {
        char buffer[8];
        std::memset(buffer, '#', sizeof buffer);
        DWORD size = 4;
        EXPECT_NE(RegGetValueA(key, nullptr, name, RRF_RT_REG_SZ | RRF_ZEROONFAILURE, nullptr,
                               buffer, &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::string(buffer, 8), std::string(4, '\0') + "####") << name;
    }
}

TEST_F(RegistryTest, MissingValuesAndKeysAreNotFound) {
    Create("Present");
    EXPECT_EQ(Get(nullptr, "Missing", RRF_RT_ANY).status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Get("Present", "Missing", RRF_RT_ANY).status, ERROR_FILE_NOT_FOUND);
    // A missing subkey gives the same status as a missing value, so a caller cannot tell the two
    // apart.
    EXPECT_EQ(Get("Absent", "Missing", RRF_RT_ANY).status, ERROR_FILE_NOT_FOUND);
}

// Writes the whole set before reading any of it, so a value that damaged another one would show.
// Data with zeros inside is built with an explicit length or by Terminated, which counts the
// literal's own zero too: "one\0two\0" gives 9 bytes, the last two being the end of the string and
// of the list.
TEST_F(RegistryTest, ValuesOfEveryTypeComeBackAsWritten) {
    const struct {
        const char* name;
        DWORD type;
        std::string bytes;
        DWORD restriction;
    } cases[] = {
        {"Multi", REG_MULTI_SZ, Terminated("one\0two\0"), RRF_RT_REG_MULTI_SZ},
        {"Dword", REG_DWORD, std::string("\x78\x56\x34\x12"), RRF_RT_REG_DWORD},
        {"DwordAsNumber", REG_DWORD, std::string("\x01\0\0\0", 4), RRF_RT_DWORD},
        {"Qword", REG_QWORD, std::string("\x88\x77\x66\x55\x44\x33\x22\x11"), RRF_RT_REG_QWORD},
        {"Binary", REG_BINARY, Terminated("\0\x01\xFF\0\"\\"), RRF_RT_REG_BINARY},
        {"Cyrillic", REG_SZ, Terminated(Program), RRF_RT_REG_SZ},
        {"Quotes", REG_SZ, Terminated("a \"b\" \\c\\\n[d]"), RRF_RT_REG_SZ},
        {NameLower, REG_SZ, Terminated(Program), RRF_RT_REG_SZ},
    };
    for (const auto& c : cases) Set(key, c.name, c.type, c.bytes);
    for (const auto& c : cases) {
        const auto read = Get(nullptr, c.name, c.restriction);
        EXPECT_EQ(read.status, ERROR_SUCCESS) << c.name;
        EXPECT_EQ(read.type, c.type) << c.name;
        EXPECT_EQ(read.data, c.bytes) << c.name;
    }
}

// A zero is added only when the data does not end with one, and then just one: "abc" gets it,
// while "abc" with two zeros keeps both. Lists are treated alike, so a, 0, b comes back as a, 0,
// b, 0, without the second zero that would end the list. Code that walks such a list must not
// count on finding it.
TEST_F(RegistryTest, TextGetsOneTerminatingZeroWhenItLacksOne) {
    // Without RRF_NOEXPAND a REG_EXPAND_SZ would be expanded on the way; the two Expanded cases
    // ask for just that.
    const DWORD raw = RRF_RT_ANY | RRF_NOEXPAND;
    const struct {
        const char* name;
        DWORD type;
        std::string written;
        DWORD flags;
        std::string read;
        const char* wineDeparts;  // what Wine does instead, or nothing
    } cases[] = {
        {"Unterminated", REG_SZ, "abc", raw, Terminated("abc"), nullptr},
        {"Terminated", REG_SZ, Terminated("abc"), raw, Terminated("abc"), nullptr},
        {"TwoZeros", REG_SZ, Terminated("abc\0"), raw, Terminated("abc\0"), nullptr},
        {"Empty", REG_SZ, "", raw, Terminated(""), "an empty REG_SZ comes back without a zero"},
        {"ExpandUnterminated", REG_EXPAND_SZ, "abc", raw, Terminated("abc"), nullptr},
        {"ExpandedUnterminated", REG_EXPAND_SZ, "abc", RRF_RT_ANY, Terminated("abc"), nullptr},
        {"ExpandEmpty", REG_EXPAND_SZ, "", raw, Terminated(""),
         "an empty REG_EXPAND_SZ comes back without a zero"},
        {"ExpandedEmpty", REG_EXPAND_SZ, "", RRF_RT_ANY, Terminated(""),
         "an empty REG_EXPAND_SZ expands to four bytes of garbage"},
        {"MultiComplete", REG_MULTI_SZ, Terminated("a\0b\0"), raw, Terminated("a\0b\0"), nullptr},
        {"MultiWithoutListEnd", REG_MULTI_SZ, Terminated("a\0b"), raw, Terminated("a\0b"), nullptr},
        {"MultiUnterminated", REG_MULTI_SZ, std::string("a\0b", 3), raw, Terminated("a\0b"),
         nullptr},
        {"MultiEmptyList", REG_MULTI_SZ, Terminated(""), raw, Terminated(""), nullptr},
        {"MultiEmpty", REG_MULTI_SZ, "", raw, Terminated(""),
         "an empty REG_MULTI_SZ comes back without a zero"},
    };
    for (const auto& c : cases) Set(key, c.name, c.type, c.written);
    for (const auto& c : cases) {
        const auto read = Get(nullptr, c.name, c.flags);
        // Kept in one place, so the same expectation serves with and without a known departure of
        // Wine.
        const auto check = [&] { EXPECT_EQ(read.data, c.read) << c.name; };
        if (!c.wineDeparts) {
            check();
        } else {
            WINE_DEPARTS(c.wineDeparts) check();
        }
    }
}

// RRF_RT_DWORD lets REG_BINARY through as well as REG_DWORD, but only with 4 bytes. Three bytes
// have an allowed type and the wrong size, hence ERROR_DATATYPE_MISMATCH and not
// ERROR_UNSUPPORTED_TYPE. The type that comes back is still the stored one.
TEST_F(RegistryTest, BinaryDataPassesANumberRestrictionOnlyInThatSize) {
    Set(key, "Four", REG_BINARY, "\1\2\3\4");
    Set(key, "Three", REG_BINARY, "\1\2\3");
    const auto four = Get(nullptr, "Four", RRF_RT_DWORD);
    EXPECT_EQ(four.status, ERROR_SUCCESS);
    EXPECT_EQ(four.type, REG_BINARY);
    EXPECT_EQ(Get(nullptr, "Three", RRF_RT_DWORD).status, ERROR_DATATYPE_MISMATCH);
}

// A null name and an empty one reach the same value, whichever of them it was written with.
TEST_F(RegistryTest, TheDefaultValueHasAnEmptyName) {
    Set(key, nullptr, REG_SZ, Terminated("default"));
    EXPECT_EQ(Get(nullptr, "", RRF_RT_REG_SZ).data, Terminated("default"));
    EXPECT_EQ(Get(nullptr, nullptr, RRF_RT_REG_SZ).data, Terminated("default"));
}

TEST_F(RegistryTest, ExpandableStringsExpandUnlessAskedNotTo) {
    // The second variable is not set. It must stay in the text with its percent signs and not turn
    // into nothing.
    const std::string raw = "%PATH%\\bin;%VARNEX_NO_SUCH_VARIABLE%";
    Set(key, "Expand", REG_EXPAND_SZ, raw + '\0');
    // Expansion makes the value a REG_SZ, so it passes this restriction although it is stored as
    // REG_EXPAND_SZ.
    const auto expanded = Get(nullptr, "Expand", RRF_RT_REG_SZ);
    EXPECT_EQ(expanded.type, REG_SZ);
    EXPECT_EQ(expanded.data,
              std::string(std::getenv("PATH")) + "\\bin;%VARNEX_NO_SUCH_VARIABLE%" + '\0');

    const auto kept = Get(nullptr, "Expand", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND);
    EXPECT_EQ(kept.type, REG_EXPAND_SZ);
    EXPECT_EQ(kept.data, raw + '\0');
    // Unexpanded, the value keeps its stored type, which the restriction to REG_SZ does not cover.
    EXPECT_EQ(Get(nullptr, "Expand", RRF_RT_REG_SZ | RRF_NOEXPAND).status, ERROR_UNSUPPORTED_TYPE);
}

// Two handles to one key, each with half of the rights. KEY_SET_VALUE does not include reading, so
// the writer is refused even the size of the value it may overwrite.
TEST_F(RegistryTest, AHandleAllowsOnlyWhatItWasOpenedFor) {
    Set(key, "Value", REG_SZ, Terminated("v"));
    HKEY reader, writer;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &reader), ERROR_SUCCESS);
    // TearDown closes the handles in this list, also when a later assertion ends the test early.
    handles.push_back(reader);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &writer),
              ERROR_SUCCESS);
    handles.push_back(writer);
    const BYTE data[] = "w";
    EXPECT_EQ(RegSetValueExA(reader, "Value", 0, REG_SZ, data, sizeof data), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(reader, "Value"), ERROR_ACCESS_DENIED);
    DWORD size = 0;
    EXPECT_EQ(RegGetValueA(writer, nullptr, "Value", RRF_RT_ANY, nullptr, nullptr, &size),
              ERROR_ACCESS_DENIED);
    // The same call that the reader was refused succeeds here, so the refusal was due to the
    // handle and not to the value or its data.
    EXPECT_EQ(RegSetValueExA(writer, "Value", 0, REG_SZ, data, sizeof data), ERROR_SUCCESS);
}

// A handle belongs to the key it was opened on, not to its path. If it were looked up by name, the
// calls would reach the new Doomed and its Child in the second round and succeed.
TEST_F(RegistryTest, AHandleToADeletedKeyStaysDeletedWhenTheNameComesBack) {
    HKEY doomed = nullptr, child = nullptr;
    // Created directly and not with Create, because the test closes both handles itself at the
    // end, and TearDown would close them a second time.
    ASSERT_EQ(RegCreateKeyA(key, "Doomed", &doomed), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyA(key, "Doomed\\Child", &child), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTreeA(key, "Doomed"), ERROR_SUCCESS);
    HKEY reopened;
    EXPECT_EQ(Open("Doomed", KEY_READ, reopened), ERROR_FILE_NOT_FOUND);

    // The first round runs while the name is gone. The Create at its end brings back the key and
    // its child, and the second round puts the same questions to the old handles.
    for (const char* state : {"deleted", "created again"}) {
        for (HKEY handle : {doomed, child}) {
            for (const KeyUse& use : EveryUseOf(handle)) {
                EXPECT_EQ(use.status, ERROR_KEY_DELETED)
                    << use.what << (handle == doomed ? " on the key " : " on its subkey ") << state;
            }
        }
        Create("Doomed\\Child");
    }
    // A deleted key's handle is still a handle: it has to be closed, and closing it works.
    EXPECT_EQ(RegCloseKey(doomed), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
}

TEST_F(RegistryTest, DeletingValuesAndTrees) {
    // Create returns the handle of the last key in the path, so this is Child, whose deletion is
    // checked at the end.
    HKEY parent = Create("Parent\\Child");
    Set(key, "Value", REG_SZ, Terminated("v"));
    EXPECT_EQ(RegDeleteValueA(key, "VALUE"), ERROR_SUCCESS);
    EXPECT_EQ(Get(nullptr, "Value", RRF_RT_ANY).status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "Value"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteTreeA(key, "Missing"), ERROR_FILE_NOT_FOUND);

    Set(key, "Kept", REG_SZ, Terminated("v"));
    // Without a subkey the call empties the key, values included, but leaves the key itself: the
    // query that follows still succeeds through the same handle. The counts start at 1, so the
    // zeros must come from the call.
    ASSERT_EQ(RegDeleteTreeA(key, nullptr), ERROR_SUCCESS);
    DWORD subKeys = 1, values = 1;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);
    // The handle was opened before the tree went, and it now reports the deletion where a bad
    // handle would give ERROR_INVALID_HANDLE.
    EXPECT_EQ(RegQueryInfoKeyA(parent, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_KEY_DELETED);
}

TEST(RegistryViewTest, TheThirtyTwoBitViewOfSoftwareIsWow6432Node) {
    // HKEY_LOCAL_MACHINE is shared with whatever else runs, and there is no fixture here to give
    // the test a key of its own, hence the random name.
    const std::string name = "VarnexTest" + std::to_string(std::random_device()());
    HKEY handle = nullptr;
    ASSERT_EQ(
        RegCreateKeyA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\WOW6432Node\\" + name).c_str(), &handle),
        ERROR_SUCCESS);
    RegCloseKey(handle);
    const std::string path = "SOFTWARE\\" + name;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &handle),
              ERROR_FILE_NOT_FOUND);
    // The plain open and the one with KEY_WOW64_64KEY must agree, as the default is the 64-bit
    // view.
    EXPECT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &handle),
        ERROR_FILE_NOT_FOUND);
    // In the 32-bit view SOFTWARE\name leads to SOFTWARE\WOW6432Node\name, the key created above.
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &handle),
        ERROR_SUCCESS);
    RegCloseKey(handle);
    EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, ("SOFTWARE\\WOW6432Node\\" + name).c_str()),
              ERROR_SUCCESS);
}

TEST_F(RegistryTest, AClosedHandleIsInvalid) {
    HKEY handle = nullptr;
    // Not made with Create, since TearDown would then close a handle that the test has closed
    // already.
    ASSERT_EQ(RegCreateKeyA(key, "Closed", &handle), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(handle), ERROR_SUCCESS);
    // The second close fails, and so do a reading and a writing call: none of them may reach the
    // key the handle once stood for.
    EXPECT_EQ(RegCloseKey(handle), ERROR_INVALID_HANDLE);
    DWORD subKeys = 0;
    EXPECT_EQ(RegQueryInfoKeyA(handle, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    const BYTE data[] = "v";
    EXPECT_EQ(RegSetValueExA(handle, "Value", 0, REG_SZ, data, sizeof data), ERROR_INVALID_HANDLE);
}

HKEY AsKey(HANDLE handle) { return reinterpret_cast<HKEY>(handle); }

// Kernel handles and key handles come from one table: however many there are, no value
// stands for two objects, and each closes exactly once.
TEST_F(RegistryTest, KeyAndKernelHandlesStayDistinctAndCloseOnce) {
    // Two kernel handles and one key handle a round: 3000 handles in all.
    constexpr int Rounds = 1000;
    std::vector<HANDLE> kernelHandles;
    std::vector<HKEY> keyHandles;
    for (int i = 0; i < Rounds; ++i) {
        HANDLE read = nullptr, write = nullptr;
        ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0)) << i;
        kernelHandles.insert(kernelHandles.end(), {read, write});
        HKEY opened = nullptr;
        // Opens the same key each time, and each open must still give a new handle.
        ASSERT_EQ(RegOpenKeyExA(key, nullptr, 0, KEY_READ, &opened), ERROR_SUCCESS) << i;
        keyHandles.push_back(opened);
    }
    // As plain numbers, handles of both kinds go into one set, which drops duplicates. Its size is
    // 2000 + 1000 only if no two are equal.
    std::set<std::uintptr_t> values;
    for (HANDLE handle : kernelHandles) values.insert(reinterpret_cast<std::uintptr_t>(handle));
    for (HKEY handle : keyHandles) values.insert(reinterpret_cast<std::uintptr_t>(handle));
    EXPECT_EQ(values.size(), kernelHandles.size() + keyHandles.size());

    // Each handle still reaches its own object.
    DWORD subKeys = 1;
    EXPECT_EQ(RegQueryInfoKeyA(keyHandles.back(), nullptr, nullptr, nullptr, &subKeys, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    // The key handles go first. If one of them shared its number with a pipe's, closing it would
    // take the pipe's handle along, and CloseHandle would fail below.
    for (HKEY handle : keyHandles) EXPECT_EQ(RegCloseKey(handle), ERROR_SUCCESS);
    for (HANDLE handle : kernelHandles) EXPECT_TRUE(CloseHandle(handle));
    // Nothing is opened between the two rounds of closing, so no number can have been given out
    // again, and each second close must fail.
    for (HKEY handle : keyHandles) EXPECT_EQ(RegCloseKey(handle), ERROR_INVALID_HANDLE);
    for (HANDLE handle : kernelHandles) EXPECT_FALSE(CloseHandle(handle));
}

// Keys and kernel objects share one handle table, and closing goes by the handle alone:
// RegCloseKey closes whatever handle it is given, as Wine shows.
TEST(RegistryHandleTest, RegCloseKeyClosesTheHandleItIsGiven) {
    HANDLE read = nullptr, write = nullptr;
    ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
    EXPECT_EQ(RegCloseKey(AsKey(read)), ERROR_SUCCESS);
    EXPECT_FALSE(CloseHandle(read));
    // Has to follow the failed call directly, before another one can set the last error.
    EXPECT_LAST_ERROR(ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(write));
    // The other way round: CloseHandle has closed it, and RegCloseKey finds nothing left to close.
    EXPECT_EQ(RegCloseKey(AsKey(write)), ERROR_INVALID_HANDLE);
}

// "An application cannot create a key that is a direct child of HKEY_USERS or
// HKEY_LOCAL_MACHINE"; below them, and opening what is there, is allowed.
TEST(RegistryLocalMachineTest, NoKeyIsCreatedDirectlyUnderLocalMachine) {
    const std::string name = "VarnexTest" + std::to_string(std::random_device()());
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, nullptr, 0, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
    for (HKEY parent : {HKEY_LOCAL_MACHINE, root}) {
        const char* which = parent == root ? "through an opened handle" : "HKEY_LOCAL_MACHINE";
        HKEY created = nullptr, opened = nullptr;
        // Both results are kept and checked only after the clean-up, so a key that was created
        // against expectation is gone before an expectation can fail.
        const LSTATUS creation = RegCreateKeyA(parent, name.c_str(), &created);
        const LSTATUS opening =
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, name.c_str(), 0, KEY_READ, &opened);
        // Wine creates the key: it must not stay.
        if (opening == ERROR_SUCCESS) RegCloseKey(opened);
        if (creation == ERROR_SUCCESS) {
            RegCloseKey(created);
            EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, name.c_str()), ERROR_SUCCESS);
        }
        WINE_DEPARTS("creates keys directly under HKEY_LOCAL_MACHINE") {
            EXPECT_EQ(creation, ERROR_ACCESS_DENIED) << which;
            EXPECT_EQ(opening, ERROR_FILE_NOT_FOUND) << which;
        }
    }
    RegCloseKey(root);

    HKEY software = nullptr;
    // Works although SOFTWARE is a direct child, because the key is there already and is only
    // opened.
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE", &software), ERROR_SUCCESS);
    RegCloseKey(software);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &software), ERROR_SUCCESS);
    RegCloseKey(software);
    const std::string deeper = "SOFTWARE\\" + name;
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, deeper.c_str(), &handle), ERROR_SUCCESS);
    RegCloseKey(handle);
    // Deletes only the test's own key; SOFTWARE stays.
    EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, deeper.c_str()), ERROR_SUCCESS);
}

}  // namespace
