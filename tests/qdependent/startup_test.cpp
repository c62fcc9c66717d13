// Runs the program itself on a simulated machine of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/text.h"
#include "tests/support/log_capture.h"

namespace fs = std::filesystem;

namespace Varnex::QDependent {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;

class StartupTest : public testing::Test {
protected:
    static constexpr int ShowsItsWindow = -2;

    // Runs the program until it has shown its window, then ends it; or until it ends by
    // itself, with its exit code.
    int RunProgram() {
        QProcess process;
        const int result = Launch(process);
        process.kill();
        process.waitForFinished(10000);
        return result;
    }

    // Starts the program and waits until it has shown its window (its identity line,
    // written as the window starts, is in the log): ShowsItsWindow; or until it ends by
    // itself: its exit code.
    int Launch(QProcess& process) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VARNEX_MACHINE", QString::fromStdString(machine_.Utf8()));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(environment);
        const std::size_t shownBefore = IdentityLines();
        process.start(QStringLiteral(VARNEX_PROGRAM), QStringList());
        for (int waited = 0; waited < 60000; waited += 100) {
            if (process.waitForFinished(100)) {
                return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
            }
            if (IdentityLines() > shownBefore) return ShowsItsWindow;
        }
        ADD_FAILURE() << "the program neither ended nor showed its window";
        return -1;
    }

    std::size_t IdentityLines() const {
        const fs::path logs = Roaming() / "Varnex" / "Logs";
        if (logs.empty() || !fs::is_directory(logs)) return 0;
        const auto lines = LogFileLines(logs);
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("] [INFO] App: ") != std::string::npos;
        });
    }

    // The roaming folder of the simulated user, found where the program created it.
    fs::path Roaming() const {
        const fs::path users = Machine() / "drive_c" / "users";
        if (!fs::is_directory(users)) return {};
        for (const auto& user : fs::directory_iterator(users)) {
            return user.path() / "AppData" / "Roaming";
        }
        return {};
    }

    fs::path Machine() const { return Core::Utf8Path(machine_.Utf8()); }

    // Writes a registry value of the test's machine with the registry tool.
    void AddValue(const QString& key, const QStringList& value) {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VARNEX_MACHINE", QString::fromStdString(machine_.Utf8()));
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(VARNEX_REG_TOOL),
                   QStringList{"add", key} + value + QStringList{"/f"});
        ASSERT_TRUE(tool.waitForFinished(60000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
    }

    static std::vector<std::string> LogFileLines(const fs::path& logs) {
        std::vector<std::string> lines;
        for (const auto& file : fs::directory_iterator(logs)) {
            std::ifstream in(file.path());
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        return lines;
    }

    TestSupport::TempFolder machine_;
};

TEST_F(StartupTest, CreatesTheFoldersLogsTheRunAndShowsItsWindow) {
    EXPECT_EQ(RunProgram(), ShowsItsWindow);
    const fs::path data = Roaming() / "Varnex";
    EXPECT_TRUE(fs::is_directory(data / "Downloads"));
    ASSERT_TRUE(fs::is_directory(data / "Logs"));
    const auto lines = LogFileLines(data / "Logs");
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(
        lines.front(),
        MatchesRegex(R"(\[[0-9]{2} [A-Za-z]+ [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3} [0-9]{4}\] )"
                     R"(\[TRACE\] Guid: [0-9A-F-]{36} Fingerprint: ([0-9]+|none)\r?)"));
    EXPECT_THAT(lines, testing::Contains(MatchesRegex(
                           R"(.*\] \[INFO\] App: "reruradoro-zareruver" Version: "1\.5\.5" )"
                           R"(OSName: "[^"]+" Username: "[^"]+"\r?)")));
}

TEST_F(StartupTest, TheDefaultBrowserIsChosen) {
    const QString client = R"(HKCU\Software\Clients\StartMenuInternet\Yandex)";
    AddValue(client + R"(\shell\open\command)",
             {"/ve", "/d", R"("C:\Users\Иван\AppData\Local\Yandex\browser.exe")"});
    AddValue(
        R"(HKCU\Software\Microsoft\Windows\Shell\Associations\UrlAssociations\https\UserChoice)",
        {"/v", "ProgId", "/d", "YandexHTML"});
    EXPECT_EQ(RunProgram(), ShowsItsWindow);
    const auto lines = LogFileLines(Roaming() / "Varnex" / "Logs");
    const auto logged = [&lines](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&text](const std::string& line) {
            return line.find("] [TRACE] " + text) != std::string::npos;
        });
    };
    EXPECT_TRUE(logged("Varnex::Platform::WebBrowser::Init: by default: start"));
    EXPECT_TRUE(logged("Varnex::Platform::WebBrowser::Default: Yandex"));
    EXPECT_TRUE(logged("Varnex::Platform::WebBrowser::Init: by default: successful"));
}

TEST_F(StartupTest, SecondStartKeepsFoldersAndFiles) {
    ASSERT_EQ(RunProgram(), ShowsItsWindow);
    const fs::path kept = Roaming() / "Varnex" / "Downloads" / "config.json";
    std::ofstream(kept) << "{}";
    EXPECT_EQ(RunProgram(), ShowsItsWindow);
    EXPECT_TRUE(fs::exists(kept));
    // Both runs' lines survive, even when they share a file name.
    std::size_t guidLines = 0;
    for (const auto& line : LogFileLines(Roaming() / "Varnex" / "Logs")) {
        guidLines += line.find("] [TRACE] Guid: ") != std::string::npos;
    }
    EXPECT_EQ(guidLines, 2u);
}

TEST_F(StartupTest, SecondWizardWhileTheFirstRunsLeavesOneLineAndEndsWithZero) {
    QProcess first;
    ASSERT_EQ(Launch(first), ShowsItsWindow);
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(10000);

    const auto lines = LogFileLines(Roaming() / "Varnex" / "Logs");
    const auto count = [&lines](const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&text](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_EQ(count("] [INFO] Varnex::QDependent::Application::Start: another wizard is running"),
              1);
    // Only the first run's start-up is logged.
    EXPECT_EQ(count("] [TRACE] Guid: "), 1);
    EXPECT_EQ(count("] [INFO] App: "), 1);

    // Once the first has gone, a start is a wizard of its own.
    EXPECT_EQ(RunProgram(), ShowsItsWindow);
}

TEST_F(StartupTest, FileInThePlaceOfTheDataFolderEndsWithExitCodeOne) {
    ASSERT_EQ(RunProgram(), ShowsItsWindow);
    const fs::path data = Roaming() / "Varnex";
    fs::remove_all(data);
    std::ofstream(data) << "in the way";
    EXPECT_EQ(RunProgram(), 1);
}

}  // namespace
}  // namespace Varnex::QDependent
