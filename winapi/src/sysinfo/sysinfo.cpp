// Facts about the machine, the user and the running program.
#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "winapi/src/base/fail.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/machine/machine.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The clock is read once, so the milliseconds below belong to the same second as the fields
    // broken down here.
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0: tm_year 125 and tm_mon 0 become 2025 and month
    // 1. The weekday needs no shift, as both structures count from Sunday as 0.
    lpSystemTime->wYear = static_cast<WORD>(local.tm_year + 1900);
    lpSystemTime->wMonth = static_cast<WORD>(local.tm_mon + 1);
    lpSystemTime->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    lpSystemTime->wDay = static_cast<WORD>(local.tm_mday);
    lpSystemTime->wHour = static_cast<WORD>(local.tm_hour);
    lpSystemTime->wMinute = static_cast<WORD>(local.tm_min);
    lpSystemTime->wSecond = static_cast<WORD>(std::min(local.tm_sec, 59));  // no leap second
    // Cut, not rounded, so it stays below 1000: 999999999 ns gives 999.
    lpSystemTime->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime) {
    if (!lpFileTime || !lpSystemTime) return Fail(ERROR_INVALID_PARAMETER);
    // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32.
    // High 1 and low 0 give 4294967296 ticks of 100 ns.
    const ULONGLONG ticks =
        (static_cast<ULONGLONG>(lpFileTime->dwHighDateTime) << 32) | lpFileTime->dwLowDateTime;
    // The top bit would make the count negative as a signed number. The largest count let through
    // falls in the year 30828, which still fits a WORD.
    if (ticks >= 0x8000000000000000ULL) return Fail(ERROR_INVALID_PARAMETER);
    constexpr long long SecondsFrom1601To1970 = 11644473600LL;
    // Both sides are signed before the subtraction, so a time before 1970 comes out negative
    // instead of wrapping: 0 ticks give -11644473600, the start of 1601.
    const std::time_t seconds = static_cast<std::time_t>(ticks / 10000000ULL) -
                                static_cast<std::time_t>(SecondsFrom1601To1970);
    std::tm utc{};
    if (!::gmtime_r(&seconds, &utc)) return Fail(ERROR_INVALID_PARAMETER);
    lpSystemTime->wYear = static_cast<WORD>(utc.tm_year + 1900);
    lpSystemTime->wMonth = static_cast<WORD>(utc.tm_mon + 1);
    lpSystemTime->wDayOfWeek = static_cast<WORD>(utc.tm_wday);
    lpSystemTime->wDay = static_cast<WORD>(utc.tm_mday);
    lpSystemTime->wHour = static_cast<WORD>(utc.tm_hour);
    lpSystemTime->wMinute = static_cast<WORD>(utc.tm_min);
    lpSystemTime->wSecond = static_cast<WORD>(utc.tm_sec);
    // Taken from the ticks and not from `seconds`, which has lost the fraction. 12345678 ticks
    // leave 2345678 within the second, so 234 ms.
    lpSystemTime->wMilliseconds = static_cast<WORD>(ticks % 10000000ULL / 10000);
    return TRUE;
}

