#include "platform/shell_folder.h"

#include "winapi/windows_api.h"

namespace Varnex::Platform {

std::wstring ShellFolder(int kind) {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, kind, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    return path;
}

std::wstring DesktopFolder() { return ShellFolder(CSIDL_DESKTOPDIRECTORY); }

bool ShowFolder(const std::wstring& folder) {
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace Varnex::Platform
