#include "core/download_target.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/app_context.h"
#include "core/log.h"
#include "core/text.h"

namespace Varnex::Core {
namespace {

bool IsForbiddenCharacter(char c) {
    return static_cast<unsigned char>(c) < 0x20 ||
           std::string_view("/\\:<>\"|?*").find(c) != std::string_view::npos;
}

bool EqualIgnoringAsciiCase(std::string_view left, std::string_view right) {
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// Windows opens a device for these names, whatever follows the first period.
bool IsDeviceName(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
        if (EqualIgnoringAsciiCase(stem, device)) return true;
    }
    // COM and LPT with a digit, or with a superscript one, two or three.
    static constexpr std::string_view digits[] = {"0", "1", "2", "3", "4", "5", "6",
                                                  "7", "8", "9", "¹", "²", "³"};
    for (const char* port : {"COM", "LPT"}) {
        if (stem.size() < 4 || !EqualIgnoringAsciiCase(stem.substr(0, 3), port)) continue;
        const std::string_view number = stem.substr(3);
        if (std::find(std::begin(digits), std::end(digits), number) != std::end(digits)) {
            return true;
        }
    }
    return false;
}

bool IsPlainFileName(std::string_view name) {
    // "." and ".." end in a period too.
    return !name.empty() && std::none_of(name.begin(), name.end(), IsForbiddenCharacter) &&
           name.back() != '.' && name.back() != ' ' && !IsDeviceName(name);
}

}  // namespace

std::filesystem::path DownloadTarget(const char* where, std::string_view utf8Name) {
    if (!IsPlainFileName(utf8Name)) {
        Log::WriteFailed(where, ("unsafe file name " + Quoted(LogSafe(utf8Name))).c_str());
        return {};
    }
    return AppContext::Instance().downloadsFolder / Utf8Path(utf8Name);
}

}  // namespace Varnex::Core
