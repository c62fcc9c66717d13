#include "platform/text_conversion.h"

#include <climits>

#include "winapi/windows_api.h"

namespace Varnex::Platform {
namespace {

int Length(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

// Nothing when the call fails, as it does for bytes that are not in the code page under
// MB_ERR_INVALID_CHARS.
std::optional<std::wstring> Decode(UINT codePage, std::string_view bytes, DWORD flags = 0) {
    if (bytes.empty()) return std::wstring();
    const int size =
        MultiByteToWideChar(codePage, flags, bytes.data(), Length(bytes.size()), nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, flags, bytes.data(), Length(bytes.size()), wide.data(), size);
    return wide;
}

std::string Encode(UINT codePage, std::wstring_view wide) {
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(codePage, 0, wide.data(), Length(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    if (size <= 0) return {};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), Length(wide.size()), bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

}  // namespace

std::string WideToUtf8(std::wstring_view wide) { return Encode(CP_UTF8, wide); }

std::wstring Utf8ToWide(std::string_view utf8) { return Decode(CP_UTF8, utf8).value_or(L""); }

std::optional<std::wstring> StrictUtf8ToWide(std::string_view utf8) {
    return Decode(CP_UTF8, utf8, MB_ERR_INVALID_CHARS);
}

std::string AnsiToUtf8(std::string_view ansi) {
    return WideToUtf8(Decode(CP_ACP, ansi).value_or(L""));
}

std::string Utf8ToAnsi(std::string_view utf8) { return Encode(CP_ACP, Utf8ToWide(utf8)); }

std::string WideToOem(std::wstring_view wide) { return Encode(CP_OEMCP, wide); }

std::filesystem::path PathFromWide(const std::wstring& wide) {
    return std::filesystem::u8path(WideToUtf8(wide));
}

std::wstring WideFromPath(const std::filesystem::path& path) { return Utf8ToWide(path.u8string()); }

}  // namespace Varnex::Platform
