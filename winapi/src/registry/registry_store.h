// The simulated registry: HKLM and HKCU kept as human-readable text files in the
// machine's registry folder (format: registry_format.h). Names are UTF-8,
// case-insensitive and case-preserving.
//
// Several processes may use one machine at once: a change runs under an exclusive lock
// on the hive's lock file and replaces the hive file atomically; a read takes a shared
// lock and parses the file again only when it changed since this process last saw it.
//
// Every key read from a hive has its identity (KeyIdentity): keys that the file gives none
// get theirs as they are read, and new keys as they are saved. HKLM always has the keys
// Windows keeps there (SOFTWARE, SYSTEM, ...).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "winapi/src/registry/registry_node.h"

namespace Varnex::WinApi::RegistryStore {

enum class Hive { LocalMachine, CurrentUser };

struct Snapshot {
    std::shared_ptr<const RegistryNode> root;
    std::uint64_t lastWrite = 0;  // when the hive last changed, as a FILETIME
};

// ERROR_SUCCESS, or ERROR_CANTREAD when the hive file cannot be read or is malformed
// (the reason goes to stderr) or the machine folder cannot be set up;
// ERROR_NOT_ENOUGH_MEMORY when memory runs out. A hive without a file is empty.
DWORD Read(Hive hive, Snapshot& snapshot);

// Applies `change` to the current hive and saves the result when it returns
// ERROR_SUCCESS; otherwise returns its error and leaves the hive as it was.
// ERROR_CANTREAD / ERROR_CANTWRITE when the hive file cannot be read or replaced,
// ERROR_CANTWRITE when the machine folder cannot be set up. On success `saved`, when
// given, is the hive as saved, new keys with their identities.
DWORD Modify(Hive hive, const std::function<DWORD(RegistryNode& root)>& change,
             Snapshot* saved = nullptr);

// A string value (REG_SZ or REG_EXPAND_SZ) as UTF-8, or nothing when absent.
std::optional<std::string> ReadString(Hive hive, const std::string& keyPath,
                                      const std::string& valueName);

}  // namespace Varnex::WinApi::RegistryStore
