#include "qdependent/support_report_saver.h"

#include <cstdint>
#include <optional>
#include <string>

#include "core/factory.h"
#include "core/log.h"
#include "core/support_report.h"
#include "core/system_info_collector.h"
#include "core/text.h"
#include "core/text_file.h"
#include "platform/free_name_file.h"
#include "platform/shell_folder.h"
#include "platform/text_conversion.h"
#include "qdependent/application_identity.h"

namespace Varnex::QDependent {
namespace {

using Core::Log::Stage;

constexpr const char* Where = "Varnex::QDependent::SaveSupportReport";
// Far more than a run writes; a log beyond it is left out rather than read whole.
constexpr std::uintmax_t LogLimit = 64 * 1024 * 1024;

std::optional<std::string> RunLog() {
    std::string text;
    if (Core::ReadTextFile(Core::Log::FilePath(), LogLimit, text) != Core::TextFileRead::Read) {
        return std::nullopt;
    }
    return text;
}

std::string LogText(const std::filesystem::path& path) {
    return Core::Quoted(Core::LogSafe(Core::PathText(path)));
}

}  // namespace

std::filesystem::path SaveSupportReport(const Core::Configuration* configuration,
                                        const Core::PackageJournal& journal) {
    Core::Log::WriteStage(Where, Stage::Start);
    const auto collector = Core::Factory<Core::SystemInfoCollector>::Make();
    if (!collector) {
        Core::Log::WriteFailed(Where, "no realization of SystemInfoCollector");
        return {};
    }
    const std::wstring desktop = Platform::DesktopFolder();
    if (desktop.empty()) {
        Core::Log::WriteFailed(Where, "the user has no desktop folder");
        return {};
    }
    const Core::SupportReportFacts facts =
        Core::GatherSupportReportFacts(std::string(ApplicationName) + " " + ApplicationVersion,
                                       configuration, journal, *collector);
    // Read before the lines below are written: the report holds the log up to its start.
    const std::string text = Core::SupportReportText(Core::SupportReportSummary(facts), RunLog());
    const Core::LocalTimeInfo now = collector->LocalTime();
    const Platform::WrittenFile written = Platform::WriteUnderFreeName(
        Platform::PathFromWide(desktop),
        [&now](int number) { return Core::SupportReportFileName(now, number); }, text);
    if (written.path.empty()) {
        Core::Log::WriteErrorCode(std::string(Where) + ": " + LogText(written.failedPath),
                                  written.failure);
        Core::Log::WriteStage(Where, Stage::Failed);
        return {};
    }
    Core::Log::Write(std::string(Where) + ": saved " + LogText(written.path),
                     Core::Log::LogLevel::Info);
    Core::Log::WriteStage(Where, Stage::Successful);
    return written.path;
}

}  // namespace Varnex::QDependent
