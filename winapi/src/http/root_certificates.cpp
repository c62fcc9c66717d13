#include "winapi/src/http/root_certificates.h"

#include <cstdint>
#include <cstring>

#include "winapi/windows_api.h"

namespace Varnex::WinApi::RootCertificates {
namespace {

constexpr std::uint32_t CertificateElement = 32;  // CERT_CERT_PROP_ID

const struct {
    HKEY hive;
    const char* path;
} Stores[] = {
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\SystemCertificates\\ROOT\\Certificates"},
    {HKEY_CURRENT_USER, "Software\\Microsoft\\SystemCertificates\\Root\\Certificates"},
};

std::uint32_t LittleEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void ReadStore(HKEY hive, const char* path, std::vector<std::string>& certificates) {
    HKEY store = nullptr;
    if (RegOpenKeyExA(hive, path, 0, KEY_READ, &store) != ERROR_SUCCESS) return;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        if (RegEnumKeyExA(store, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        DWORD size = 0;
        if (RegGetValueA(store, name, "Blob", RRF_RT_REG_BINARY, nullptr, nullptr, &size) !=
            ERROR_SUCCESS) {
            continue;
        }
        std::string blob(size, '\0');
        if (RegGetValueA(store, name, "Blob", RRF_RT_REG_BINARY, nullptr, blob.data(), &size) !=
            ERROR_SUCCESS) {
            continue;
        }
        blob.resize(size);
        if (std::string certificate = FromSerialized(blob); !certificate.empty()) {
            certificates.push_back(std::move(certificate));
        }
    }
    RegCloseKey(store);
}

}  // namespace

std::string FromSerialized(const std::string& blob) {
    // Elements one after another: identifier, encoding type, length, then the bytes.
    for (std::size_t at = 0; at + 12 <= blob.size();) {
        const std::uint32_t id = LittleEndian32(blob, at);
        const std::uint32_t length = LittleEndian32(blob, at + 8);
        if (length > blob.size() - at - 12) break;
        if (id == CertificateElement) return blob.substr(at + 12, length);
        at += 12 + length;
    }
    return {};
}

std::vector<std::string> Read() {
    std::vector<std::string> certificates;
    for (const auto& store : Stores) ReadStore(store.hive, store.path, certificates);
    return certificates;
}

}  // namespace Varnex::WinApi::RootCertificates
