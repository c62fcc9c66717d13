// The report for support: the words of a package's status, what the journal keeps of the
// walks' reports, the facts of a run as the summary tells them, the file's text and name.
#include "core/support_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/app_context.h"
#include "core/configuration.h"
#include "tests/core/fixed_clock.h"
#include "tests/support/package_double.h"
#include "tests/support/web_browser_double.h"

namespace Varnex::Core {
namespace {

TEST(PackageStatusWordsTest, EachStatusAndTheDownloadsPercentages) {
    const struct {
        CoreStatus status;
        int percent;
        const char* words;
    } cases[] = {
        {CoreStatus::InProgress, 0, "загрузка 0 %"},
        {CoreStatus::InProgress, 45, "загрузка 45 %"},
        {CoreStatus::InProgress, 99, "загрузка 99 %"},
        {CoreStatus::InProgress, 100, "установка…"},
        {CoreStatus::Ok, 0, "готово"},
        {CoreStatus::AlreadyInstalled, 0, "уже установлено"},
        {CoreStatus::DownloadFailed, 0, "ошибка загрузки"},
        {CoreStatus::InstallFailed, 0, "ошибка установки"},
        {CoreStatus::ConfigureFailed, 0, "ошибка настройки"},
        {CoreStatus::NotInstalled, 0, "не установлено"},
        {static_cast<CoreStatus>(17), 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackageStatusWords(c.status, c.percent), c.words)
            << static_cast<int>(c.status) << " " << c.percent;
    }
}

TEST(PackageJournalTest, KeepsWhatTheCheckFoundAndTheLastReport) {
    PackageJournal journal;
    EXPECT_FALSE(journal.Find("КриптоПро CSP").found);
    EXPECT_FALSE(journal.Find("КриптоПро CSP").last);

    journal.RecordCheck("КриптоПро CSP", CoreStatus::NotInstalled);
    journal.Record("КриптоПро CSP", CoreStatus::InProgress, 45);
    journal.RecordCheck("Трастед Плагин", CoreStatus::Ok);
    const PackageJournal::Entry csp = journal.Find("КриптоПро CSP");
    EXPECT_EQ(csp.found, CoreStatus::NotInstalled);
    EXPECT_EQ(csp.last, CoreStatus::InProgress);
    EXPECT_EQ(csp.percent, 45);

    journal.Record("КриптоПро CSP", CoreStatus::DownloadFailed, 0);
    EXPECT_EQ(journal.Find("КриптоПро CSP").found, CoreStatus::NotInstalled);
    EXPECT_EQ(journal.Find("КриптоПро CSP").last, CoreStatus::DownloadFailed);
    EXPECT_EQ(journal.Find("КриптоПро CSP").percent, 0);
    EXPECT_EQ(journal.Find("Трастед Плагин").last, CoreStatus::Ok);
}

class SupportReportFactsTest : public testing::Test {
protected:
    void SetUp() override {
        AppContext& context = AppContext::Instance();
        context.runGuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
        context.fingerprint = "94315350617177124338252554801634035299";
        context.elevated = true;
        context.SetConfigUrl("https://bank.example/plugin_downloads/config.json");
    }
    void TearDown() override {
        AppContext& context = AppContext::Instance();
        context.runGuid.clear();
        context.fingerprint.clear();
        context.elevated = false;
        context.SetConfigUrl("");
        context.SetChosenBrowser(nullptr);
    }

    static std::shared_ptr<Package> Named(const std::string& name, const std::string& minimum) {
        auto package = std::make_shared<TestSupport::PackageDouble>();
        package->SetDisplayName(name);
        package->SetGuiName(name);
        package->SetMinimumRequiredVersion(minimum);
        return package;
    }

