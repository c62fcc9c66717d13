// Native only: the simulated registry's files, shared by several processes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/winapi/registry_fixture.h"
#include "winapi/src/machine/machine.h"
#include "winapi/src/registry/registry_format.h"

namespace {

using Varnex::TestSupport::RegistryTest;
using Varnex::TestSupport::Terminated;
using Varnex::WinApi::KeyIdentity;
using Varnex::WinApi::RegistryHive;
using Varnex::WinApi::RegistryNode;
using Varnex::WinApi::RegistryValue;
namespace RegistryFormat = Varnex::WinApi::RegistryFormat;

using RegistryStoreTest = RegistryTest;

// The fixture's keys lie under HKEY_CURRENT_USER, so this is the file that its changes end up in
// and that the tests below read, damage and put back.
std::filesystem::path CurrentUserHive() {
    return Varnex::WinApi::Machine::RegistryFolder() / "HKCU.txt";
}

// Reads in binary mode, so that the bytes compare exactly with what was written. A file that
// cannot be opened gives an empty string, which the searches that follow turn into a failed
// assertion.
std::string Contents(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Overwrites the file in place, past the store. The temporary stream is closed at the end of the
// statement, so the new contents are in the file before the next registry call reads it.
void Replace(const std::filesystem::path& file, const std::string& contents) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << contents;
}

// Four processes change one key at the same time through the handle they inherit from the fixture.
// A process that saved a hive it had read before another's change would drop that change, and the
// counts of 4 subkeys and 100 values at the end would come out lower.
TEST_F(RegistryStoreTest, WritersInSeveralProcessesLoseNothing) {
    constexpr int Writers = 4;
    constexpr int ValuesEach = 25;
    std::vector<pid_t> children;
    for (int writer = 0; writer < Writers; ++writer) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must not go back into the test runner: it would run TearDown and delete the
        // key under the other writers. It therefore leaves through _exit, and tells its result by
        // the exit status, because an expectation that failed here would be recorded in the child
        // alone.
        if (child == 0) {
            // Each writer adds its own subkey and its own values to the shared key.
            HKEY own = nullptr;
            bool ok = RegCreateKeyA(key, ("Writer" + std::to_string(writer)).c_str(), &own) ==
                      ERROR_SUCCESS;
            for (int i = 0; ok && i < ValuesEach; ++i) {
                // The hundreds keep the writers' names apart as long as ValuesEach is at most 100:
                // writer 2 at i = 7 writes 207 under "V207". The data is the number itself, so the
                // parent can work out what each name must hold.
                const DWORD number = writer * 100 + i;
                const std::string name = "V" + std::to_string(number);
                ok = RegSetValueExA(key, name.c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&number),
                                    sizeof number) == ERROR_SUCCESS;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    // The parent reads only after it has waited for each child, or it would count a hive that is
    // still being written.
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // WEXITSTATUS means something only after a normal exit, so a writer killed by a signal is
        // caught by the first half.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // The parent asks through the handle it had before the forks, so the answer has to include
    // what other processes have saved since.
    DWORD subKeys = 0, values = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, static_cast<DWORD>(Writers));
    EXPECT_EQ(values, static_cast<DWORD>(Writers * ValuesEach));
    // The counts alone would not show a value that has another one's data, so each is read back by
    // name and compared as its four bytes.
    for (int writer = 0; writer < Writers; ++writer) {
        for (int i = 0; i < ValuesEach; ++i) {
            const DWORD number = writer * 100 + i;
            const auto read =
                Get(nullptr, ("V" + std::to_string(number)).c_str(), RRF_RT_REG_DWORD);
            EXPECT_EQ(read.data, std::string(reinterpret_cast<const char*>(&number), 4));
        }
    }
}

TEST_F(RegistryStoreTest, TheHiveIsTextThatAPersonCanReadAndEdit) {
    // "Программа" in Windows-1251 is kept as UTF-8.
    Set(key, "DisplayName", REG_SZ, Terminated("\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0"));
    const std::string text = Contents(CurrentUserHive());
    // The newline before the bracket and the "] #" after the path make this match a whole section
    // line with its identity, not a subkey's section, whose path goes on after this one.
    const std::size_t section = text.find("\n[" + path + "] #");
    ASSERT_NE(section, std::string::npos) << text;
    const std::string valueLine = "\n\"DisplayName\"=\"Программа\"\n";
    // `section` is the newline in front of the bracket, so the search from the next character
    // finds the end of the section line. The text from there must be the value, which puts it on
    // the line right after its section.
    EXPECT_EQ(text.substr(text.find('\n', section + 1), valueLine.size()), valueLine) << text;

    // A section may appear again, without the identity; its values join the key.
    std::ofstream(CurrentUserHive(), std::ios::app)
        << "\n[" << path << "]\n\"Added\"=dword:00000007\n";
    // The next call picks up the edit made by hand. The number is kept with its low byte first, so
    // dword:00000007 reads as 7, 0, 0, 0; the length is given because the literal has zeros
    // inside.
    EXPECT_EQ(Get(nullptr, "Added", RRF_RT_REG_DWORD).data, std::string("\7\0\0\0", 4));
}

// The order the stand-in documents (registry.h): by name, compared without regard to case.
TEST_F(RegistryStoreTest, SubKeysEnumerateInNameOrderWhateverTheirCase) {
    // The underscore tells the possible orders apart. Its code lies between the upper-case and the
    // lower-case letters, so it comes first only when names are compared in lower case; plain byte
    // order would give Alpha, GAMMA, _under, beta, delta.
    for (const char* name : {"beta", "Alpha", "GAMMA", "_under", "delta"}) Create(name);
    EXPECT_THAT(SubKeyNames(key),
                testing::ElementsAre("_under", "Alpha", "beta", "delta", "GAMMA"));
}

// The store's failures as the registry functions report them: every function that reads
// the hive, and every one that changes it, with its error number.
struct StoreUse {
    // Names the function in the message of a failed expectation, since the calls run in a loop.
    const char* what;
    // Takes the key as an argument, so one list can be built outside the fixture and run on the
    // key of whichever test uses it.
    std::function<LSTATUS(HKEY key)> call;
};

// To succeed, these need a subkey "Sub" and a value "Name" in the key. They leave the hive as it
// is, so a test may run them as often as it likes, but only before ChangingUses has succeeded,
// which deletes both.
std::vector<StoreUse> ReadingUses() {
    return {
        {"RegOpenKeyExA",
         [](HKEY key) {
             HKEY opened = nullptr;
             const LSTATUS status = RegOpenKeyExA(key, "Sub", 0, KEY_READ, &opened);
             if (status == ERROR_SUCCESS) RegCloseKey(opened);
             return status;
         }},
        {"RegGetValueA",
         [](HKEY key) {
             // With no buffer the call only asks for the size, which still makes it look the value
             // up in the hive.
             DWORD size = 0;
             return RegGetValueA(key, nullptr, "Name", RRF_RT_ANY, nullptr, nullptr, &size);
         }},
        {"RegEnumKeyExA",
         [](HKEY key) {
             char name[64];
             DWORD length = sizeof name;
             // Index 0 exists because the tests create "Sub"; in a key without subkeys this would
             // end with ERROR_NO_MORE_ITEMS.
             return RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
         }},
        {"RegQueryInfoKeyA",
         [](HKEY key) {
             DWORD values = 0;
             return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     &values, nullptr, nullptr, nullptr, nullptr);
         }},
    };
}

