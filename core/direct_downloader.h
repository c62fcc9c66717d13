// Fetching a file by URL: the platform supplies the transfer, the front decides where
// the file goes and logs the outcome.
#pragma once

#include <filesystem>
#include <string>

#include "core/progress.h"

namespace Varnex::Core {

class DirectDownloader {
public:
    virtual ~DirectDownloader() = default;

    // Writes the body fetched from url to filePath. Returns true when it failed.
    virtual bool Download(const std::string& url, const std::filesystem::path& filePath,
                          const Progress& progress) = 0;
    virtual void Prepare(const std::string& url) = 0;

    // Downloads url into the Downloads folder under fileName (UTF-8, like every text
    // inside the program) with the platform's downloader. Returns the file's path, or an
    // empty path on failure.
    static std::filesystem::path DownloadFile(const std::string& url, const std::string& fileName,
                                              const Progress& progress);
};

}  // namespace Varnex::Core
