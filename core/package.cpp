#include "core/package.h"

#include <functional>

#include "core/direct_downloader.h"
#include "core/download_target.h"
#include "core/factory.h"
#include "core/log.h"
#include "core/text.h"
#include "core/vendor_downloader.h"

namespace Varnex::Core {

PackageKind Package::Kind() const {
    static const std::map<std::string, PackageKind, std::less<>> kinds = {
        {"CryptoProCSP", PackageKind::CryptoProCSP},
        {"CryptoProCadesPlugin", PackageKind::CryptoProCadesPlugin},
        {"TrustPlugin", PackageKind::TrustPlugin},
        {"RutokenDrivers", PackageKind::RutokenDrivers},
        {"RutokenPlugin", PackageKind::RutokenPlugin},
    };
    const auto found = kinds.find(packageTag_);
    return found == kinds.end() ? PackageKind::Unknown : found->second;
}

std::string Package::FullName() const {
    return version_.empty() ? displayName_ : displayName_ + " " + version_;
}

int Package::Download(const Progress& progress, std::filesystem::path* outPath) {
    if (Kind() == PackageKind::CryptoProCSP) return DownloadFromVendor(progress, outPath);
    const std::filesystem::path path =
        DirectDownloader::DownloadFile(directUrl_, installerName_, progress);
    if (outPath) *outPath = path;
    return path.empty() ? 1 : 0;
}

int Package::DownloadFromVendor(const Progress& progress, std::filesystem::path* outPath) {
    const std::string where = "PackageDownloading: " + Quoted(LogSafe(FullName()));
    const auto downloader = Factory<VendorDownloader>::Make();
    if (!downloader) {
        Log::WriteFailed(where.c_str(), "no realization of CryptoProDownloader");
        return 1;
    }

    VendorDownloader::Request request;
    const std::pair<const char*, std::string*> wanted[] = {
        {"httpMethod", &request.httpMethod},
        {"httpUrl", &request.httpUrl},
        {"productName", &request.productName},
    };
    for (const auto& [key, value] : wanted) {
        const auto found = parameters_.find(key);
        if (found == parameters_.end()) {
            Log::WriteFailed(where.c_str(), (std::string("no ") + key).c_str());
            return 1;
        }
        *value = found->second;
    }

    request.destination = DownloadTarget(where.c_str(), installerName_);
    if (request.destination.empty()) return 1;
    request.progress = progress;
    const VendorDownloader::Result result = downloader->Download(request);
    if (result.code == 0 && outPath) *outPath = request.destination;
    return result.code;
}

}  // namespace Varnex::Core