// These succeed once for each setup: the last two delete "Name" and "Sub", and a second run would
// not find them. A test that expects success therefore runs them as its last step.
std::vector<StoreUse> ChangingUses() {
    return {
        {"RegSetValueExA",
         [](HKEY key) {
             const BYTE data[] = "new";
             return RegSetValueExA(key, "Added", 0, REG_SZ, data, sizeof data);
         }},
        {"RegCreateKeyA",
         [](HKEY key) {
             HKEY created = nullptr;
             const LSTATUS status = RegCreateKeyA(key, "Added", &created);
             if (status == ERROR_SUCCESS) RegCloseKey(created);
             return status;
         }},
        {"RegDeleteValueA", [](HKEY key) { return RegDeleteValueA(key, "Name"); }},
        {"RegDeleteTreeA", [](HKEY key) { return RegDeleteTreeA(key, "Sub"); }},
    };
}

// Damages the hive in five ways and expects the same from each: all eight calls fail, stderr names
// the file and the reason, and the file keeps its bytes. A change has to read the hive first, so
// it too ends with ERROR_CANTREAD and not with a write error.
TEST_F(RegistryStoreTest, AMalformedHiveFailsEveryCallAndStaysAsItWas) {
    Set(key, "Name", REG_SZ, Terminated("a value long enough to cut"));
    Create("Sub");
    const std::string hive = Contents(CurrentUserHive());
    // The cuts are counted from these two positions. Twelve characters from here leave `"Name"="a
    // va`, a string without its closing quote; ten from the section's bracket leave `[Software\`,
    // a section without its own.
    const std::size_t value = hive.find("\"Name\"=\"a value");
    const std::size_t section = hive.find("[" + path);
    ASSERT_NE(value, std::string::npos) << hive;
    ASSERT_NE(section, std::string::npos) << hive;
    const struct {
        const char* what;
        std::string text;
        const char* reason;  // what stderr says after the file's name
    } cases[] = {
        {"garbled", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "line 1: not a Varnex registry hive"},
        {"a garbled line", hive.substr(0, value) + "\x01\x02 ~~~\n" + hive.substr(value),
         ": a quoted string expected"},
        {"cut in a value", hive.substr(0, value + 12), ": unterminated string"},
        {"cut in a section name", hive.substr(0, section + 10), ": ']' expected"},
        // Not an empty hive: a change would save one over every key the file had.
        {"cut to nothing", "", "line 1: not a Varnex registry hive"},
    };
    const std::string report = "varnex registry: " + CurrentUserHive().string() + ": ";
    for (const auto& c : cases) {
        Replace(CurrentUserHive(), c.text);
        // One capture covers the eight calls of a case, so the checks below hold for the text as a
        // whole: it starts with the report's prefix and has the reason somewhere in it.
        testing::internal::CaptureStderr();
        for (const auto& uses : {ReadingUses(), ChangingUses()}) {
            for (const StoreUse& use : uses) {
                EXPECT_EQ(use.call(key), ERROR_CANTREAD) << use.what << ", hive " << c.what;
            }
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_THAT(said, testing::StartsWith(report)) << c.what;
        EXPECT_THAT(said, testing::HasSubstr(c.reason)) << c.what;
        EXPECT_EQ(Contents(CurrentUserHive()), c.text) << c.what;
    }
    // The whole hive goes back before TearDown, which has to delete the key from it. The same
    // handle then works again: the failed reads did not spoil it.
    Replace(CurrentUserHive(), hive);
    for (const StoreUse& use : ReadingUses()) EXPECT_EQ(use.call(key), ERROR_SUCCESS) << use.what;
}

TEST_F(RegistryStoreTest, AHiveThatCannotBeReplacedRefusesChangesAndStaysAsItWas) {
    Set(key, "Name", REG_SZ, Terminated("v"));
    Create("Sub");
    const std::string hive = Contents(CurrentUserHive());
    // The store writes the new hive beside the old one; a folder in that place stops even
    // root, whom permission bits do not stop.
    const std::filesystem::path replacement = CurrentUserHive().string() + ".new";
    // False would mean that something is already there under that name, and then the calls below
    // would fail for a reason the test did not set up.
    ASSERT_TRUE(std::filesystem::create_directory(replacement));
    testing::internal::CaptureStderr();
    for (const StoreUse& use : ChangingUses()) {
        // Here the hive reads well and only saving it fails, hence ERROR_CANTWRITE where a damaged
        // hive gives ERROR_CANTREAD.
        EXPECT_EQ(use.call(key), ERROR_CANTWRITE) << use.what;
    }
    EXPECT_THAT(
        testing::internal::GetCapturedStderr(),
        testing::StartsWith("varnex registry: " + replacement.string() + ": Is a directory\n"));
    EXPECT_EQ(Contents(CurrentUserHive()), hive);
    // "Name" and "Sub" must still be found: a deletion that could not be saved must not take
    // effect for later calls either.
    for (const StoreUse& use : ReadingUses()) EXPECT_EQ(use.call(key), ERROR_SUCCESS) << use.what;

    // The folder must go before the changes are tried again, and before TearDown, which changes
    // the hive too.
    std::filesystem::remove(replacement);
    for (const StoreUse& use : ChangingUses()) EXPECT_EQ(use.call(key), ERROR_SUCCESS) << use.what;
}

// A hand-edited hive may name the last identity there is as the next one: it still reads,
// but a new key has no identity to get, and the file is not written over.
TEST_F(RegistryStoreTest, AHiveWhoseIdentitiesRanOutRefusesNewKeysAndStaysAsItWas) {
    Set(key, "Name", REG_SZ, Terminated("v"));
    const std::string original = Contents(CurrentUserHive());
    std::string hive = original;
    const std::size_t next = hive.find("next key #");
    ASSERT_NE(next, std::string::npos) << hive;
    // Replaces up to the end of the line and not beyond, so only the number changes. It is 2^64 -
    // 1, the largest a 64-bit identity can hold, and nothing above it is left for the key after
    // it.
    hive.replace(next, hive.find('\n', next) - next, "next key #18446744073709551615");
    Replace(CurrentUserHive(), hive);

    EXPECT_EQ(Get(nullptr, "Name", RRF_RT_REG_SZ).data, Terminated("v"));
    testing::internal::CaptureStderr();
    HKEY created = nullptr;
    EXPECT_EQ(RegCreateKeyA(key, "New", &created), ERROR_CANTWRITE);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::EndsWith(": no identity is left for a new key\n"));
    EXPECT_EQ(Contents(CurrentUserHive()), hive);
    // Later tests create keys on this machine.
    Replace(CurrentUserHive(), original);
}

