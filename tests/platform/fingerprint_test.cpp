// The machine fingerprint: WMI values read in-process and through the tool, their digest.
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
#include "platform/wmi_session.h"
#include "platform/wmic_value.h"
#include "tests/support/fresh_machine.h"
#include "tests/support/log_capture.h"
#include "tests/support/wine_departure.h"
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

// What the tool answers, the four queries run together.
std::string ToolAccumulator() {
    std::string accumulator;
    for (const auto& query : Platform::FingerprintQueries()) {
        accumulator += Platform::WmicValue(query.wmicArguments, query.header);
    }
    return accumulator;
}

// Each value read in-process is the tool's, byte for byte, and so is the fingerprint.
void ExpectInProcessValuesAreTheTools() {
    const Platform::WmiSession wmi;
    std::string accumulator;
    for (const auto& query : Platform::FingerprintQueries()) {
        const auto value = wmi.Value(query.wmiClass, query.header);
        ASSERT_TRUE(value.has_value()) << query.wmiClass;
        accumulator += *value;
    }
    EXPECT_EQ(Platform::MachineFingerprint(), Platform::FingerprintOf(accumulator));
    WINE_DEPARTS("wmic.exe writes UTF-16 with a byte-order mark to a pipe and knows no csproduct") {
        for (const auto& query : Platform::FingerprintQueries()) {
            EXPECT_EQ(wmi.Value(query.wmiClass, query.header),
                      Platform::WmicValue(query.wmicArguments, query.header))
                << query.wmicArguments;
        }
        EXPECT_EQ(Platform::MachineFingerprint(), Platform::FingerprintOf(ToolAccumulator()));
    }
}

TEST(WmiSession, ValuesAreTheToolsOnThisMachine) {
#ifndef _WIN32
    TestSupport::FreshMachine machine;
#endif
    ExpectInProcessValuesAreTheTools();
}

#ifndef _WIN32
TEST(WmiSession, ValuesAreTheToolsForEveryKindOfInstance) {
    const struct {
        const char* name;
        const char* instances;
    } cases[] = {
        {"one of each",
         "Win32_ComputerSystemProduct.UUID=4C4C4544-0042-3510-8051-B3C04F4E4A32\n"
         "Win32_Processor.ProcessorId=BFEBFBFF000906EA\n"
         "Win32_BIOS.SerialNumber=5CG1234XYZ\n"
         "Win32_DiskDrive.SerialNumber=S3Z1NB0K123456\n"},
        {"several disks, a NULL serial, blanks inside values",
         "Win32_BIOS.SerialNumber=To be filled by O.E.M.\n"
         "Win32_DiskDrive.SerialNumber=  WD-WX11A\tB2  \n"
         "Win32_DiskDrive.SerialNumber\n"
         "win32_diskdrive.serialnumber=Samsung SSD 870\n"},
        {"no instance, an empty value", "Win32_BIOS.SerialNumber=\n"},
        {"letters of the OEM code page", "Win32_BIOS.SerialNumber=Серия 7\n"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        TestSupport::FreshMachine machine;
        machine.WriteWmiInstances(entry.instances);
        ExpectInProcessValuesAreTheTools();
    }
}

TEST(WmiSession, NothingWhenWmiCannotBeReached) {
    TestSupport::FreshMachine machine;
    machine.DisableWmiService();
    EXPECT_FALSE(Platform::WmiSession().Value("Win32_BIOS", "SerialNumber").has_value());
}

TEST(WmicValue, QueryReachesTheToolAsArguments) {
    TestSupport::FreshMachine machine;
    machine.FakeWmic("printf 'H\\n%s|%s|%s' \"$1\" \"$2\" \"$3\"");
    EXPECT_EQ(Platform::WmicValue("csproduct get UUID", "H"), "csproduct|get|UUID");
}

// In-process, through the tool when WMI fails, and in-process on a machine without the
// tool: one fingerprint.
TEST(Fingerprint, DigestOfTheFourQueriesInOrderWhicheverRoad) {
    const struct {
        const char* name;
        const char* biosInstance;
        const char* accumulator;
    } cases[] = {
        {"every query answers", "Win32_BIOS.SerialNumber=B3\n", "U1P2B3D4D5"},
        {"one query has no instance", "", "U1P2D4D5"},
    };
    const std::string instances =
        "Win32_DiskDrive.SerialNumber=D4\n"
        "Win32_ComputerSystemProduct.UUID=U1\n"
        "Win32_DiskDrive.SerialNumber=D5\n"
        "Win32_Processor.ProcessorId=P2\n";
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const std::string expected = Platform::FingerprintOf(entry.accumulator);
        {
            TestSupport::FreshMachine machine;
            machine.WriteWmiInstances(instances + entry.biosInstance);
            EXPECT_EQ(Platform::SystemInfoCollector().Fingerprint(), expected) << "in-process";
            machine.DisableWmiService();
            EXPECT_EQ(Platform::SystemInfoCollector().Fingerprint(), expected) << "tool";
        }
        TestSupport::FreshMachine machine;
        machine.WriteWmiInstances(instances + entry.biosInstance);
        fs::remove(machine.DriveC() / "Windows" / "System32" / "wbem" / "wmic.exe");
        EXPECT_EQ(Platform::SystemInfoCollector().Fingerprint(), expected) << "without the tool";
    }
}

TEST(Fingerprint, NoneWhenNeitherWmiNorTheToolAnswers) {
    TestSupport::FreshMachine machine;
    machine.DisableWmiService();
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
