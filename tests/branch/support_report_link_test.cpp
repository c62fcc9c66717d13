// The report for support as the user saves it from a screen that shows a failure, on the
// real connector and worker: where it is offered, the file on the simulated user's desktop
// with its summary and the log, a file there already that stays as it was, a desktop that
// cannot take the file, and the folder shown in Explorer.
#include "branch/support_report_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "branch/check_pc_screen.h"
#include "branch/configure_computer_screen.h"
#include "core/app_context.h"
#include "core/factory.h"
#include "core/support_report.h"
#include "core/system_info_collector.h"
#include "core/text.h"
#include "core/worker.h"
#include "platform/shell_folder.h"
#include "platform/system_info_collector.h"
#include "platform/text_conversion.h"
#include "qdependent/core_connector.h"
#include "tests/branch/form_reading.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_maker.h"
#include "tests/support/signal_recorded.h"
#include "tests/support/test_server.h"
#include "tests/winapi/drive_c_folder.h"

namespace Varnex::Branch {
namespace {

namespace fs = std::filesystem;
using BranchTests::Find;
using QDependent::CoreConnector;
using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;
using TestSupport::TestServer;

// The machine's facts, but a fixed time for every report saved while it is installed.
class FixedTimeCollector final : public Core::SystemInfoCollector {
public:
    Core::LocalTimeInfo LocalTime() override {
        return {0, 12, 40, 15, 3, 1, 2027, "Sun", "January"};
    }
    std::string NewGuid() override { return machine_.NewGuid(); }
    std::string Fingerprint() override { return machine_.Fingerprint(); }
    std::wstring AppDataPath() override { return machine_.AppDataPath(); }
    std::string OsName() override { return machine_.OsName(); }
    std::string UserName() override { return machine_.UserName(); }
    bool IsElevated() override { return machine_.IsElevated(); }
    bool RunElevated(const std::string& arguments) override {
        return machine_.RunElevated(arguments);
    }

private:
    Platform::SystemInfoCollector machine_;
};

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SupportReportLinkTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Running());
        Core::AppContext& context = Core::AppContext::Instance();
        context.downloadsFolder = downloads_.Host();
        context.runGuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
        context.fingerprint = "94315350617177124338252554801634035299";
        previousBrowser_ = context.ChosenBrowser();
        context.SetChosenBrowser(nullptr);
        desktop_ = Platform::PathFromWide(Platform::DesktopFolder());
        ClearDesktop();
    }
    void TearDown() override {
        WaitForWorker();
        ClearDesktop();
        Core::AppContext& context = Core::AppContext::Instance();
        context.downloadsFolder.clear();
        context.runGuid.clear();
        context.fingerprint.clear();
        context.SetConfigUrl("");
        context.SetChosenBrowser(previousBrowser_);
    }

    void ClearDesktop() const {
        std::error_code ignored;
        fs::remove_all(desktop_, ignored);
        fs::create_directories(desktop_);
    }

    std::vector<fs::path> DesktopFiles() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(desktop_)) files.push_back(entry.path());
        return files;
    }

    // The configuration of a CryptoPro group whose one package, mandatory and missing,
    // cannot be downloaded, and an Infotecs group with nothing in it; loaded and checked.
    void LoadFailingConfiguration() {
        const std::string name = std::string("support-report-") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 ".json";
        Core::AppContext::Instance().SetConfigUrl(server_.Serve(
            name, R"({"installationPackages": [{"packageTag": "CryptoProCadesPlugin",)"
                  R"( "displayName": "Varnex Report Cades", "minimumRequiredVersion": "2.0.14000",)"
                  R"( "mandatoryDelivery": true, "installerName": "setup.exe", "directUrl": ")" +
                      server_.Url("/files/support-report-missing.exe") + R"("}]})"));
        connector_->DownloadCfg();
        connector_->CheckCryptoPro();
        WaitForWorker();
        ASSERT_NE(connector_->GetConfiguration(), nullptr);
    }

    // A configure screen that has failed, offering the report.
    void Fail(ConfigureComputerScreen& screen) {
        QSignalSpy configured(&screen, &ConfigureComputerScreen::Configured);
        screen.SetConnector(connector_);
        Find<QPushButton>(screen, "startConfigureButton").click();
        ASSERT_TRUE(configured.wait(60000));
        ASSERT_FALSE(configured.at(0).at(0).toBool());
    }

    // Presses "Сохранить отчёт для службы поддержки" and waits for the answer, which
    // enables the link again: the line the screen then shows.
    std::string Save(const QWidget& screen) {
        QPushButton& save = Find<QPushButton>(screen, "saveReportButton");
        save.click();
        EXPECT_FALSE(save.isEnabled()) << "a second press while it saves";
        if (!QTest::qWaitFor([&save] { return save.isEnabled(); }, 30000)) {
            ADD_FAILURE() << "no answer";
        }
        return Find<QLabel>(screen, "reportResultLabel").text().toStdString();
    }

    static void WaitForWorker() {
        std::promise<void> done;
        Core::AppContext::Instance().worker()->Post([&done] { done.set_value(); });
        done.get_future().wait();
    }

    const TestServer& server_ = TestServer::Get();
    const WinApiTests::DriveCFolder downloads_{"varnex-report-downloads"};
    std::shared_ptr<CoreConnector> connector_ = std::make_shared<CoreConnector>();
    fs::path desktop_;
    std::shared_ptr<Core::WebBrowser> previousBrowser_;
};

