// The simulated registry: HKLM and HKCU kept as human-readable text files in the
// machine's registry folder. Names are UTF-8, case-insensitive and case-preserving.
#pragma once

#include <optional>
#include <string>

namespace Varnex::WinApi::RegistryStore {

enum class Hive { LocalMachine, CurrentUser };

// A string value (REG_SZ or REG_EXPAND_SZ) as UTF-8, or nothing when absent.
std::optional<std::string> ReadString(Hive hive, const std::string& keyPath,
                                      const std::string& valueName);

}  // namespace Varnex::WinApi::RegistryStore
