// What Windows tells of a file or folder, read from the host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "winapi/standin/base.h"

namespace Varnex::WinApi {

struct FileFacts {
    DWORD attributes;
    std::uint64_t size;  // 0 for a folder
    FILETIME created;    // the host's birth time, else the last write
    FILETIME accessed;
    FILETIME written;
};

// Follows symbolic links. Nothing, with a Windows error number, when the host cannot
// tell.
std::optional<FileFacts> FactsOf(const std::filesystem::path& path, DWORD& error);

}  // namespace Varnex::WinApi
