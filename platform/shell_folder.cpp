#include "platform/shell_folder.h"

#include "winapi/windows_api.h"

namespace Varnex::Platform {

bool ShowFolder(const std::wstring& folder) {
    const HINSTANCE result =
        ShellExecuteW(nullptr, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace Varnex::Platform
