#pragma once

#include <filesystem>

namespace Varnex::Core {

// Creates one directory; an existing one is fine. Throws a filesystem_error naming
// "create_directory" and the path when it cannot be created. (Not "CreateDirectory":
// Windows' headers define a macro of that name.)
void EnsureDirectory(const std::filesystem::path& path);

}  // namespace Varnex::Core