HRESULT WINAPI CoCreateGuid(GUID* pguid) {
    if (!pguid) return E_INVALIDARG;
    BYTE bytes[16];
    // A short read counts as failure too, and *pguid is still untouched then.
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return E_FAIL;
    std::memcpy(&pguid->Data1, bytes, 4);
    std::memcpy(&pguid->Data2, bytes + 4, 2);
    std::memcpy(&pguid->Data3, bytes + 6, 2);
    std::memcpy(pguid->Data4, bytes + 8, 8);
    // The two masks overwrite six of the random bits and leave 122: a Data3 of 0xABCD becomes
    // 0x4BCD, a first Data4 byte of 0xFF becomes 0xBF.
    pguid->Data3 = static_cast<WORD>((pguid->Data3 & 0x0FFF) | 0x4000);    // version 4
    pguid->Data4[0] = static_cast<BYTE>((pguid->Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
    return S_OK;
}

// The text is 38 characters: 32 digits, 4 hyphens and 2 braces. With its zero it needs cchMax of
// at least 39, which is also the result; a smaller buffer gets 0 and is not written to.
int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    char text[40];
    const int length =
        std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                      static_cast<unsigned>(rguid.Data1), rguid.Data2, rguid.Data3, rguid.Data4[0],
                      rguid.Data4[1], rguid.Data4[2], rguid.Data4[3], rguid.Data4[4],
                      rguid.Data4[5], rguid.Data4[6], rguid.Data4[7]);
    if (!lpsz || cchMax < length + 1) return 0;
    for (int i = 0; i <= length; ++i) lpsz[i] = static_cast<wchar_t>(text[i]);
    return length + 1;
}

HRESULT WINAPI SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR pszPath) {
    return GuardedCall(E_FAIL, ERROR_PATH_NOT_FOUND, [&] {
        if (!pszPath) return E_INVALIDARG;
        std::optional<std::filesystem::path> folder;
        // The flag is masked off so that a folder asked for with it meets the same case as
        // without.
        switch (csidl & ~CSIDL_FLAG_CREATE) {
            case CSIDL_APPDATA:
                folder = Machine::RoamingAppData();
                break;
            case CSIDL_DESKTOPDIRECTORY:
                folder = Machine::Desktop();
                break;
            default:
                return E_INVALIDARG;
        }
        const auto path = folder ? Text::Utf8ToWide(folder->u8string()) : std::nullopt;
        // The caller passes no size, so the buffer is taken to hold MAX_PATH characters. With its
        // zero, a path may thus have at most MAX_PATH - 1.
        if (!path || path->size() >= MAX_PATH) return E_FAIL;
        std::wcscpy(pszPath, path->c_str());
        return S_OK;
    });
}

BOOL WINAPI GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer) {
    return GuardedCall(FALSE, ERROR_NO_SUCH_USER, [&] {
        if (!pcbBuffer) return Fail(ERROR_INVALID_PARAMETER);
        const auto utf8 = Machine::UserName();
        const auto name = utf8 ? Text::Utf8ToWide(*utf8) : std::nullopt;
        if (!name) return Fail(ERROR_NO_SUCH_USER);
        // Counted in characters with the zero, whatever the parameter's name suggests: "anna"
        // needs 5. Both a refused and a successful call store this number, so a caller can ask
        // first with no buffer.
        const DWORD needed = static_cast<DWORD>(name->size() + 1);
        if (!lpBuffer || *pcbBuffer < needed) {
            *pcbBuffer = needed;
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        std::wcscpy(lpBuffer, name->c_str());
        *pcbBuffer = needed;
        return TRUE;
    });
}

DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
    return GuardedCall(DWORD{0}, ERROR_MOD_NOT_FOUND, [&]() -> DWORD {
        // Only the running program itself, named by a null handle, is known here.
        if (hModule) return Fail(ERROR_MOD_NOT_FOUND);
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        const auto path = error ? std::nullopt : Text::Utf8ToWide(self.u8string());
        if (!path) return Fail(ERROR_MOD_NOT_FOUND);
        if (!lpFilename || nSize == 0) return Fail(ERROR_INSUFFICIENT_BUFFER);
        // A path that does not fit is cut to the buffer, terminator included.
        const DWORD length = static_cast<DWORD>(path->size());
        // nSize is at least 1 here, so the subtraction cannot wrap.
        const DWORD copied = std::min(length, nSize - 1);
        std::wmemcpy(lpFilename, path->data(), copied);
        lpFilename[copied] = L'\0';
        if (copied < length) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            // Returning the full size marks a cut path: with nSize 5, a path of 10 characters is
            // cut to 4 and gives 5, while one of 4 fits and gives 4.
            return nSize;
        }
        return length;
    });
}
