#include "core/download_target.h"

#include <string>

#include "core/app_context.h"
#include "core/log.h"
#include "core/text.h"

namespace Varnex::Core {
namespace {

bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// A zero byte would end the log line's text early; it is shown as "\0" instead.
std::string Printable(std::string_view name) {
    std::string text;
    for (const char c : name) {
        if (c == '\0') {
            text += "\\0";
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

std::filesystem::path DownloadTarget(const char* where, std::string_view utf8Name) {
    if (!IsPlainFileName(utf8Name)) {
        Log::WriteFailed(where, ("unsafe file name " + Quoted(Printable(utf8Name))).c_str());
        return {};
    }
    return AppContext::Instance().downloadsFolder / Utf8Path(utf8Name);
}

}  // namespace Varnex::Core
