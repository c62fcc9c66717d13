// ShellExecuteW and ShellExecuteA: opening a program starts it; there is no elevation
// prompt to raise. The machine has no desktop, so opening a folder in Explorer is only
// recorded, in explorer.log of the machine's folder.
#include <cwctype>
#include <fstream>
#include <optional>
#include <string>

#include "winapi/src/base/guarded.h"
#include "winapi/src/machine/machine.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

using Varnex::WinApi::GuardedCall;
namespace Text = Varnex::WinApi::Text;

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

// A folder "shown in Explorer": its path as given, one a line.
HINSTANCE ShowFolder(const std::wstring& folder) {
    const auto utf8 = Text::WideToUtf8(folder);
    std::ofstream log(Varnex::WinApi::Machine::Root() / "explorer.log",
                      std::ios::binary | std::ios::app);
    if (!utf8 || !(log << *utf8 << "\n")) return Result(SE_ERR_OOM);
    return Result(42);
}

// Opens a program, or a folder: the file may come in quotes, as registered open commands
// give it.
HINSTANCE Open(const wchar_t* operation, std::wstring file, const wchar_t* parameters,
               const wchar_t* directory, INT showCommand) {
    if (file.size() >= 2 && file.front() == L'"' && file.back() == L'"') {
        file = file.substr(1, file.size() - 2);
    }
    const bool explore = operation && SameVerb(operation, L"explore");
    if (operation && !explore && !SameVerb(operation, L"open") && !SameVerb(operation, L"runas")) {
        return Result(SE_ERR_NOASSOC);
    }
    // The shell looks for the file first: one it cannot find is not found, whether its
    // folder is missing or not (as Wine shows).
    const DWORD attributes =
        file.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Result(SE_ERR_FNF);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return explore || !operation || SameVerb(operation, L"open") ? ShowFolder(file)
                                                                     : Result(SE_ERR_NOASSOC);
    }
    if (explore) return Result(SE_ERR_NOASSOC);
    std::wstring commandLine = L"\"" + file + L"\"";
    if (parameters && *parameters) commandLine += L" " + std::wstring(parameters);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(showCommand);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        directory, &startup, &process)) {
        return Result(ShellError(GetLastError()));
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return Result(42);
}

// ANSI text as wide text; nothing stays nothing.
std::optional<std::wstring> Wide(const char* ansi) {
    if (!ansi) return std::nullopt;
    return Text::AnsiToWide(ansi);
}

const wchar_t* Pointer(const std::optional<std::wstring>& text) {
    return text ? text->c_str() : nullptr;
}

}  // namespace

HINSTANCE WINAPI ShellExecuteW(HWND, LPCWSTR lpOperation, LPCWSTR lpFile, LPCWSTR lpParameters,
                               LPCWSTR lpDirectory, INT nShowCmd) {
    return GuardedCall(Result(SE_ERR_OOM), ERROR_NOT_ENOUGH_MEMORY, [&] {
        return Open(lpOperation, lpFile ? lpFile : L"", lpParameters, lpDirectory, nShowCmd);
    });
}

HINSTANCE WINAPI ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                               LPCSTR lpDirectory, INT nShowCmd) {
    return GuardedCall(Result(SE_ERR_OOM), ERROR_NOT_ENOUGH_MEMORY, [&] {
        const auto operation = Wide(lpOperation);
        const auto parameters = Wide(lpParameters);
        const auto directory = Wide(lpDirectory);
        return Open(Pointer(operation), Wide(lpFile).value_or(std::wstring()), Pointer(parameters),
                    Pointer(directory), nShowCmd);
    });
}
