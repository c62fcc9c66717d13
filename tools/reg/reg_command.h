// The command line of varnex-reg, read as reg.exe reads its own:
//   varnex-reg add    KEY [/v Name | /ve] [/t Type] [/s Separator] [/d Data] [/f]
//   varnex-reg query  KEY [/v Name | /ve] [/s]
//   varnex-reg delete KEY [/v Name | /ve | /va] [/f]
// KEY is HKLM or HKEY_LOCAL_MACHINE, HKCU or HKEY_CURRENT_USER, then "\" and a path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "winapi/src/registry/registry_store.h"

namespace Varnex::Tools::Reg {

enum class Operation { Add, Query, Delete };

struct Command {
    Operation operation = Operation::Query;
    WinApi::RegistryStore::Hive hive = WinApi::RegistryStore::Hive::CurrentUser;
    std::string hiveName;  // as reg.exe prints it: HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER
    std::vector<std::string> path;
    std::optional<std::string> valueName;  // /v Name, or empty for /ve
    bool allValues = false;                // /va
    bool recursive = false;                // query /s
    DWORD type = REG_SZ;                   // /t
    std::string data;                      // /d
    std::string separator = "\\0";         // add /s, for REG_MULTI_SZ data
    bool force = false;                    // /f
};

// Nothing, with reg.exe's message (after "ERROR: ") in `error`, when the line is wrong.
std::optional<Command> ParseCommand(const std::vector<std::string>& arguments, std::string& error);

}  // namespace Varnex::Tools::Reg
