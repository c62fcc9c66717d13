// Stand-in for the Windows API: process snapshots over the system's process table, and
// Sleep.
#pragma once

#include "winapi/standin/base.h"

constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;

struct PROCESSENTRY32 {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    ULONG_PTR th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    CHAR szExeFile[MAX_PATH];  // the program's file name, in the ANSI code page
};
using LPPROCESSENTRY32 = PROCESSENTRY32*;

// Only TH32CS_SNAPPROCESS; the snapshot is a kernel handle closed with CloseHandle.
HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
// ERROR_BAD_LENGTH when lppe->dwSize is not sizeof(PROCESSENTRY32); ERROR_NO_MORE_FILES
// past the last entry.
BOOL WINAPI Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
BOOL WINAPI Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);

void WINAPI Sleep(DWORD dwMilliseconds);
