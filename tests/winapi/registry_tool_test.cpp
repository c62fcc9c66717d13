// Native only: varnex-reg, the reg.exe of the simulated machine, seen through the API.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/winapi/registry_fixture.h"

namespace {

using Varnex::TestSupport::EveryUseOf;
using Varnex::TestSupport::KeyUse;
using Varnex::TestSupport::RegistryTest;
using Varnex::TestSupport::Terminated;

// "Программа 1.0" in UTF-8 and in Windows-1251.
constexpr char ProgramUtf8[] = "Программа 1.0";
// The space after the last escape ends it; a hex digit put directly there would be read as part of
// the escape.
constexpr char ProgramAnsi[] = "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0 1.0";

// The exit code is -1 when the run did not end in a normal exit, a value that matches neither the
// 0 nor the 1 the tests expect.
struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

// Wraps the text in single quotes, inside which the shell expands nothing. A quote within the text
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Reads in binary, so the bytes compare exactly. A file that cannot be opened gives an empty
// string, just like an empty file.
std::string Contents(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

class RegistryToolTest : public RegistryTest {
protected:
    // `environment`: assignments the tool runs with, "NAME=value ...".
    ToolRun Run(const std::vector<std::string>& arguments, const std::string& environment = "") {
        // The variable must be set, since a path cannot be built from a null pointer. It is read
        // in this process, so an override in `environment` moves the tool's machine but not the
        // files its output goes to.
        const std::filesystem::path folder = std::getenv("VARNEX_MACHINE");
        // The assignments stay unquoted in front of the command, where the shell applies them to
        // this one run. With none, only a harmless leading space is left.
        std::string command = environment + " " + ShellQuoted(VARNEX_REG_TOOL);
        for (const std::string& argument : arguments) command += ' ' + ShellQuoted(argument);
        // With /dev/null as input, a tool that asked a question would meet end of file instead of
        // blocking the test. Each run overwrites the output files of the one before.
        command += " </dev/null >" + ShellQuoted(folder / "tool.out") + " 2>" +
                   ShellQuoted(folder / "tool.err");
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Contents(folder / "tool.out"),
                Contents(folder / "tool.err")};
    }

    // The tests mostly pass the short root name and compare output with the long one from FullKey,
    // because the tool prints the full root name whichever it was given.
    std::string Key() const { return "HKCU\\" + path; }
    std::string FullKey() const { return "HKEY_CURRENT_USER\\" + path; }
};

// Each case names its value after its type, so the type string serves as both /v and /t. The two
// REG_DWORD cases therefore share one value, and the second overwrites the first.
TEST_F(RegistryToolTest, AddedValuesReadBackThroughTheApi) {
    const struct {
        const char* type;
        const char* data;
        // The filter for the read. RRF_NOEXPAND returns %VARNEX_X% as stored rather than replaced
        // from the environment.
        DWORD restriction;
        DWORD expectedType;
        // The raw stored bytes, numbers lowest byte first: 42 is 2a 00 00 00. Data containing
        // zeros is given an explicit length, as a plain literal would stop at the first zero.
        std::string expected;
    } cases[] = {
        {"REG_SZ", ProgramUtf8, RRF_RT_REG_SZ, REG_SZ, Terminated(ProgramAnsi)},
        {"REG_EXPAND_SZ", "%VARNEX_X%\\bin", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, REG_EXPAND_SZ,
         Terminated("%VARNEX_X%\\bin")},
        {"REG_MULTI_SZ", "one\\0two", RRF_RT_REG_MULTI_SZ, REG_MULTI_SZ, Terminated("one\0two\0")},
        {"REG_DWORD", "42", RRF_RT_REG_DWORD, REG_DWORD, std::string("\x2a\0\0\0", 4)},
        {"REG_DWORD", "0xFFFFFFFF", RRF_RT_REG_DWORD, REG_DWORD, std::string(4, '\xff')},
        {"REG_QWORD", "0x1122334455667788", RRF_RT_REG_QWORD, REG_QWORD,
         "\x88\x77\x66\x55\x44\x33\x22\x11"},
        {"REG_BINARY", "00ff10", RRF_RT_REG_BINARY, REG_BINARY, std::string("\0\xff\x10", 3)},
    };
    for (const auto& c : cases) {
        const ToolRun run = Run({"add", Key(), "/v", c.type, "/t", c.type, "/d", c.data, "/f"});
        EXPECT_EQ(run.exitCode, 0) << c.type << ": " << run.err;
        EXPECT_EQ(run.out, "The operation completed successfully.\n");
        const auto read = Get(nullptr, c.type, c.restriction);
        EXPECT_EQ(read.status, ERROR_SUCCESS) << c.type;
        EXPECT_EQ(read.type, c.expectedType) << c.type;
        EXPECT_EQ(read.data, c.expected) << c.type << " " << c.data;
    }
    // Without /t the type is REG_SZ, which the restricted read below confirms. The root is spelled
    // in full here, so both spellings are exercised for adding.
    EXPECT_EQ(Run({"add", "HKEY_CURRENT_USER\\" + path, "/ve", "/d", "default", "/f"}).exitCode, 0);
    EXPECT_EQ(Get(nullptr, nullptr, RRF_RT_REG_SZ).data, Terminated("default"));
}

TEST_F(RegistryToolTest, QueryPrintsWhatTheApiWroteInRegExesLayout) {
    Set(key, "DisplayName", REG_SZ, Terminated(ProgramAnsi));
    const DWORD number = 42;
    Set(key, "Count", REG_DWORD, std::string(reinterpret_cast<const char*>(&number), 4));
    Set(key, "List", REG_MULTI_SZ, Terminated("a\0b\0"));
    Set(Create("Sub"), "Blob", REG_BINARY, std::string("\x01\xab", 2));
    Create("Sub\\Empty");

    // A key with values prints as its name, one line per value indented by four spaces, and a
    // closing blank line. The text value, stored in ANSI, comes out as UTF-8.
    const std::string values = FullKey() + "\n    DisplayName    REG_SZ    " + ProgramUtf8 +
                               "\n    Count    REG_DWORD    0x2a\n"
                               "    List    REG_MULTI_SZ    a\\0b\n\n";
    // Without /s a subkey is listed by name alone, and its own subkeys are not shown.
    EXPECT_EQ(Run({"query", Key()}).out, "\n" + values + FullKey() + "\\Sub\n");
    // With /s the subkeys are walked too. Sub has a value and so gets a full block, while Empty
    // gets only its name, with no blank line after it.
    EXPECT_EQ(Run({"query", Key(), "/s"}).out, "\n" + values + FullKey() +
                                                   "\\Sub\n    Blob    REG_BINARY    01AB\n\n" +
                                                   FullKey() + "\\Sub\\Empty\n");
    // The lookup ignores case, and the output keeps the stored spelling: asked for "count", it
    // prints "Count".
    EXPECT_EQ(Run({"query", Key(), "/v", "count"}).out,
              "\n" + FullKey() + "\n    Count    REG_DWORD    0x2a\n\n");
    // An unset default value is still printed, with a placeholder, whereas a missing named value
    // is an error.
    EXPECT_EQ(Run({"query", Key(), "/ve"}).out,
              "\n" + FullKey() + "\n    (Default)    REG_SZ    (value not set)\n\n");
}

TEST_F(RegistryToolTest, DeleteRemovesValuesAndKeys) {
    // The value makes the key non-empty, so deleting it must take its contents along.
    Set(Create("Doomed"), "Value", REG_SZ, Terminated("v"));
    Set(key, "Value", REG_SZ, Terminated("v"));
    EXPECT_EQ(Run({"delete", Key(), "/v", "Value", "/f"}).exitCode, 0);
    // RRF_RT_ANY accepts every type, so the error can only mean that the value is gone, not that
    // its type was filtered out.
    EXPECT_EQ(Get(nullptr, "Value", RRF_RT_ANY).status, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Run({"delete", Key() + "\\Doomed", "/f"}).exitCode, 0);
    HKEY handle;
    EXPECT_EQ(Open("Doomed", KEY_READ, handle), ERROR_FILE_NOT_FOUND);
}

// The handles belong to this process while the tool works in another. A handle has to stay tied to
// the key it opened, not to the name, or it would silently start working on the new key.
TEST_F(RegistryToolTest, AKeyTheToolDeletesAndCreatesAgainStaysDeletedForOpenHandles) {
    HKEY doomed = nullptr, child = nullptr;
    ASSERT_EQ(RegCreateKeyA(key, "Doomed", &doomed), ERROR_SUCCESS);
    ASSERT_EQ(RegCreateKeyA(key, "Doomed\\Child", &child), ERROR_SUCCESS);
    ASSERT_EQ(Run({"delete", Key() + "\\Doomed", "/f"}).exitCode, 0);
    // Adding to the child also creates its missing parent, so both names exist again before the
    // old handles are tried.
    ASSERT_EQ(Run({"add", Key() + "\\Doomed\\Child", "/v", "Value", "/d", "v", "/f"}).exitCode, 0);
    for (HKEY handle : {doomed, child}) {
        for (const KeyUse& use : EveryUseOf(handle)) {
            EXPECT_EQ(use.status, ERROR_KEY_DELETED)
                << use.what << (handle == doomed ? " on the key" : " on its subkey");
        }
    }
    // The keys of that name are new, and whole.
    EXPECT_EQ(Get("Doomed\\Child", "Value", RRF_RT_REG_SZ).data, Terminated("v"));
    // Closing is the one use that still succeeds on a handle whose key was deleted.
    EXPECT_EQ(RegCloseKey(doomed), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
}

// A hand-written hive names no identities; every process must give its keys the same ones,
// or a handle open in one would see its key as deleted once another saves the hive.
TEST_F(RegistryToolTest, KeysWithoutIdentityGetTheSameOnesInEveryProcess) {
    const std::filesystem::path hive =
        std::filesystem::path(std::getenv("VARNEX_MACHINE")) / "registry" / "HKCU.txt";
    const std::string handWritten = "Varnex Registry Hive 1\n\n[" + path + "]\n[" + path +
                                    "\\First]\n\"Name\"=\"v\"\n[" + path + "\\Second]\n";
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before the keys are opened.
    std::ofstream(hive, std::ios::binary | std::ios::trunc) << handWritten;
    // Opened from the hive's root: the fixture's handle was to a key from before the edit.
    const std::string paths[] = {path, path + "\\First", path + "\\Second"};
    std::vector<HKEY> opened;
    for (const std::string& keyPath : paths) {
        HKEY handle = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &handle),
                  ERROR_SUCCESS)
            << keyPath;
        opened.push_back(handle);
        // The fixture's list gets the handle as well; `opened` keeps the order of `paths`, so a
        // failure below can name its key.
        handles.push_back(handle);
    }

