// Text between the forms the platform layer meets: wide strings (paths, Windows "W"
// calls), UTF-8 (everything narrow inside the program), the ANSI code page (Windows "A"
// calls) and the OEM code page (what console programs write). Invalid input is replaced
// rather than refused, except by StrictUtf8ToWide.
#pragma once

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Varnex::Platform {

std::string WideToUtf8(std::wstring_view wide);
std::wstring Utf8ToWide(std::string_view utf8);
// Nothing when `utf8` is not UTF-8, for text that must arrive intact or not at all.
std::optional<std::wstring> StrictUtf8ToWide(std::string_view utf8);
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);
// The OEM code page: what console programs write to a pipe.
std::string WideToOem(std::wstring_view wide);

std::filesystem::path PathFromWide(const std::wstring& wide);
std::wstring WideFromPath(const std::filesystem::path& path);

// Windows paths as the program passes them on and logs them: "\\" becomes "/".
template <class Text>
Text ForwardSlashes(Text text) {
    std::replace(text.begin(), text.end(), typename Text::value_type('\\'),
                 typename Text::value_type('/'));
    return text;
}

}  // namespace Varnex::Platform
