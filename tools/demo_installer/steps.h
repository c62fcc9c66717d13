// Carrying out the steps of a manifest through the Windows API.
#pragma once

#include <string>

#include "tools/demo_installer/manifest.h"

namespace Varnex::DemoInstaller {

// Carries out one step; false, with `error` saying which call failed, when Windows refuses.
bool Carry(const Step& step, std::string& error);

}  // namespace Varnex::DemoInstaller
