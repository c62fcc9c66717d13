#include "platform/system_info_collector.h"

#include "platform/fingerprint.h"
#include "platform/scoped_handle.h"
#include "platform/shell_folder.h"
#include "platform/text_conversion.h"
#include "winapi/windows_api.h"

namespace Varnex::Platform {
namespace {

// Whether the running Windows is at least major.minor, service pack 0.
bool WindowsAtLeast(DWORD major, DWORD minor) {
    OSVERSIONINFOEXW wanted{};
    wanted.dwOSVersionInfoSize = sizeof wanted;
    wanted.dwMajorVersion = major;
    wanted.dwMinorVersion = minor;
    wanted.wServicePackMajor = 0;
    ULONGLONG conditions = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_MINORVERSION, VER_GREATER_EQUAL);
    conditions = VerSetConditionMask(conditions, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return VerifyVersionInfoW(&wanted, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR,
                              conditions) != FALSE;
}

}  // namespace

std::string DayName(unsigned day) {
    static const char* const names[] = {"Sun", "Mon", "Tues", "Wed", "Thur", "Frid", "Sat"};
    return day < 7 ? names[day] : "";
}

std::string MonthName(unsigned month) {
    static const char* const names[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

Core::LocalTimeInfo SystemInfoCollector::LocalTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wMilliseconds,
            now.wSecond,
            now.wMinute,
            now.wHour,
            now.wDay,
            now.wMonth,
            now.wYear,
            DayName(now.wDayOfWeek),
            MonthName(now.wMonth)};
}

std::string SystemInfoCollector::NewGuid() {
    GUID guid{};
    if (FAILED(CoCreateGuid(&guid))) return {};
    wchar_t wide[40];
    if (StringFromGUID2(guid, wide, 40) == 0) return {};
    const std::string text = WideToUtf8(wide);
    const std::size_t open = text.find('{');
    if (open == std::string::npos) return text;
    const std::size_t close = text.find('}', open + 1);
    return text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

std::string SystemInfoCollector::Fingerprint() { return MachineFingerprint(); }

std::wstring SystemInfoCollector::AppDataPath() { return ShellFolder(CSIDL_APPDATA); }

std::string SystemInfoCollector::OsName() {
    if (WindowsAtLeast(10, 0)) return "Windows 10/11";
    if (WindowsAtLeast(6, 2)) return "Windows 8";
    if (WindowsAtLeast(6, 1)) return "Windows 7";
    return "Unavailable";
}

std::string SystemInfoCollector::UserName() {
    wchar_t name[UNLEN + 1] = {};
    DWORD size = UNLEN + 1;
    if (!GetUserNameW(name, &size)) return "Unavailable";
    return ForwardSlashes(WideToUtf8(name));
}

bool SystemInfoCollector::IsElevated() {
    KernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive())) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

bool SystemInfoCollector::RunElevated(const std::string& arguments) {
    // Meant for plain ASCII switches: each byte becomes one wide character.
    std::wstring parameters;
    for (const char byte : arguments)
        parameters += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0) return false;
    const std::wstring program = ForwardSlashes(std::wstring(path, length));
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"runas", program.c_str(), parameters.c_str(), nullptr, SW_SHOW);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace Varnex::Platform