    ASSERT_EQ(Run({"add", Key(), "/v", "Saved", "/d", "saved", "/f"}).exitCode, 0);
    // Proves that the tool really rewrote the hive; had it not, the handles would have had nothing
    // to survive.
    EXPECT_NE(Contents(hive), handWritten);
    for (std::size_t i = 0; i < opened.size(); ++i) {
        DWORD values = 0;
        // Only the status matters: a key taken for a deleted one would fail here. The count merely
        // gives the call something to return.
        EXPECT_EQ(RegQueryInfoKeyA(opened[i], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   &values, nullptr, nullptr, nullptr, nullptr),
                  ERROR_SUCCESS)
            << paths[i];
    }
}

// Three invalid bytes give three question marks. \xD0 would begin a two-byte character, but the
// "b" after it cannot continue one, so it counts as invalid by itself and the "b" survives.
TEST_F(RegistryToolTest, BytesThatAreNoUtf8ReadAsQuestionMarksInAnsi) {
    // The tool stores its arguments' bytes as they are; each invalid one becomes U+FFFD,
    // which the ANSI code page lacks.
    ASSERT_EQ(Run({"add", Key(), "/v", "Bad", "/t", "REG_SZ", "/d",
                   "a\xFF\xFE\xD0"
                   "b",
                   "/f"})
                  .exitCode,
              0);
    ASSERT_EQ(Run({"add", Key() + "\\x\xC0y", "/f"}).exitCode, 0);
    EXPECT_EQ(Get(nullptr, "Bad", RRF_RT_REG_SZ).data, Terminated("a???b"));
    EXPECT_THAT(SubKeyNames(key), testing::UnorderedElementsAre("x?y"));
}

