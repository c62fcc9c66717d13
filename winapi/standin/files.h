// Stand-in for the Windows API: what is on the drive. Paths follow the stand-in's one
// path rule (C: is the simulated drive; other places are refused with
// ERROR_PATH_NOT_FOUND).
#pragma once

#include "winapi/standin/base.h"

constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;

// A folder is FILE_ATTRIBUTE_DIRECTORY; a file is FILE_ATTRIBUTE_ARCHIVE, and
// FILE_ATTRIBUTE_READONLY when its owner may not write it.
DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using PWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// The entries of a folder whose names match the last name of lpFileName ('*' any run of
// characters, '?' any one, letter case ignored); "." and ".." come first where they
// match, except at the drive's root. A last name without wildcards finds that one entry.
// No entry matching: ERROR_FILE_NOT_FOUND; no such folder: ERROR_PATH_NOT_FOUND.
HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
// After the last entry: ERROR_NO_MORE_FILES.
BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
BOOL WINAPI FindClose(HANDLE hFindFile);
