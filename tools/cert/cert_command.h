// The command line of varnex-cert:
//   varnex-cert add    HKLM|HKCU <store> <file.der|file.pem> [--key <key.pem>]
//   varnex-cert list   HKLM|HKCU <store>
//   varnex-cert delete HKLM|HKCU <store> <thumbprint>
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "winapi/src/registry/registry_store.h"

namespace Varnex::Tools::Cert {

enum class Operation { Add, List, Delete };

struct Command {
    Operation operation = Operation::List;
    WinApi::RegistryStore::Hive hive = WinApi::RegistryStore::Hive::CurrentUser;
    std::string store;
    std::string certificateFile;         // add
    std::optional<std::string> keyFile;  // add --key
    std::string thumbprint;              // delete, in upper-case hex
};

// Nothing, with the reason in `error`, when the line is wrong.
std::optional<Command> ParseCommand(const std::vector<std::string>& arguments, std::string& error);

}  // namespace Varnex::Tools::Cert
