#include "qdependent/vendor_headers.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "core/log.h"
#include "core/text.h"

namespace Varnex::QDependent {
namespace {

constexpr const char* Tag = "OnCSPDownloaded";

std::string AsciiUpper(const QByteArray& text) {
    std::string upper = text.toStdString();
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// A decimal integer at the start of the text, after white space and an optional sign.
// Anything that is no such number, or does not fit 32 bits, reads as 0 with a warning.
std::int32_t DistributionNumber(const QByteArray& value) {
    const std::string text = value.toStdString();
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || number < INT32_MIN || number > INT32_MAX) {
        Core::Log::Write(std::string(Tag) + ": DISTRIBUTION-NUMBER is no 32-bit number: " +
                             Core::Quoted(Core::LogSafe(text)) + ", taken as 0",
                         Core::Log::LogLevel::Warn);
        return 0;
    }
    return static_cast<std::int32_t>(number);
}

}  // namespace

void ReadVendorHeaders(const HeaderPairs& headers, Core::VendorDownloader::Result& result) {
    for (const auto& [name, value] : headers) {
        const std::string upperName = AsciiUpper(name);
        if (upperName == "DISTRIBUTION-NUMBER") {
            result.distributionNumber = DistributionNumber(value);
        } else if (upperName == "GOST") {
            result.gost = value.toStdString();
        } else if (upperName == "VERSION") {
            result.version = value.toStdString();
        }
    }
}

}  // namespace Varnex::QDependent