// No connection offers it; a check that got its configuration does not.
TEST_F(SupportReportLinkTest, TheCheckOffersItOnlyWithoutAConnection) {
    const struct {
        const char* what;
        bool connected;
    } cases[] = {{"no connection", false}, {"a configuration", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Core::AppContext::Instance().SetConfigUrl(
            c.connected ? server_.Serve("support-report-empty.json", "{}")
                        : server_.Url("/files/support-report-none.json"));
        auto connector = std::make_shared<CoreConnector>();
        CheckPCScreen screen;
        QSignalSpy checked(&screen, &CheckPCScreen::Checked);
        screen.SetConnector(connector);
        ASSERT_TRUE(checked.wait(30000));
        const auto* link = screen.findChild<SupportReportLink*>("supportReportLink");
        EXPECT_EQ(link && !link->isHidden(), !c.connected);
        if (!link) continue;
        EXPECT_EQ(Find<QPushButton>(*link, "saveReportButton").text().toStdString(),
                  "Сохранить отчёт для службы поддержки");
        EXPECT_TRUE(Find<QPushButton>(*link, "openReportFolderButton").isHidden());
        EXPECT_TRUE(Find<QLabel>(*link, "reportResultLabel").isHidden());
    }
}

// A failed configuration: the file holds the summary of the run, then the log up to the
// report's start; the screen shows where it went, and shows the folder on request.
TEST_F(SupportReportLinkTest, TheFileOfAStagedFailureHoldsItsSummaryThenTheLog) {
    LoadFailingConfiguration();
    ConfigureComputerScreen screen;
    Fail(screen);
    TestSupport::LogCapture log;

    const std::string shown = Save(screen);
    const std::vector<fs::path> files = DesktopFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(files[0].filename().u8string(),
                testing::MatchesRegex("Отчёт Мелвар [0-9]{4}-[0-9]{2}-[0-9]{2} "
                                      "[0-9]{2}\\.[0-9]{2}\\.[0-9]{2}\\.txt"));
    EXPECT_EQ(shown, "Отчёт сохранён: " + files[0].u8string());
    const std::string text = Read(files[0]);
    EXPECT_THAT(text,
                StartsWith("\xEF\xBB\xBF"
                           "Отчёт помощника установки для службы поддержки\r\n"
                           "Программа: reruradoro-zareruver 1.5.5\r\n"
                           "Запуск: 6F9619FF-8B86-D011-B42D-00C04FC964FF\r\n"
                           "Отпечаток компьютера: 94315350617177124338252554801634035299\r\n"
                           "Windows: Windows 10/11\r\n"
                           "Права администратора: " +
                           std::string(Core::AppContext::Instance().elevated ? "да" : "нет") +
                           "\r\nАдрес конфигурации: " + Core::AppContext::Instance().ConfigUrl() +
                           "\r\n"
                           "Пакеты:\r\n"
                           "  Varnex Report Cades, версия не ниже 2.0.14000; проверка: не "
                           "найден; последнее состояние: ошибка загрузки\r\n"
                           "Браузер: не выбран\r\n"
                           "\r\n"
                           "Журнал этого запуска:\r\n"));
    EXPECT_THAT(text, HasSubstr("[TRACE] InstallingAndConfiguringPackages: CryptoPro: "
                                "unsuccessful\r\n"));
    EXPECT_THAT(text, EndsWith("[TRACE] Varnex::QDependent::SaveSupportReport: start\r\n"));
    EXPECT_EQ(text.find("\n\n"), std::string::npos) << "a line end that is not Windows'";
    EXPECT_THAT(log.Lines(),
                ElementsAre("TRACE Varnex::QDependent::SaveSupportReport: start",
                            "INFO Varnex::QDependent::SaveSupportReport: saved " +
                                Core::Quoted(Core::PathText(files[0])),
                            "TRACE Varnex::QDependent::SaveSupportReport: successful"));

    QPushButton& open = Find<QPushButton>(screen, "openReportFolderButton");
    ASSERT_FALSE(open.isHidden());
    const fs::path explorer = fs::path(std::getenv("VARNEX_MACHINE")) / "explorer.log";
    fs::remove(explorer);
    QSignalSpy opened(connector_.get(), &CoreConnector::FolderOpened);
    open.click();
    ASSERT_TRUE(TestSupport::Recorded(opened));
    EXPECT_TRUE(opened.at(0).at(0).toBool());
    EXPECT_EQ(Read(explorer), desktop_.u8string() + "\n");
}

// A file of the name the report would take stays as it was: the report takes the next.
TEST_F(SupportReportLinkTest, AnExistingFileIsNotReplaced) {
    const TestSupport::ScopedMaker<Core::SystemInfoCollector> fixedTime(
        [] { return std::make_unique<FixedTimeCollector>(); });
    const fs::path first = desktop_ / fs::u8path("Отчёт Мелвар 2027-01-03 15.40.12.txt");
    std::ofstream(first, std::ios::binary) << "the user's own";
    LoadFailingConfiguration();
    ConfigureComputerScreen screen;
    Fail(screen);

    const fs::path second = desktop_ / fs::u8path("Отчёт Мелвар 2027-01-03 15.40.12 (2).txt");
    EXPECT_EQ(Save(screen), "Отчёт сохранён: " + second.u8string());
    EXPECT_EQ(Read(first), "the user's own");
    EXPECT_THAT(Read(second), StartsWith("\xEF\xBB\xBFОтчёт помощника установки"));
    // Pressed again: a third file, the other two kept.
    const fs::path third = desktop_ / fs::u8path("Отчёт Мелвар 2027-01-03 15.40.12 (3).txt");
    EXPECT_EQ(Save(screen), "Отчёт сохранён: " + third.u8string());
    EXPECT_EQ(Read(first), "the user's own");
    EXPECT_THAT(DesktopFiles(), testing::UnorderedElementsAre(first, second, third));
}

// Something else in the desktop's place: an error line, the message on the screen, no
// folder to open, and the screen goes on as before; once the desktop is back it saves.
TEST_F(SupportReportLinkTest, AnUnwritableDesktopGivesAnErrorLineAndAMessage) {
    LoadFailingConfiguration();
    ConfigureComputerScreen screen;
    Fail(screen);
    fs::remove_all(desktop_);
    std::ofstream(desktop_) << "not a folder";
    TestSupport::LogCapture log;

    EXPECT_EQ(Save(screen), "Не удалось сохранить отчёт на рабочий стол");
    EXPECT_TRUE(Find<QPushButton>(screen, "openReportFolderButton").isHidden());
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "TRACE Varnex::QDependent::SaveSupportReport: start");
    EXPECT_THAT(lines[1], StartsWith("ERROR Varnex::QDependent::SaveSupportReport: \"" +
                                     Core::PathText(desktop_) + "/Отчёт Мелвар "));
    EXPECT_EQ(lines[2], "TRACE Varnex::QDependent::SaveSupportReport: failed");

    QSignalSpy started(&screen, &ConfigureComputerScreen::ConfiguringStarted);
    QSignalSpy configured(&screen, &ConfigureComputerScreen::Configured);
    Find<QPushButton>(screen, "restartConfigureButton").click();
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(Find<SupportReportLink>(screen, "supportReportLink").isHidden());
    ASSERT_TRUE(configured.wait(60000));
    EXPECT_FALSE(Find<SupportReportLink>(screen, "supportReportLink").isHidden());

    ClearDesktop();
    EXPECT_THAT(Save(screen), StartsWith("Отчёт сохранён: " + desktop_.u8string()));
}

}  // namespace
}  // namespace Varnex::Branch
