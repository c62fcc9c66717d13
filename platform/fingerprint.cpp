#include "platform/fingerprint.h"

#include <cstdint>

#include "platform/scoped_handle.h"
#include "platform/wmi_session.h"
#include "platform/wmic_value.h"
#include "winapi/windows_api.h"

namespace Varnex::Platform {
namespace {

// Lower-case hexadecimal SHA-256 of the data, or empty.
std::string Sha256Hex(std::string_view data) {
    CryptProviderHandle provider;
    CryptHashHandle hash;
    BYTE digest[32];
    DWORD size = sizeof digest;
    if (!CryptAcquireContextW(provider.Receive(), nullptr, nullptr, PROV_RSA_AES,
                              CRYPT_VERIFYCONTEXT) ||
        !CryptCreateHash(provider.Get(), CALG_SHA_256, 0, 0, hash.Receive()) ||
        !CryptHashData(hash.Get(), reinterpret_cast<const BYTE*>(data.data()),
                       static_cast<DWORD>(data.size()), 0) ||
        !CryptGetHashParam(hash.Get(), HP_HASHVAL, digest, &size, 0)) {
        return {};
    }
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (DWORD i = 0; i < size; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

}  // namespace

const std::array<FingerprintQuery, 4>& FingerprintQueries() {
    static const std::array<FingerprintQuery, 4> queries{
        {{"csproduct get UUID", "UUID", "Win32_ComputerSystemProduct"},
         {"cpu get processorid", "ProcessorId", "Win32_Processor"},
         {"bios get serialnumber", "SerialNumber", "Win32_BIOS"},
         {"diskdrive get serialnumber", "SerialNumber", "Win32_DiskDrive"}}};
    return queries;
}

std::string MachineFingerprint() {
    std::string accumulator;
    accumulator.reserve(128);
    const WmiSession wmi;
    for (const FingerprintQuery& query : FingerprintQueries()) {
        const auto value = wmi.Value(query.wmiClass, query.header);
        accumulator += value ? *value : WmicValue(query.wmicArguments, query.header);
    }
    return FingerprintOf(accumulator);
}

std::string FingerprintOf(std::string_view accumulator) {
    if (accumulator.empty()) return "none";
    const std::string hex = Sha256Hex(accumulator.substr(0, accumulator.find('\0')));
    if (hex.size() < 16) return {};
    std::string fingerprint;
    for (std::size_t group = 0; group < 4; ++group) {
        std::uint32_t number = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            number |= static_cast<std::uint32_t>(static_cast<unsigned char>(hex[group * 4 + i]))
                      << (8 * i);
        }
        fingerprint += std::to_string(static_cast<std::int32_t>(number));
    }
    return fingerprint;
}

}  // namespace Varnex::Platform