TEST(RegistryFormatTest, AnyNamesAndBytesSurviveTheTextForm) {
    // Has the characters the text form uses itself (quote, backslash, percent, bracket, newline),
    // control characters, and bytes that are not UTF-8: C3 must be followed by a continuation
    // byte, and 28 is none. The zero is added on its own, because the constructor would stop at
    // one inside the literal.
    const std::string awkward = std::string("q\"b\\s%n\n\x01\x7f]\xff\xC3\x28 ") + '\0' + "end";
    RegistryHive hive;
    RegistryNode& root = hive.root;
    root.SetValue({"RootValue", REG_DWORD, std::string("\1\2\3\4", 4)});
    bool created = false;
    // Creates the missing parent on the way. The reference is used again after the root has got
    // more subkeys, so adding a key must not move the nodes that exist.
    RegistryNode& key = root.FindOrCreate({"Key%]" + std::string("\x01\xff", 2), "Ключ"}, created);
    root.FindOrCreate({"Empty"}, created);
    const std::string zero(1, '\0');
    // Many of these do not fit the usual form of their type: text without its zero, a list without
    // its end, a REG_DWORD of three bytes. They must come back byte for byte, not repaired;
    // EmptyList, OneEmptyString and NoData differ only in having one zero, two or none.
    const std::vector<RegistryValue> values = {
        {awkward, REG_SZ, awkward + zero},
        {"Unterminated", REG_SZ, awkward},
        {"", REG_EXPAND_SZ, "%PATH%" + zero},
        {"Multi", REG_MULTI_SZ, "a" + zero + awkward + zero + zero},
        {"MultiWithoutListEnd", REG_MULTI_SZ, "a" + zero},
        {"EmptyList", REG_MULTI_SZ, zero},
        {"OneEmptyString", REG_MULTI_SZ, zero + zero},
        {"NoData", REG_MULTI_SZ, ""},
        {"ShortDword", REG_DWORD, "\1\2\3"},
        {"Qword", REG_QWORD, "\1\2\3\4\5\6\7\x08"},
        {"Binary", REG_BINARY, awkward},
        {"Link", 6, awkward},
    };
    for (const RegistryValue& value : values) key.SetValue(value);
    // A name ending as an identity does must not be taken for one.
    root.FindOrCreate({"Name] #7"}, created);
    // Runs after the last key is created, because the loop below expects an identity other than 0
    // on each of them.
    ASSERT_TRUE(root.IdentifySubKeys(hive.nextIdentity));

    const std::string text = RegistryFormat::Write(hive);
    std::string error;
    const auto parsed = RegistryFormat::Parse(text, error);
    ASSERT_TRUE(parsed) << error << "\n" << text;
    // Writing what was parsed must give the same text, so a hive does not change merely by being
    // loaded and saved.
    EXPECT_EQ(RegistryFormat::Write(*parsed), text);
    EXPECT_EQ(parsed->nextIdentity, hive.nextIdentity);
    const std::vector<std::vector<std::string>> keyPaths = {
        {"Empty"}, {"Name] #7"}, {"Key%]\x01\xff"}, {"Key%]\x01\xff", "Ключ"}};
    for (const auto& keyPath : keyPaths) {
        ASSERT_NE(parsed->root.Find(keyPath), nullptr) << keyPath.back() << "\n" << text;
        EXPECT_NE(root.Find(keyPath)->Identity(), 0u);
        EXPECT_EQ(parsed->root.Find(keyPath)->Identity(), root.Find(keyPath)->Identity())
            << keyPath.back();
    }
    // Looks the key up in the other case, which has to work for Cyrillic letters in UTF-8 as well.
    const RegistryNode* parsedKey =
        parsed->root.Find({"KEY%]" + std::string("\x01\xff", 2), "КЛЮЧ"});
    ASSERT_NE(parsedKey, nullptr) << text;
    ASSERT_EQ(parsedKey->Values().size(), values.size());
    // Compares by position, so the order of the values has to survive too.
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(parsedKey->Values()[i].name, values[i].name);
        EXPECT_EQ(parsedKey->Values()[i].type, values[i].type);
        EXPECT_EQ(parsedKey->Values()[i].data, values[i].data) << values[i].name;
    }
    EXPECT_EQ(parsed->root.Values().size(), 1u);
}

