// The user's folders as the shell names them, and a folder shown to the user in Explorer.
#pragma once

#include <string>

namespace Varnex::Platform {

// The current user's folder of this CSIDL kind; empty when the shell names none.
std::wstring ShellFolder(int kind);
// The current user's desktop folder; empty when there is none.
std::wstring DesktopFolder();

// Opens `folder` in Explorer; false when the shell cannot.
bool ShowFolder(const std::wstring& folder);

}  // namespace Varnex::Platform
