#include "core/log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "core/system_info_collector.h"
#include "core/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_maker.h"

namespace Varnex::Core::Log {
namespace {

using testing::ElementsAre;

TEST(LogTest, FileIsNamedAfterTheUnpaddedLocalTime) {
    EXPECT_EQ(FilePath().filename().string(), "2022_12_5_14_3_7.txt");
    EXPECT_EQ(FilePath().parent_path().filename().string(), "Logs");
}

// The last line written, with its time stamp.
std::string LastStampedLine() {
    std::ifstream in(FilePath(), std::ios::binary);
    std::string line;
    std::string last;
    while (std::getline(in, line)) last = line;
    if (!last.empty() && last.back() == '\r') last.pop_back();
    return last;
}

TEST(LogTest, LineCarriesPaddedTimeStampAndLevel) {
    Write("Varnex::Core::Test: start", LogLevel::Warn);
    EXPECT_EQ(LastStampedLine(),
              "[05 December 14:03:07:123 2022] [WARN] Varnex::Core::Test: start");
}

TEST(LogTest, TimeSourceCountsFromItsInstallationOn) {
    {
        // As before the platform is installed: no maker, no time.
        TestSupport::ScopedMaker<SystemInfoCollector> none(nullptr);
        InstallTimeSource();
        Write("early", LogLevel::Trace);
        EXPECT_EQ(LastStampedLine(), "[00  00:00:00:000 0] [TRACE] early");
    }
    InstallTimeSource();
    Write("later", LogLevel::Trace);
    EXPECT_EQ(LastStampedLine(), "[05 December 14:03:07:123 2022] [TRACE] later");
}

TEST(LogTest, StagesAndFailuresFollowTheConvention) {
    TestSupport::LogCapture log;
    WriteStage("Op: \"x\"", Stage::Start);
    WriteStage("Op: \"x\"", Stage::None);
    WriteStage("Op", Stage::Unsuccessful);
    WriteFailed("Op", "no realization of Package");
    WriteErrorCode("Op", std::make_error_code(std::errc::permission_denied));
    Write("first\nsecond", LogLevel::Info);
    EXPECT_THAT(
        log.Lines(),
        ElementsAre("TRACE Op: \"x\": start", "TRACE Op: \"x\"", "TRACE Op: unsuccessful",
                    "ERROR Op: failed: no realization of Package",
                    "ERROR Op: " + std::make_error_code(std::errc::permission_denied).message(),
                    "INFO first", "second"));
}

TEST(LogTest, OutsideTextCannotBreakOrForgeALine) {
    const struct {
        std::string untrusted;
        const char* logged;
    } cases[] = {
        {"https://bank.test/plugin_downloads/config.json",
         "https://bank.test/plugin_downloads/config.json"},
        {"C:\\Program Files\\Банк «Мелвар»", "C:\\Program Files\\Банк «Мелвар»"},
        {"a\r\n[05 December 14:03:07:123 2022] [ERROR] forged",
         "a\\r\\n[05 December 14:03:07:123 2022] [ERROR] forged"},
        {"tab\there", "tab\\there"},
        {std::string("zero\0byte", 9), "zero\\0byte"},
        {"\x1b[31mred\x7f\x01", "\\x1B[31mred\\x7F\\x01"},
    };
    for (const auto& c : cases) {
        TestSupport::LogCapture log;
        Write("Op: " + LogSafe(c.untrusted), LogLevel::Trace);
        EXPECT_THAT(log.Lines(), ElementsAre(std::string("TRACE Op: ") + c.logged));
    }
}

TEST(LogTest, EveryLevelHasItsWord) {
    const std::pair<LogLevel, std::string> cases[] = {
        {LogLevel::Trace, "TRACE"}, {LogLevel::Debug, "DEBUG"}, {LogLevel::Info, "INFO"},
        {LogLevel::Warn, "WARN"},   {LogLevel::Error, "ERROR"}, {LogLevel::Fatal, "FATAL"}};
    for (const auto& [level, word] : cases) EXPECT_EQ(LevelWord(level), word);
}

TEST(LogTest, PadNumber) {
    const struct {
        unsigned long long n;
        int width;
        const char* text;
    } cases[] = {{7, 3, "007"}, {42, 3, "042"},  {123, 2, "123"}, {5, 2, "05"},
                 {10, 2, "10"}, {999, 3, "999"}, {7, 4, "7"},     {0, 3, "000"}};
    for (const auto& c : cases) EXPECT_EQ(PadNumber(c.n, c.width), c.text) << c.n << "/" << c.width;
}

class PlainCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "plain"; }
    std::string message(int) const override { return "plain failure"; }
};

TEST(LogTest, ErrorTextMarksOnlySystemErrors) {
    static const PlainCategory plain;
    EXPECT_EQ(ErrorText({-3, plain}), "error: code: \"-3\", msg: \"plain failure\"");
    const std::error_code system(5, std::system_category());
    EXPECT_EQ(ErrorText(system), "sys_error: code: \"5\", msg: \"" + system.message() + "\"");
}

TEST(LogTest, LinesFromSeveralThreadsNeverInterleave) {
    TestSupport::LogCapture log;
    constexpr int perThread = 200;
    auto writer = [](char tag) {
        const std::string message = std::string(300, tag);
        for (int i = 0; i < perThread; ++i) Write(message, LogLevel::Trace);
    };
    std::thread a(writer, 'a');
    std::thread b(writer, 'b');
    a.join();
    b.join();
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u * perThread);
    for (const auto& line : lines) {
        EXPECT_TRUE(line == "TRACE " + std::string(300, 'a') ||
                    line == "TRACE " + std::string(300, 'b'));
    }
}

}  // namespace
}  // namespace Varnex::Core::Log
