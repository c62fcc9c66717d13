// Stand-in for the Windows API: top-level windows. The simulated machine has no desktop, so
// there are none.
#pragma once

#include "winapi/standin/base.h"
#include "winapi/standin/process.h"  // the SW_ show commands

// Finds no window: NULL.
HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);

// No window handle is valid: FALSE, with ERROR_INVALID_WINDOW_HANDLE.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL WINAPI SetForegroundWindow(HWND hWnd);
