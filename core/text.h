// Text helpers of the Core. The Core itself knows no code pages: the platform installs
// the conversion from the system's ANSI code page.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Varnex::Core {

using AnsiDecoder = std::function<std::string(std::string_view ansi)>;

// Installed once at start-up; until then ANSI text is taken as UTF-8.
void InstallAnsiDecoder(AnsiDecoder decoder);
std::string AnsiToUtf8(std::string_view ansi);

// A file-system path as it appears in log lines: UTF-8 with forward slashes.
std::string PathText(const std::filesystem::path& path);

// A path from UTF-8 text.
std::filesystem::path Utf8Path(std::string_view utf8);

// Text enclosed in double-quote characters.
std::string Quoted(std::string_view text);

// Outside text (addresses, names from config.json, certificate texts, header values, file
// names) made fit for one log line: control characters become \n, \r, \t, \0 or \xHH,
// so that such text can neither cut a line short nor forge another. Everything else,
// backslashes and UTF-8 included, is kept as it is.
std::string LogSafe(std::string_view untrusted);

// An address as a browser is handed it: a host name alone, as some settings hold one,
// gets "https://"; an address with a scheme stays as it is.
std::string WebAddress(std::string_view hostOrAddress);

}  // namespace Varnex::Core
