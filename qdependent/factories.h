#pragma once

namespace Varnex::QDependent {

// Installs the platform's makers (Platform::InstallFactories) and the Windows vendor
// exchange, which derives from the Qt bridge and so is installed here.
void InstallFactories();

}  // namespace Varnex::QDependent
