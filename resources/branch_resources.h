#pragma once

namespace Varnex::Resources {

// Registers the wizard's typeface, icons and loader (":/branch/..."), which a static library
// would otherwise leave out of the program. Call it once before loading the fonts.
void InitBranchResources();

}  // namespace Varnex::Resources
