// Programs that the build copies next to a test program, found by their file names.
#pragma once

#include <string>

#include "winapi/windows_api.h"

namespace Varnex::TestSupport {

// The full path of a program in this program's folder.
inline std::wstring ProgramBeside(const std::wstring& fileName) {
    wchar_t self[1024];
    const DWORD length = GetModuleFileNameW(nullptr, self, 1024);
    const std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + fileName;
}

}  // namespace Varnex::TestSupport
