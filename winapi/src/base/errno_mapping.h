// Host error numbers (errno) as the Windows error numbers the stand-in reports.
#pragma once

#include "winapi/standin/base.h"

namespace Varnex::WinApi {

DWORD ErrorFromErrno(int number);

}  // namespace Varnex::WinApi
