// Which certificate store an operation means.
#pragma once

#include <cstdint>

namespace Varnex::Crypto {

// Any other value names no store.
enum class StoreKind : std::int32_t {
    UserPersonal = 0,
    UserRoot = 1,
    MachinePersonal = 2,
    MachineRoot = 3,
};

// The kind's name for log lines; "UnknownStore" for a value outside the table.
const char* StoreKindName(StoreKind kind);

}  // namespace Varnex::Crypto
