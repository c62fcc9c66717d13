#include "core/file_system.h"

namespace Varnex::Core {

void EnsureDirectory(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directory(path, error);
    if (error) throw std::filesystem::filesystem_error("create_directory", path, error);
}

}  // namespace Varnex::Core
