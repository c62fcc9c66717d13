#include "core/support_report.h"

#include <utility>

#include "core/app_context.h"
#include "core/configuration.h"
#include "core/log.h"
#include "core/text.h"
#include "core/web_browser.h"

namespace Varnex::Core {
namespace {

std::string JoinedVersion(const VersionNumbers& numbers) {
    std::string text;
    for (const std::int32_t number : numbers) {
        if (!text.empty()) text += '.';
        text += std::to_string(number);
    }
    return text;
}

std::string ChosenBrowserText() {
    const std::shared_ptr<WebBrowser> browser = AppContext::Instance().ChosenBrowser();
    if (!browser) return {};
    const std::string version = JoinedVersion(browser->Version());
    return version.empty() ? browser->Name() : browser->Name() + " " + version;
}

const char* FoundWords(const std::optional<CoreStatus>& found) {
    if (!found) return "не проверялся";
    return *found == CoreStatus::Ok ? "найден" : "не найден";
}

std::string PackageLine(const SupportReportPackage& package) {
    const std::string version = package.minimumVersion.empty()
                                    ? "версия любая"
                                    : "версия не ниже " + LogSafe(package.minimumVersion);
    const PackageJournal::Entry& journal = package.journal;
    const std::string last =
        journal.last ? PackageStatusWords(*journal.last, journal.percent) : "нет";
    return "  " + LogSafe(package.name) + ", " + version +
           "; проверка: " + FoundWords(journal.found) + "; последнее состояние: " + last + "\n";
}

}  // namespace

SupportReportFacts GatherSupportReportFacts(std::string program, const Configuration* configuration,
                                            const PackageJournal& journal,
                                            SystemInfoCollector& collector) {
    const AppContext& context = AppContext::Instance();
    SupportReportFacts facts;
    facts.program = std::move(program);
    facts.runGuid = context.runGuid;
    facts.fingerprint = context.fingerprint;
    facts.osName = collector.OsName();
    facts.elevated = context.elevated;
    facts.configUrl = context.ConfigUrl();
    facts.configurationLoaded = configuration != nullptr;
    if (configuration) {
        for (const auto& package : configuration->Packages()) {
            facts.packages.push_back({package->DisplayName(), package->MinimumRequiredVersion(),
                                      journal.Find(package->GuiName())});
        }
    }
    facts.browser = ChosenBrowserText();
    return facts;
}

std::string SupportReportSummary(const SupportReportFacts& facts) {
    std::string text = "Отчёт помощника установки для службы поддержки\n";
    text += "Программа: " + facts.program + "\n";
    text += "Запуск: " + facts.runGuid + "\n";
    text += "Отпечаток компьютера: " + facts.fingerprint + "\n";
    text += "Windows: " + LogSafe(facts.osName) + "\n";
    text += std::string("Права администратора: ") + (facts.elevated ? "да" : "нет") + "\n";
    text += "Адрес конфигурации: " + LogSafe(facts.configUrl) + "\n";
    if (!facts.configurationLoaded) {
        text += "Пакеты: конфигурация не загружена\n";
    } else if (facts.packages.empty()) {
        text += "Пакеты: нет\n";
    } else {
        text += "Пакеты:\n";
        for (const SupportReportPackage& package : facts.packages) text += PackageLine(package);
    }
    text += "Браузер: " + (facts.browser.empty() ? "не выбран" : LogSafe(facts.browser)) + "\n";
    return text;
}

std::string SupportReportText(const std::string& summary, const std::optional<std::string>& log) {
    const std::string body = summary + "\nЖурнал этого запуска:\n" +
                             (log ? *log : std::string("не удалось прочитать\n"));
    std::string text = "\xEF\xBB\xBF";
    text.reserve(body.size() + body.size() / 16 + 3);
    for (const char c : body) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return text;
}

std::string SupportReportFileName(const LocalTimeInfo& time, int number) {
    std::string name = "Отчёт Мелвар " + std::to_string(time.year) + "-" +
                       Log::PadNumber(time.month, 2) + "-" + Log::PadNumber(time.day, 2) + " " +
                       Log::PadNumber(time.hour, 2) + "." + Log::PadNumber(time.minute, 2) + "." +
                       Log::PadNumber(time.second, 2);
    if (number > 1) name += " (" + std::to_string(number) + ")";
    return name + ".txt";
}

}  // namespace Varnex::Core
