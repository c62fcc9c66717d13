// Stand-in for the Windows API: process snapshots over the system's process table, and
// Sleep.
#pragma once

#include "winapi/standin/base.h"

constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;
constexpr DWORD TH32CS_SNAPTHREAD = 0x00000004;
constexpr DWORD TH32CS_INHERIT = 0x80000000;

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

// Every process of the host at the moment of the call, as a kernel handle closed with
// CloseHandle. Only processes (TH32CS_SNAPPROCESS, with or without TH32CS_INHERIT): other
// snapshots, or none asked for, fail with ERROR_CALL_NOT_IMPLEMENTED, as Wine answers a
// call that asks for nothing.
HANDLE WINAPI CreateToolhelp32Snapshot(DWORD dwFlags, DWORD th32ProcessID);
// ERROR_INSUFFICIENT_BUFFER when lppe->dwSize is less than sizeof(PROCESSENTRY32) (the
// documentation names no error; Wine's); ERROR_NO_MORE_FILES past the last entry.
// Process32First starts over.
BOOL WINAPI Process32First(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);
BOOL WINAPI Process32Next(HANDLE hSnapshot, LPPROCESSENTRY32 lppe);

void WINAPI Sleep(DWORD dwMilliseconds);
