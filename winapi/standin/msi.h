// Stand-in for the Windows API: Windows Installer over the simulated machine's declared
// package format (winapi/README.md: "Windows Installer packages").
#pragma once

#include "winapi/standin/base.h"

enum INSTALLUILEVEL {
    INSTALLUILEVEL_NOCHANGE = 0,
    INSTALLUILEVEL_DEFAULT = 1,
    INSTALLUILEVEL_NONE = 2,
    INSTALLUILEVEL_BASIC = 3,
    INSTALLUILEVEL_REDUCED = 4,
    INSTALLUILEVEL_FULL = 5,
    // Flags that may join a level.
    INSTALLUILEVEL_HIDECANCEL = 0x20,
    INSTALLUILEVEL_PROGRESSONLY = 0x40,
    INSTALLUILEVEL_ENDDIALOG = 0x80,
    INSTALLUILEVEL_SOURCERESONLY = 0x100,
    INSTALLUILEVEL_UACONLY = 0x200,
};

// Windows Installer's results.
constexpr DWORD ERROR_INSTALL_USEREXIT = 1602;
constexpr DWORD ERROR_INSTALL_FAILURE = 1603;
constexpr DWORD ERROR_INSTALL_PACKAGE_OPEN_FAILED = 1619;
constexpr DWORD ERROR_INSTALL_PACKAGE_INVALID = 1620;
constexpr DWORD ERROR_PRODUCT_VERSION = 1638;
constexpr DWORD ERROR_SUCCESS_REBOOT_REQUIRED = 3010;

// The level of the calling process before the call (INSTALLUILEVEL_DEFAULT at first), or
// INSTALLUILEVEL_NOCHANGE, changing nothing, for a level that is none. With phWnd the
// window becomes the owner of the dialogs and *phWnd receives the previous owner.
INSTALLUILEVEL WINAPI MsiSetInternalUI(INSTALLUILEVEL dwUILevel, HWND* phWnd);
// Installs what the package declares and returns the result it declares;
// ERROR_INSTALL_PACKAGE_OPEN_FAILED for a file that cannot be read,
// ERROR_INSTALL_PACKAGE_INVALID for one that is no package, ERROR_INSTALL_FAILURE when
// what it declares cannot be put on the machine. Each call is recorded in the machine's
// msi.log (winapi/README.md).
UINT WINAPI MsiInstallProductW(LPCWSTR szPackagePath, LPCWSTR szCommandLine);
