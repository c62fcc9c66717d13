#include "crypto/store_kind.h"

namespace Varnex::Crypto {

const char* StoreKindName(StoreKind kind) {
    switch (kind) {
        case StoreKind::UserPersonal:
            return "UserPersonal";
        case StoreKind::UserRoot:
            return "UserRoot";
        case StoreKind::MachinePersonal:
            return "MachinePersonal";
        case StoreKind::MachineRoot:
            return "MachineRoot";
    }
    return "UnknownStore";
}

}  // namespace Varnex::Crypto
