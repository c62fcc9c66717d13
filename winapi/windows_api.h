// The one door to the Windows API for the platform layer. On Windows it is the real
// SDK; elsewhere it is the project's stand-in, which keeps a simulated machine.
#pragma once

#include <system_error>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h must come first.
#include <lmcons.h>
#include <msi.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <wbemidl.h>
#include <wincrypt.h>
#include <winhttp.h>
#include <winscard.h>
// wintrust.h and softpub.h after windows.h.
#include <softpub.h>
#include <wintrust.h>
#else
#include "winapi/standin/base.h"
#include "winapi/standin/com.h"
#include "winapi/standin/crypto.h"
#include "winapi/standin/files.h"
#include "winapi/standin/http.h"
#include "winapi/standin/msi.h"
#include "winapi/standin/process.h"
#include "winapi/standin/registry.h"
#include "winapi/standin/smartcard.h"
#include "winapi/standin/sync.h"
#include "winapi/standin/sysinfo.h"
#include "winapi/standin/text.h"
#include "winapi/standin/toolhelp.h"
#include "winapi/standin/window.h"
#include "winapi/standin/wintrust.h"
#endif

namespace Varnex::WinApi {

// The category of Windows error numbers (GetLastError, LSTATUS). Its name() is "system"
// in both builds, which is how the log recognises system errors.
#ifdef _WIN32
inline const std::error_category& SystemCategory() noexcept { return std::system_category(); }
#else
const std::error_category& SystemCategory() noexcept;
#endif

inline std::error_code SystemError(long number) noexcept {
    return {static_cast<int>(number), SystemCategory()};
}

// The calling thread's last error (GetLastError) as a system error code.
inline std::error_code LastSystemError() noexcept {
    return SystemError(static_cast<long>(GetLastError()));
}

}  // namespace Varnex::WinApi
