// Host error numbers (errno) as the Windows error numbers the stand-in reports.
#pragma once

#include <filesystem>

#include "winapi/standin/base.h"

namespace Varnex::WinApi {

DWORD ErrorFromErrno(int number);

// The error for a path the host could not reach: Windows tells a missing file
// (ERROR_FILE_NOT_FOUND) from a missing folder on the way (ERROR_PATH_NOT_FOUND).
DWORD ErrorForPath(int number, const std::filesystem::path& path);

}  // namespace Varnex::WinApi
