// Top-level windows: the simulated machine has no desktop, so none exists.
#include "winapi/windows_api.h"

HWND WINAPI FindWindowW(LPCWSTR, LPCWSTR) { return nullptr; }

BOOL WINAPI ShowWindow(HWND, int) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

BOOL WINAPI SetForegroundWindow(HWND) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}
