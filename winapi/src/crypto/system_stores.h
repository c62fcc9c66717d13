// The system certificate stores of the simulated machine, kept in the registry as Windows
// keeps them: <hive>\SOFTWARE\Microsoft\SystemCertificates\<store>\Certificates\<SHA-1
// thumbprint in upper-case hex>, REG_BINARY "Blob" in the serialized form. Store names
// compare without regard to case, as registry names do.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "winapi/src/registry/registry_store.h"

namespace Varnex::WinApi::SystemStores {

struct Location {
    RegistryStore::Hive hive;
    std::string name;  // UTF-8
};

struct Entry {
    std::string thumbprint;  // as the key is named
    std::string blob;
};

// The entries in the registry's order; nothing when the store has no key. Throws
// std::system_error when the hive cannot be read.
std::optional<std::vector<Entry>> Read(const Location& store);

// Creates the store's key with its Certificates, CRLs and CTLs, as Windows does.
DWORD Create(const Location& store);
DWORD Write(const Location& store, const Entry& entry);
// ERROR_FILE_NOT_FOUND when the store has no such entry.
DWORD Remove(const Location& store, const std::string& thumbprint);

}  // namespace Varnex::WinApi::SystemStores
