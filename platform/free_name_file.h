// A file written into a folder that holds the user's own files: never over one of them,
// under the first free name of a series.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace Varnex::Platform {

struct WrittenFile {
    std::filesystem::path path;  // the file written; empty on failure
    std::error_code failure;
    std::filesystem::path failedPath;  // the name that failed, when one did
};

// Writes `bytes` to a new file in `folder`, a folder Windows handed out, named name(1)
// (UTF-8), else name(2), and so on: a name that a file has already is passed over, never
// replaced. Gives up at the first failure of another kind, or after 100 names taken. A
// file that cannot be written whole is removed again.
WrittenFile WriteUnderFreeName(const std::filesystem::path& folder,
                               const std::function<std::string(int number)>& name,
                               std::string_view bytes);

}  // namespace Varnex::Platform
