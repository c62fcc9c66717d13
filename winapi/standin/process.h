// Stand-in for the Windows API: processes, pipes and waiting.
#pragma once

#include "winapi/standin/base.h"

using DWORD_PTR = std::uintptr_t;
using PSIZE_T = SIZE_T*;

struct STARTUPINFOA {
    DWORD cb;
    LPSTR lpReserved;
    LPSTR lpDesktop;
    LPSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

// Attributes for a new process, kept in memory the caller provides, of the size
// InitializeProcThreadAttributeList asks for. The layout is the stand-in's own.
struct PROC_THREAD_ATTRIBUTE_LIST;
using PPROC_THREAD_ATTRIBUTE_LIST = PROC_THREAD_ATTRIBUTE_LIST*;
using LPPROC_THREAD_ATTRIBUTE_LIST = PROC_THREAD_ATTRIBUTE_LIST*;

// CreateProcessW takes one when dwCreationFlags has EXTENDED_STARTUPINFO_PRESENT.
struct STARTUPINFOEXW {
    STARTUPINFOW StartupInfo;
    LPPROC_THREAD_ATTRIBUTE_LIST lpAttributeList;
};
using LPSTARTUPINFOEXW = STARTUPINFOEXW*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;

constexpr DWORD CREATE_UNICODE_ENVIRONMENT = 0x00000400;
constexpr DWORD EXTENDED_STARTUPINFO_PRESENT = 0x00080000;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

constexpr DWORD HANDLE_FLAG_INHERIT = 0x00000001;

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 0x00000103;

// Pipes: both ends are inheritable when the attributes say so. The size is only a hint.
BOOL WINAPI CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES attributes,
                       DWORD nSize);
BOOL WINAPI SetHandleInformation(HANDLE handle, DWORD dwMask, DWORD dwFlags);
BOOL WINAPI PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize,
                          LPDWORD lpBytesRead, LPDWORD lpTotalBytesAvail,
                          LPDWORD lpBytesLeftThisMessage);

// Attribute lists. The one attribute known is PROC_THREAD_ATTRIBUTE_HANDLE_LIST: the
// handles the new process inherits, none other. They must be inheritable, and
// CreateProcessW must be asked to inherit handles; else it fails with
// ERROR_INVALID_PARAMETER. The list keeps lpValue itself, which must stay valid until
// the list is deleted. Reserved parameters must be zero (ERROR_INVALID_PARAMETER).
constexpr DWORD_PTR PROC_THREAD_ATTRIBUTE_HANDLE_LIST = 0x00020002;

// Too small a list (or none) fails with ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL WINAPI InitializeProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST lpAttributeList,
                                              DWORD dwAttributeCount, DWORD dwFlags,
                                              PSIZE_T lpSize);
// An unknown attribute: ERROR_NOT_SUPPORTED; a handle list whose size is not a multiple
// of a handle's: ERROR_BAD_LENGTH; more attributes than the list was made for:
// ERROR_GEN_FAILURE; an attribute given twice: ERROR_OBJECT_NAME_EXISTS.
BOOL WINAPI UpdateProcThreadAttribute(LPPROC_THREAD_ATTRIBUTE_LIST lpAttributeList, DWORD dwFlags,
                                      DWORD_PTR Attribute, PVOID lpValue, SIZE_T cbSize,
                                      PVOID lpPreviousValue, PSIZE_T lpReturnSize);
void WINAPI DeleteProcThreadAttributeList(LPPROC_THREAD_ATTRIBUTE_LIST lpAttributeList);

// Programs are files of the simulated machine, found by the stand-in's one path rule
// ("C:\\..." on its drive; of the host only the drive's folder and the running program's
// own folder; elsewhere ERROR_PATH_NOT_FOUND). A script runs through its "#!"
// interpreter, an ELF file directly; the run bit is not needed. A missing program is
// ERROR_PATH_NOT_FOUND when lpApplicationName names it in a missing folder, and
// ERROR_FILE_NOT_FOUND when it comes from the command line.
BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                           LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                           DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                           LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation);
BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine,
                           LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                           DWORD dwCreationFlags, LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                           LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation);

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);

// Ends the process at once with uExitCode (it runs no exit handlers); only that process,
// not the ones it started. It returns before the process has gone: WaitForSingleObject
// tells when it has. Fails with ERROR_ACCESS_DENIED once the process has ended. Given the
// calling process's pseudo handle, it ends the caller and does not return.
BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);

// A process by its id. The one right known is PROCESS_QUERY_LIMITED_INFORMATION; asking
// for others fails with ERROR_CALL_NOT_IMPLEMENTED. An id that is no process (0, a
// thread's, one whose process has gone) fails with ERROR_INVALID_PARAMETER. A process this
// one started is found for as long as a handle to it is open, also after it has ended,
// and the handle is one more to it; any other process while the host still lists it,
// ended ones its parent has not yet collected included.
constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x00001000;
HANDLE WINAPI OpenProcess(DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwProcessId);

// Creation and exit times since 1601 (UTC), kernel and user times as durations, all in
// 100-nanosecond steps. The creation time comes from the process's start in clock ticks
// after boot (/proc/<pid>/stat) and the host's boot time, so that the times of any two
// processes compare as their starts do. The exit time is zero until the process has
// ended, and stays zero for a process this one did not start, whose end the stand-in
// cannot see; so do the kernel and user times of such a process once the host no longer
// lists it. Works on the handles of CreateProcess and OpenProcess and on the pseudo
// handle of the calling process; a missing argument fails with ERROR_NOACCESS.
BOOL WINAPI GetProcessTimes(HANDLE hProcess, LPFILETIME lpCreationTime, LPFILETIME lpExitTime,
                            LPFILETIME lpKernelTime, LPFILETIME lpUserTime);

// The pseudo handle of the calling process; closing it does nothing.
HANDLE WINAPI GetCurrentProcess();
DWORD WINAPI GetCurrentProcessId();

// Ends the calling process (running its exit handlers, as the C runtime's exit does)
// with a code of 32 bits: a parent that started it through the stand-in reads the code
// from the exit-code channel (see winapi/README.md); the host exit status is the code when
// it fits in 8 bits, else 255.
[[noreturn]] void WINAPI ExitProcess(UINT uExitCode);
