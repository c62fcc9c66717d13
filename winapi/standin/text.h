// Stand-in for the Windows API: text conversion between code pages.
#pragma once

#include "winapi/standin/base.h"

using LPCCH = const char*;
using LPCWCH = const wchar_t*;

// Code pages. The ANSI code page is Windows-1251 and the OEM code page 866, as on a
// Russian Windows; to the OEM code page only WideCharToMultiByte converts, with no best
// fit (a character 866 lacks becomes the default character).
constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar);
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar);
