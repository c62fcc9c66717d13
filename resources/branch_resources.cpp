#include "resources/branch_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function of the global namespace, so it is called from there.
static void InitBranchResourceData() { Q_INIT_RESOURCE(branch); }

namespace Varnex::Resources {

void InitBranchResources() { InitBranchResourceData(); }

}  // namespace Varnex::Resources