// The next identity is the larger of the number in the "next key" line and one above the highest
// in use: 20 and #4 give 20, 3 and #4 give 5, and #4 with #9 and no such line give 10. Identity 0
// stands for a section that names none.
TEST(RegistryFormatTest, IdentitiesAreReadAsWrittenAndTheNextIsAboveThemAll) {
    using Path = std::vector<std::string>;
    const struct {
        const char* what;
        std::string text;
        std::vector<std::pair<Path, KeyIdentity>> identities;
        KeyIdentity next;
    } cases[] = {
        {"none written", "[A]\n[A\\B]\n", {{{"A"}, 0}, {{"A", "B"}, 0}}, 1},
        {"no next key line",
         "[A] #4\n[A\\B] #9\n[C]\n",
         {{{"A"}, 4}, {{"A", "B"}, 9}, {{"C"}, 0}},
         10},
        {"a next key line", "next key #20\n[A] #4\n", {{{"A"}, 4}}, 20},
        {"a next key line too low", "next key #3\n[A] #4\n", {{{"A"}, 4}}, 5},
        {"an implicit parent named later", "[A\\B] #2\n[A] #5\n", {{{"A"}, 5}, {{"A", "B"}, 2}}, 6},
        {"a section repeated", "[A] #4\n[B] #1\n[A]\n[a] #4\n", {{{"A"}, 4}, {{"B"}, 1}}, 5},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto parsed = RegistryFormat::Parse("Varnex Registry Hive 1\n" + c.text, error);
        ASSERT_TRUE(parsed) << c.what << ": " << error;
        EXPECT_EQ(parsed->nextIdentity, c.next) << c.what;
        for (const auto& [keyPath, identity] : c.identities) {
            const RegistryNode* found = parsed->root.Find(keyPath);
            ASSERT_NE(found, nullptr) << c.what << ": " << keyPath.back();
            EXPECT_EQ(found->Identity(), identity) << c.what << ": " << keyPath.back();
        }
    }
}

