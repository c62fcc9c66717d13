// Fetching one file by an HTTP or HTTPS GET with WinHTTP.
#pragma once

#include "core/direct_downloader.h"

namespace Varnex::Platform {

class DirectDownloader final : public Core::DirectDownloader {
public:
    // Writes the body to filePath (replacing any file there), reporting the percentage of
    // the announced length as it arrives. Fails (true) when the URL cannot be cracked, the
    // request cannot be made, the file cannot be created or written, the status is not a
    // success (2xx), a read fails, or fewer bytes arrive than announced.
    bool Download(const std::string& url, const std::filesystem::path& filePath,
                  const Core::Progress& progress) override;
    void Prepare(const std::string&) override {}
};

}  // namespace Varnex::Platform
