#include "core/version.h"

#include <limits>
#include <optional>
#include <string>

#include "core/log.h"

namespace Varnex::Core {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// std::stoi's reading of a piece, with the texts of its two failures; without
// exceptions, so that a malformed version costs no more than a good one.
std::optional<std::int32_t> ParseInt(std::string_view piece, const char*& failure) {
    std::size_t at = 0;
    while (at < piece.size() && IsBlank(piece[at])) ++at;
    bool negative = false;
    if (at < piece.size() && (piece[at] == '+' || piece[at] == '-')) negative = piece[at++] == '-';
    if (at == piece.size() || !IsDigit(piece[at])) {
        failure = "invalid stoi argument";
        return std::nullopt;
    }
    // The magnitude may reach 2^31 for a negative value; digits beyond that only overflow.
    const std::int64_t limit =
        std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
    std::int64_t magnitude = 0;
    bool outOfRange = false;
    for (; at < piece.size() && IsDigit(piece[at]); ++at) {
        magnitude = magnitude * 10 + (piece[at] - '0');
        if (magnitude > limit) {
            outOfRange = true;
            magnitude = limit;
        }
    }
    if (outOfRange) {
        failure = "stoi argument out of range";
        return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

VersionNumbers ToNumbers(std::string_view text, char separator) {
    VersionNumbers numbers;
    numbers.reserve(8);
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find(separator, begin);
        const char* failure = nullptr;
        if (const auto number = ParseInt(text.substr(begin, end - begin), failure)) {
            numbers.push_back(*number);
        } else {
            Log::Write(std::string("Varnex::Core::ToNumbers: ") + failure, Log::LogLevel::Warn);
        }
        if (end == std::string_view::npos) break;
        begin = end + 1;
    }
    return numbers;
}

bool VersionAtLeast(const VersionNumbers& installed, const VersionNumbers& required) {
    for (std::size_t k = 0; k < required.size(); ++k) {
        if (k == installed.size()) return false;
        if (installed[k] != required[k]) return installed[k] > required[k];
    }
    return true;
}

}  // namespace Varnex::Core
