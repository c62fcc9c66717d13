// Text conversions of the stand-in, the one place that knows its encodings: Unicode kept
// as UTF-8 or UTF-32 (wchar_t), and the ANSI code page, which is Windows-1251 as on a
// Russian Windows. MultiByteToWideChar, WideCharToMultiByte and every ANSI function
// convert through here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Varnex::WinApi::Text {

constexpr unsigned AnsiCodePage = 1251;

// What an invalid sequence does: fails the whole conversion, or becomes U+FFFD.
enum class Invalid { Fail, Replace };

// Every byte of the code page stands for a character (0x98 for U+0098), so no byte is
// invalid.
std::wstring AnsiToWide(std::string_view ansi);

// Whether a character the code page lacks may first become a close one from Windows'
// best-fit table ("é" -> "e"), as WideCharToMultiByte does without WC_NO_BEST_FIT_CHARS.
enum class BestFit { Use, Skip };
// The rest become `defaultChar`; only that sets *usedDefaultChar.
std::string WideToAnsi(std::wstring_view wide, char defaultChar = '?',
                       BestFit bestFit = BestFit::Use, bool* usedDefaultChar = nullptr);
// Every byte that starts no valid sequence is one invalid sequence.
std::optional<std::wstring> Utf8ToWide(std::string_view utf8, Invalid invalid = Invalid::Fail);
// Surrogates and values beyond U+10FFFF are invalid.
std::optional<std::string> WideToUtf8(std::wstring_view wide, Invalid invalid = Invalid::Fail);

// ANSI and UTF-8 through Unicode as MultiByteToWideChar and WideCharToMultiByte without
// flags do: an invalid UTF-8 sequence becomes '?', a lacking character its best fit.
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8, bool* usedDefaultChar = nullptr);

}  // namespace Varnex::WinApi::Text
