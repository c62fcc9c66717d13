// The machine fingerprint: a digest of the machine's hardware identifiers, as the WMI
// tool reports them.
#pragma once

#include <string>
#include <string_view>

namespace Varnex::Platform {

// The identifiers of four WMI queries run together, then FingerprintOf.
std::string MachineFingerprint();

// "none" for an empty accumulator; otherwise the first 16 hexadecimal characters of the
// SHA-256 digest of its bytes (up to the first zero byte), read as four little-endian
// 32-bit numbers and written in decimal one after another. Empty if hashing fails.
std::string FingerprintOf(std::string_view accumulator);

}  // namespace Varnex::Platform