TEST(RegistryFormatTest, MalformedTextIsRejectedWithItsLine) {
    const std::string header = "Varnex Registry Hive 1\n";
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"Some other file\n", "line 1: not a Varnex registry hive"},
        {header + "\"Value\"=\"outside\"\n", "line 2: a value outside any key"},
        {header + "[Key]\n\"Value\"=\"unterminated\n", "line 3: unterminated string"},
        {header + "[Key]\n\"Value\"=dword:xyz\n", "line 3: a hex number expected"},
        {header + "[Key]\n\"Value\"=hex:0,1\n", "line 3: two hex digits expected"},
        {header + "[Key]\n\"Value\"=\"a\" junk\n", "line 3: unexpected text after the value"},
        {header + "[\\Key]\n", "line 2: invalid key path"},
        {header + "[Key] #x\n", "line 2: ' #identity' or nothing expected after ']'"},
        {header + "[Key] #0\n", "line 2: ' #identity' or nothing expected after ']'"},
        {header + "[Key] 5\n", "line 2: ' #identity' or nothing expected after ']'"},
        {header + "[Key] #99999999999999999999\n",
         "line 2: ' #identity' or nothing expected after ']'"},
        {header + "[Key] #5\n[KEY] #6\n", "line 3: the key already has the identity #5"},
        {header + "[] #1\n", "line 2: the hive's root has no identity"},
        // The identity after the highest must exist.
        {header + "[Key] #18446744073709551615\n",
         "line 2: #18446744073709551615 leaves no identity for a new key"},
        {"", "line 1: not a Varnex registry hive"},
        {header + "next key 5\n", "line 2: 'next key #number' expected"},
        {header + "[Key]\nnext key #5\n", "line 3: a quoted string expected"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(RegistryFormat::Parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
