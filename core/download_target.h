// Where a downloaded file goes. File names come from the server's configuration, so a
// name is taken only when it is one plain file name inside the Downloads folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace Varnex::Core {

// The Downloads folder joined with the name (UTF-8). Refused, with the ERROR line
// where + ": failed: unsafe file name " + the quoted name and an empty path: an empty,
// "." or ".." name; one holding a separator, ":" (drives and streams), a character Windows
// forbids in names (< > " | ? *) or a control character; one ending in a period or a
// space (Windows would drop them); a device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, also
// with an extension).
std::filesystem::path DownloadTarget(const char* where, std::string_view utf8Name);

}  // namespace Varnex::Core
