#pragma once

namespace Varnex::Branch {

// Installs every maker of the program: the lower layers' (QDependent::InstallFactories)
// and the wizard's main window, which start-up creates.
void InstallFactories();

}  // namespace Varnex::Branch
