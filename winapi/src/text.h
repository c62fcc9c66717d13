// Text conversions of the stand-in: Unicode kept as UTF-8 or UTF-32 (wchar_t), and the
// ANSI code page, which is Windows-1251 as on a Russian Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Varnex::WinApi::Text {

constexpr unsigned AnsiCodePage = 1251;

// A byte the code page leaves undefined becomes U+FFFD.
std::string AnsiToUtf8(std::string_view ansi);
// These return nothing when the input is not valid in its encoding.
// Characters the code page lacks become '?', as WideCharToMultiByte's default character.
std::string Utf8ToAnsi(std::string_view utf8, bool* usedDefaultChar = nullptr);
std::optional<std::wstring> Utf8ToWide(std::string_view utf8);
std::optional<std::string> WideToUtf8(std::wstring_view wide);

}  // namespace Varnex::WinApi::Text
