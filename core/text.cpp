#include "core/text.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace Varnex::Core {
namespace {

std::mutex decoderLock;
AnsiDecoder& Decoder() {
    static AnsiDecoder decoder;
    return decoder;
}

}  // namespace

void InstallAnsiDecoder(AnsiDecoder decoder) {
    std::lock_guard<std::mutex> guard(decoderLock);
    Decoder() = std::move(decoder);
}

std::string AnsiToUtf8(std::string_view ansi) {
    AnsiDecoder decoder;
    {
        std::lock_guard<std::mutex> guard(decoderLock);
        decoder = Decoder();
    }
    return decoder ? decoder(ansi) : std::string(ansi);
}

std::string PathText(const std::filesystem::path& path) {
    std::string text = path.u8string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::filesystem::path Utf8Path(std::string_view utf8) {
    return std::filesystem::u8path(utf8.begin(), utf8.end());
}

std::string Quoted(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 2);
    result += '"';
    result += text;
    result += '"';
    return result;
}

std::string LogSafe(std::string_view untrusted) {
    std::string safe;
    safe.reserve(untrusted.size());
    for (const char c : untrusted) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            safe += c;
            continue;
        }
        switch (c) {
            case '\n':
                safe += "\\n";
                break;
            case '\r':
                safe += "\\r";
                break;
            case '\t':
                safe += "\\t";
                break;
            case '\0':
                safe += "\\0";
                break;
            default: {
                static const char digits[] = "0123456789ABCDEF";
                safe += "\\x";
                safe += digits[byte >> 4];
                safe += digits[byte & 15];
            }
        }
    }
    return safe;
}

std::string WebAddress(std::string_view hostOrAddress) {
    const std::size_t end = hostOrAddress.find("://");
    const std::string_view scheme = hostOrAddress.substr(0, end);
    const bool hasScheme = end != std::string_view::npos && !scheme.empty() &&
                           std::all_of(scheme.begin(), scheme.end(), [](char c) {
                               return std::isalpha(static_cast<unsigned char>(c)) != 0;
                           });
    return (hasScheme ? "" : "https://") + std::string(hostOrAddress);
}

}  // namespace Varnex::Core