    TestSupport::FixedClock clock_;
};

// A staged failure: the crypto provider missing and its download failed, the trust
// plug-in present, the drivers never looked at; a newline in a name stays on its line.
TEST_F(SupportReportFactsTest, SummaryOfAStagedFailure) {
    Configuration configuration;
    configuration.SetPackages({Named("КриптоПро CSP", "5.0.12000"), Named("Трастед Плагин", ""),
                               Named("Драйверы\nРутокен", "4.15.0.0")});
    PackageJournal journal;
    journal.RecordCheck("КриптоПро CSP", CoreStatus::NotInstalled);
    journal.Record("КриптоПро CSP", CoreStatus::InProgress, 30);
    journal.Record("КриптоПро CSP", CoreStatus::DownloadFailed, 0);
    journal.RecordCheck("Трастед Плагин", CoreStatus::Ok);
    journal.Record("Трастед Плагин", CoreStatus::AlreadyInstalled, 0);
    AppContext::Instance().SetChosenBrowser(std::make_shared<TestSupport::WebBrowserDouble>(
        WebBrowser::Type::Yandex, VersionNumbers{24, 7, 1, 1120}));

    const SupportReportFacts facts =
        GatherSupportReportFacts("reruradoro-zareruver 1.5.5", &configuration, journal, clock_);
    EXPECT_EQ(SupportReportSummary(facts),
              "Отчёт помощника установки для службы поддержки\n"
              "Программа: reruradoro-zareruver 1.5.5\n"
              "Запуск: 6F9619FF-8B86-D011-B42D-00C04FC964FF\n"
              "Отпечаток компьютера: 94315350617177124338252554801634035299\n"
              "Windows: Unavailable\n"
              "Права администратора: да\n"
              "Адрес конфигурации: https://bank.example/plugin_downloads/config.json\n"
              "Пакеты:\n"
              "  КриптоПро CSP, версия не ниже 5.0.12000; проверка: не найден; последнее "
              "состояние: ошибка загрузки\n"
              "  Трастед Плагин, версия любая; проверка: найден; последнее состояние: уже "
              "установлено\n"
              "  Драйверы\\nРутокен, версия не ниже 4.15.0.0; проверка: не проверялся; последнее "
              "состояние: нет\n"
              "Браузер: Yandex 24.7.1.1120\n");
}

TEST_F(SupportReportFactsTest, WithoutAConfigurationOrABrowser) {
    const PackageJournal journal;
    const Configuration empty;
    AppContext::Instance().elevated = false;
    const struct {
        const Configuration* configuration;
        const char* packages;
    } cases[] = {{nullptr, "Пакеты: конфигурация не загружена\n"}, {&empty, "Пакеты: нет\n"}};
    for (const auto& c : cases) {
        const std::string summary = SupportReportSummary(GatherSupportReportFacts(
            "reruradoro-zareruver 1.5.5", c.configuration, journal, clock_));
        EXPECT_THAT(summary, testing::HasSubstr("Права администратора: нет\n"));
        EXPECT_THAT(summary, testing::HasSubstr(c.packages));
        EXPECT_THAT(summary, testing::EndsWith("Браузер: не выбран\n"));
    }
}

TEST(SupportReportTextTest, MarkSummaryThenTheLogWithWindowsLineEnds) {
    EXPECT_EQ(SupportReportText("Программа: x\nЗапуск: y\n", std::string("[1] a\n[2] b\n")),
              "\xEF\xBB\xBF"
              "Программа: x\r\nЗапуск: y\r\n\r\nЖурнал этого запуска:\r\n[1] a\r\n[2] b\r\n");
    EXPECT_EQ(SupportReportText("Программа: x\n", std::nullopt),
              "\xEF\xBB\xBF"
              "Программа: x\r\n\r\nЖурнал этого запуска:\r\nне удалось прочитать\r\n");
}

TEST(SupportReportFileNameTest, DateAndTimeAWindowsNameCanHoldThenTheNumber) {
    const LocalTimeInfo time{5, 2, 4, 9, 3, 1, 2027, "Sun", "January"};
    EXPECT_EQ(SupportReportFileName(time, 1), "Отчёт Мелвар 2027-01-03 09.04.02.txt");
    EXPECT_EQ(SupportReportFileName(time, 2), "Отчёт Мелвар 2027-01-03 09.04.02 (2).txt");
    const LocalTimeInfo later{999, 59, 40, 15, 31, 12, 2026, "Thur", "December"};
    EXPECT_EQ(SupportReportFileName(later, 12), "Отчёт Мелвар 2026-12-31 15.40.59 (12).txt");
}

}  // namespace
}  // namespace Varnex::Core