TEST_F(RegistryToolTest, CharactersTheCodePageLacksReadAsTheirBestFit) {
    // As WideCharToMultiByte without flags: a close character where Windows' best-fit
    // table has one, else '?'.
    ASSERT_EQ(Run({"add", Key(), "/v", "Name", "/d", "Café Łódź 中", "/f"}).exitCode, 0);
    // Letter by letter, é gives e, Ł gives L, ó gives o and ź gives z; the Chinese character has
    // no close match and becomes '?'.
    EXPECT_EQ(Get(nullptr, "Name", RRF_RT_REG_SZ).data, Terminated("Cafe Lodz ?"));
    ASSERT_EQ(Run({"add", Key() + "\\Señor", "/f"}).exitCode, 0);
    EXPECT_THAT(SubKeyNames(key), testing::ElementsAre("Senor"));
}

TEST_F(RegistryToolTest, AFailingStoreIsReportedInWindowsWords) {
    // No folder can be created under /proc, so the tool has no store to read. The override reaches
    // the tool alone.
    const ToolRun run = Run({"query", Key()}, "VARNEX_MACHINE=/proc/varnex-no-machine");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err,
                testing::EndsWith("ERROR: The configuration registry key could not be read.\n"));
}

TEST_F(RegistryToolTest, FailuresExitWithOneAndAnErrorLine) {
    const std::string notFound =
        "ERROR: The system was unable to find the specified registry key or value.\n";
    // The error text is compared whole. Mistakes in the command line end with a hint naming the
    // subcommand used, while missing keys and unusable data give the error line only.
    const struct {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{"query", Key() + "\\Missing"}, notFound},
        {{"query", Key(), "/v", "Missing"}, notFound},
        {{"delete", Key(), "/v", "Missing", "/f"}, notFound},
        {{"query", "HKXX\\Software"},
         "ERROR: Invalid key name.\nType \"REG QUERY /?\" for usage.\n"},
        {{"add", Key(), "/v", "N", "/t", "REG_DWORD", "/d", "forty", "/f"},
         "ERROR: Invalid data for REG_DWORD.\n"},
        {{"add", Key(), "/v", "N", "/t", "REG_WORD", "/f"},
         "ERROR: Invalid type REG_WORD.\nType \"REG ADD /?\" for usage.\n"},
        {{"query", Key(), "/x"}, "ERROR: Invalid syntax.\nType \"REG QUERY /?\" for usage.\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.err;
        EXPECT_EQ(run.err, c.err);
    }
}

}  // namespace
