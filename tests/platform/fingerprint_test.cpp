// The machine fingerprint: WMI values, their digest, and running the tool.
#include "platform/fingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/run_and_capture.h"
#include "platform/system_info_collector.h"
#include "platform/text_conversion.h"
#include "platform/wmic_value.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/log_capture.h"
#include "tests/winapi/child_program.h"

namespace Varnex::PlatformTests {
namespace {

namespace fs = std::filesystem;

TEST(Fingerprint, OfTheWorkedExample) {
    EXPECT_EQ(Platform::FingerprintOf("abc"), "94315350617177124338252554801634035299");
    // Only the bytes before the first zero byte count.
    EXPECT_EQ(Platform::FingerprintOf(std::string_view("abc\0def", 7)),
              "94315350617177124338252554801634035299");
    EXPECT_EQ(Platform::FingerprintOf(""), "none");
    EXPECT_TRUE(std::regex_match(Platform::FingerprintOf("4C4C4544BFEBFBFF000906EA"),
                                 std::regex("[0-9]{36,40}")));
}

TEST(RunAndCapture, KeepsTheFirstBytesOfATalkativeChild) {
    TestSupport::TempFolder folder;
    const fs::path file = fs::u8path(folder.Utf8()) / "talk.txt";
    std::string talk;
    for (int i = 0; talk.size() < 200000; ++i) talk += std::to_string(i) + "\n";
    std::ofstream(file, std::ios::binary) << talk;
#ifdef _WIN32
    const std::string output = Platform::RunAndCapture(L"C:\\windows\\system32\\cmd.exe",
                                                       "/c type \"" + file.u8string() + "\"");
#else
    TestSupport::FreshMachine machine;
    machine.WriteFile("Tools/talk.exe", "#!/bin/sh\ncat '" + file.string() + "'\n");
    const std::string output = Platform::RunAndCapture(L"C:\\Tools\\talk.exe", "");
#endif
    EXPECT_EQ(output, talk.substr(0, 4096));
}

// Whether a process that this one started from `program` is running.
bool ChildRuns(const std::wstring& program) {
    const std::wstring name = program.substr(program.find_last_of(L"\\/") + 1);
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    bool runs = false;
    for (BOOL more = Process32First(snapshot, &entry); more && !runs;
         more = Process32Next(snapshot, &entry)) {
        runs = entry.th32ParentProcessID == GetCurrentProcessId() &&
               std::string(entry.szExeFile) == std::string(name.begin(), name.end());
    }
    CloseHandle(snapshot);
    return runs;
}

TEST(RunAndCapture, ChildStillRunningAtTheLimitIsEndedAndGivesNothing) {
    const TestSupport::LogCapture log;
    const std::wstring program = WinApiTests::ChildProgram();
    std::error_code failure;
    EXPECT_EQ(Platform::RunAndCapture(program, "hang", &failure, std::chrono::milliseconds(300)),
              "");
    EXPECT_FALSE(failure);
    EXPECT_FALSE(ChildRuns(program));
    std::wstring shown = program;
    std::replace(shown.begin(), shown.end(), L'\\', L'/');
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"WARN Varnex::Platform::RunAndCapture: \"" +
                                                    Platform::WideToUtf8(shown) +
                                                    "\": still running after 300 ms, terminated"});
}

TEST(RunAndCapture, MissingProgramGivesNothingAndItsError) {
    std::error_code failure;
    EXPECT_EQ(Platform::RunAndCapture(L"C:\\Windows\\varnex-no-such-tool.exe", "x", &failure), "");
    EXPECT_EQ(failure.value(), 2) << failure.message();  // ERROR_FILE_NOT_FOUND
}

TEST(WmicValue, TokensAfterTheHeader) {
    const struct {
        const char* name;
        std::string output;
        const char* header;
        const char* value;
    } cases[] = {
        {"one row", "UUID  \r\r\nABC-123  \r\r\n\r\r\n", "UUID", "ABC-123"},
        {"header followed only by blank lines", "SerialNumber  \r\r\n\r\r\n\r\r\n", "SerialNumber",
         ""},
        {"header never present", "Node  Name\r\r\nPC  x\r\r\n", "UUID", ""},
        {"header as the very last token", "Invalid UUID", "UUID", ""},
        {"two rows run together", "SerialNumber\r\r\nAB12  \r\r\nCD34  \r\r\n", "SerialNumber",
         "AB12CD34"},
        {"header compared with its case", "serialnumber\r\r\nAB12\r\r\n", "SerialNumber", ""},
        {"last token without white space after it", "ProcessorId\nBFEB", "ProcessorId", "BFEB"},
        {"tab, vertical tab and form feed separate", "UUID\tA\vB\fC", "UUID", "ABC"},
        {"no output", "", "UUID", ""},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(Platform::ValueAfterHeader(entry.output, entry.header), entry.value)
            << entry.name;
    }
}

#ifndef _WIN32
TEST(WmicValue, QueryReachesTheToolAsArguments) {
    TestSupport::FreshMachine machine;
    machine.FakeWmic("printf 'H\\n%s|%s|%s' \"$1\" \"$2\" \"$3\"");
    EXPECT_EQ(Platform::WmicValue("csproduct get UUID", "H"), "csproduct|get|UUID");
}

TEST(Fingerprint, DigestOfTheFourQueriesInOrder) {
    const struct {
        const char* name;
        const char* biosOutput;
        const char* accumulator;
    } cases[] = {
        {"every query answers", "SerialNumber\r\r\nB3\r\r\n", "U1P2B3D4D5"},
        {"one query has only its header", "SerialNumber\r\r\n\r\r\n", "U1P2D4D5"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        TestSupport::FreshMachine machine;
        machine.FakeWmic(std::string("case \"$*\" in\n") +
                         "'csproduct get UUID') printf 'UUID\\r\\r\\nU1\\r\\r\\n' ;;\n"
                         "'cpu get processorid') printf 'ProcessorId\\r\\r\\nP2\\r\\r\\n' ;;\n"
                         "'bios get serialnumber') printf '" +
                         entry.biosOutput +
                         "' ;;\n"
                         "'diskdrive get serialnumber') printf "
                         "'SerialNumber\\r\\r\\nD4\\r\\r\\nD5\\r\\r\\n' ;;\n"
                         "esac");
        EXPECT_EQ(Platform::SystemInfoCollector().Fingerprint(),
                  Platform::FingerprintOf(entry.accumulator));
    }
}

TEST(Fingerprint, NoneWithoutTheTool) {
    TestSupport::FreshMachine machine;
    fs::remove(machine.DriveC() / "Windows" / "System32" / "wbem" / "wmic.exe");
    EXPECT_EQ(Platform::SystemInfoCollector().Fingerprint(), "none");
}

TEST(Fingerprint, FromTheSimulatedMachinesOwnTool) {
    TestSupport::FreshMachine machine;
    const std::string fingerprint = Platform::SystemInfoCollector().Fingerprint();
    EXPECT_TRUE(std::regex_match(fingerprint, std::regex("[0-9]{36,40}"))) << fingerprint;
}
#endif

}  // namespace
}  // namespace Varnex::PlatformTests
