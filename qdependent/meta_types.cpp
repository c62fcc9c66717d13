#include "qdependent/meta_types.h"

namespace Varnex::QDependent::MetaTypes {

void Register() {}

}  // namespace Varnex::QDependent::MetaTypes
