// Stand-in for the Windows API: files and what is on the drive. Paths follow the
// stand-in's one path rule (C: is the simulated drive; other places are refused with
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

// Access, sharing and creation of CreateFileW. Share modes hold between the handles of
// every process of the machine: an open that asks for access another handle's share mode
// leaves out, or that leaves out access another handle holds, fails with
// ERROR_SHARING_VIOLATION (a handle without read or write access shares and denies
// nothing). Starting a program, and Windows Installer reading a package, are refused so
// too while a handle denies reading.
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD FILE_SHARE_DELETE = 0x00000004;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;

// INVALID_HANDLE_VALUE on failure. CREATE_ALWAYS and OPEN_ALWAYS on an existing file
// succeed with the last error ERROR_ALREADY_EXISTS.
HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Files and pipes. Reading a pipe whose writers have all gone fails with
// ERROR_BROKEN_PIPE; reading a file at its end reads 0 bytes.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);

constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x00000001;
constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x00000008;

// ERROR_SHARING_VIOLATION while a handle to the file does not share deleting; a folder is
// ERROR_ACCESS_DENIED.
BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
// Renames a file. An existing lpNewFileName is replaced only with MOVEFILE_REPLACE_EXISTING
// (else ERROR_ALREADY_EXISTS), and not while any handle has it open or when it is a folder
// (ERROR_ACCESS_DENIED). The file moved must share deleting with its open handles (else
// ERROR_SHARING_VIOLATION). Other flags than these two: ERROR_INVALID_PARAMETER.
BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
