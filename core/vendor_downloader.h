// The crypto provider's distribution is handed out by its vendor in answer to a
// registration request. The package layer sees only this interface; the exchange itself
// (QDependent::CryptoProDownloader) belongs to the Qt bridge, so nothing here needs Qt.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/progress.h"

namespace Varnex::Core {

class VendorDownloader {
public:
    struct Request {
        std::string httpMethod;  // carried along; the exchange always posts
        std::string httpUrl;     // the vendor's download service, UTF-8
        std::string productName;
        std::filesystem::path destination;
        Progress progress;
    };

    struct Result {
        std::int32_t code = 1;  // 0 success, 1 failure
        std::int32_t distributionNumber = 0;
        std::string gost;  // the reference digest the distribution is verified against
        std::string version;
    };

    virtual ~VendorDownloader() = default;

    virtual Result Download(const Request& request) = 0;
};

}  // namespace Varnex::Core
