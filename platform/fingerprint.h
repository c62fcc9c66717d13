// The machine fingerprint: a digest of the machine's hardware identifiers, as the WMI
// tool reports them.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Varnex::Platform {

// One identifier: the WMI tool's arguments, the column header of its answer, and the
// WMI class whose property (named as the header) holds it.
struct FingerprintQuery {
    const char* wmicArguments;
    const char* header;
    const char* wmiClass;
};

// The four identifiers, in the order they go into the fingerprint.
const std::array<FingerprintQuery, 4>& FingerprintQueries();

// The identifiers of the four queries run together, then FingerprintOf. Each is read
// in-process through WMI (WmiSession), byte for byte what the tool would print; where
// that fails, the tool is run for it (WmicValue).
std::string MachineFingerprint();

// "none" for an empty accumulator; otherwise the first 16 hexadecimal characters of the
// SHA-256 digest of its bytes (up to the first zero byte), read as four little-endian
// 32-bit numbers and written in decimal one after another. Empty if hashing fails.
std::string FingerprintOf(std::string_view accumulator);

}  // namespace Varnex::Platform
