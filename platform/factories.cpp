#include "platform/factories.h"

namespace Varnex::Platform {

void InstallFactories() {}

}  // namespace Varnex::Platform
