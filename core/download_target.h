// Where a downloaded file goes. File names come from the server's configuration, so a
// name is taken only when it is one plain element inside the Downloads folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace Varnex::Core {

// The Downloads folder joined with the name. An empty, "." or ".." name, or one holding
// "/", "\\", ":" or a zero byte (which covers every absolute or rooted form on either
// system), is refused: the ERROR line where + ": failed: unsafe file name " + the quoted
// name, and an empty path.
std::filesystem::path DownloadTarget(const char* where, std::string_view utf8Name);

}  // namespace Varnex::Core
