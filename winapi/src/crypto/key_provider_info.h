// The key-provider property of a certificate (CERT_KEY_PROV_INFO_PROP_ID) in the layout
// Windows serializes CRYPT_KEY_PROV_INFO: seven DWORDs (offset of the container name,
// offset of the provider name, provider type, flags, count of provider parameters, their
// offset, dwKeySpec), then the names as UTF-16LE text with terminators; offsets count from
// the start, 0 for no name.
#pragma once

#include <optional>
#include <string>

#include "winapi/standin/base.h"

namespace Varnex::WinApi::KeyProviderInfo {

struct Info {
    std::string container;  // UTF-8
    std::string provider;   // UTF-8
    DWORD providerType = 0;
    DWORD flags = 0;
    DWORD keySpec = 0;
};

std::string Write(const Info& info);
// Nothing for bytes that do not hold the layout.
std::optional<Info> Parse(const std::string& bytes);

}  // namespace Varnex::WinApi::KeyProviderInfo
