// How a stand-in function that returns BOOL or int fails: it sets the calling thread's
// last error (see errors.cpp) and returns zero, which is FALSE.
#pragma once

#include "winapi/standin/base.h"

namespace Varnex::WinApi {

inline BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// CryptoAPI's errors are HRESULTs; the last error keeps their bits.
inline BOOL Fail(HRESULT error) { return Fail(static_cast<DWORD>(error)); }

}  // namespace Varnex::WinApi
