#include "platform/wmic_value.h"

#include "platform/run_and_capture.h"

namespace Varnex::Platform {
namespace {

constexpr const wchar_t* WmicPath = L"C:\\Windows\\System32\\wbem\\wmic.exe";

// White space of the C locale, whatever the process's locale is.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string WmicValue(const std::string& query, const std::string& header) {
    return ValueAfterHeader(RunAndCapture(WmicPath, query), header);
}

std::string ValueAfterHeader(std::string_view output, std::string_view header) {
    std::string value;
    std::string token;
    bool headerSeen = false;
    for (const char c : output) {
        if (!IsSpace(c)) {
            token += c;
            continue;
        }
        if (headerSeen) {
            value += token;
        } else {
            headerSeen = token == header;
        }
        token.clear();
    }
    if (headerSeen) value += token;
    return value;
}

std::string RunTogether(std::string_view row) {
    std::string tokens;
    for (const char c : row) {
        if (!IsSpace(c)) tokens += c;
    }
    return tokens;
}

}  // namespace Varnex::Platform
