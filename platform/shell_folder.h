// A folder shown to the user in Windows Explorer.
#pragma once

#include <string>

namespace Varnex::Platform {

// Opens `folder` in Explorer; false when the shell cannot.
bool ShowFolder(const std::wstring& folder);

}  // namespace Varnex::Platform
