// ShellExecuteW: opening a program starts it; there is no elevation prompt to raise.
#include <cwctype>
#include <string>

#include "winapi/src/base/guarded.h"
#include "winapi/windows_api.h"

using Varnex::WinApi::GuardedCall;

namespace {

bool SameVerb(const wchar_t* verb, const wchar_t* known) {
    for (; *verb && *known; ++verb, ++known) {
        if (static_cast<wchar_t>(std::towlower(*verb)) != *known) return false;
    }
    return *verb == *known;
}

HINSTANCE Result(INT_PTR value) { return reinterpret_cast<HINSTANCE>(value); }

INT_PTR ShellError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return SE_ERR_FNF;
        case ERROR_PATH_NOT_FOUND:
            return SE_ERR_PNF;
        case ERROR_ACCESS_DENIED:
            return SE_ERR_ACCESSDENIED;
        case ERROR_NOT_ENOUGH_MEMORY:
            return SE_ERR_OOM;
        default:
            return SE_ERR_NOASSOC;  // not a program, and nothing else opens it
    }
}

}  // namespace

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd) {
    return GuardedCall(Result(SE_ERR_OOM), ERROR_NOT_ENOUGH_MEMORY, [&] {
        if (!lpFile || !*lpFile) return Result(SE_ERR_FNF);
        if (lpOperation && !SameVerb(lpOperation, L"open") && !SameVerb(lpOperation, L"runas")) {
            return Result(SE_ERR_NOASSOC);
        }
        std::wstring commandLine = L"\"" + std::wstring(lpFile) + L"\"";
        if (lpParameters && *lpParameters) commandLine += L" " + std::wstring(lpParameters);

        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = static_cast<WORD>(nShowCmd);
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(lpFile, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            lpDirectory, &startup, &process)) {
            return Result(ShellError(GetLastError()));
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return Result(42);
    });
}
