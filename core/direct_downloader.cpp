#include "core/direct_downloader.h"

#include "core/download_target.h"
#include "core/factory.h"
#include "core/log.h"
#include "core/text.h"

namespace Varnex::Core {

std::filesystem::path DirectDownloader::DownloadFile(const std::string& url,
                                                     const std::string& fileName,
                                                     const Progress& progress) {
    static constexpr const char* where = "Varnex::Core::DirectDownloader::DownloadFile";
    const std::filesystem::path target = DownloadTarget(where, fileName);
    if (target.empty()) return {};

    const std::string subject =
        std::string(where) + " " + LogSafe(url) + " " + LogSafe(PathText(target));
    Log::WriteStage(subject, Log::Stage::Start);
    const auto downloader = Factory<DirectDownloader>::Make();
    if (!downloader) {
        Log::WriteFailed(where, "no realization of DirectDownloader");
        return {};
    }
    downloader->Prepare(url);
    if (downloader->Download(url, target, progress)) {
        Log::WriteStage(subject, Log::Stage::Failed);
        return {};
    }
    Log::WriteStage(subject, Log::Stage::Successful);
    return target;
}

}  // namespace Varnex::Core
