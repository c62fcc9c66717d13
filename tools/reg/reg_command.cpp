#include "tools/reg/reg_command.h"

#include "tools/reg/reg_data.h"
#include "winapi/src/registry/registry_name.h"

namespace Varnex::Tools::Reg {
namespace {

namespace RegistryName = WinApi::RegistryName;
using WinApi::RegistryStore::Hive;

std::string Usage(Operation operation) {
    const char* name = operation == Operation::Add     ? "ADD"
                       : operation == Operation::Query ? "QUERY"
                                                       : "DELETE";
    return std::string("\nType \"REG ") + name + " /?\" for usage.";
}

bool ParseKey(const std::string& key, Command& command) {
    const std::size_t slash = key.find('\\');
    const std::string root = key.substr(0, slash);
    if (RegistryName::Equal(root, "HKLM") || RegistryName::Equal(root, "HKEY_LOCAL_MACHINE")) {
        command.hive = Hive::LocalMachine;
        command.hiveName = "HKEY_LOCAL_MACHINE";
    } else if (RegistryName::Equal(root, "HKCU") ||
               RegistryName::Equal(root, "HKEY_CURRENT_USER")) {
        command.hive = Hive::CurrentUser;
        command.hiveName = "HKEY_CURRENT_USER";
    } else {
        return false;
    }
    auto path = RegistryName::SplitPath(slash == std::string::npos ? "" : key.substr(slash + 1));
    if (!path) return false;
    command.path = std::move(*path);
    return true;
}

// Reads the options after the key; false on anything reg.exe would call invalid syntax.
bool ParseOptions(const std::vector<std::string>& options, Command& command, std::string& error) {
    const Operation operation = command.operation;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const std::string& option = options[i];
        const auto is = [&](const char* name) {
            return (option[0] == '/' || option[0] == '-') &&
                   RegistryName::Equal(option.substr(1), name);
        };
        const auto argument = [&]() -> const std::string* {
            return i + 1 < options.size() ? &options[++i] : nullptr;
        };
        const std::string* value = nullptr;
        if (option.empty()) {
            return false;
        } else if (is("v") && (value = argument())) {
            if (command.valueName) return false;
            command.valueName = *value;
        } else if (is("ve")) {
            if (command.valueName) return false;
            command.valueName = std::string();
        } else if (is("va") && operation == Operation::Delete) {
            command.allValues = true;
        } else if (is("f") && operation != Operation::Query) {
            command.force = true;
        } else if (is("s") && operation == Operation::Query) {
            command.recursive = true;
        } else if (is("s") && operation == Operation::Add && (value = argument())) {
            command.separator = *value;
        } else if (is("d") && operation == Operation::Add && (value = argument())) {
            command.data = *value;
        } else if (is("t") && operation == Operation::Add && (value = argument())) {
            const auto type = TypeFromName(*value);
            if (!type) {
                error = "Invalid type " + *value + "." + Usage(operation);
                return false;
            }
            command.type = *type;
        } else if (!is("reg:64")) {  // the simulated machine has only the 64-bit view
            return false;
        }
    }
    return !(command.allValues && command.valueName);
}

}  // namespace

std::optional<Command> ParseCommand(const std::vector<std::string>& arguments, std::string& error) {
    Command command;
    const std::string verb = arguments.empty() ? std::string() : arguments[0];
    if (RegistryName::Equal(verb, "add")) {
        command.operation = Operation::Add;
    } else if (RegistryName::Equal(verb, "query")) {
        command.operation = Operation::Query;
    } else if (RegistryName::Equal(verb, "delete")) {
        command.operation = Operation::Delete;
    } else {
        error = "Invalid syntax.\nType \"REG /?\" for usage.";
        return std::nullopt;
    }
    if (arguments.size() < 2 || !ParseKey(arguments[1], command)) {
        error = "Invalid key name." + Usage(command.operation);
        return std::nullopt;
    }
    const std::vector<std::string> options(arguments.begin() + 2, arguments.end());
    if (!ParseOptions(options, command, error)) {
        if (error.empty()) error = "Invalid syntax." + Usage(command.operation);
        return std::nullopt;
    }
    return command;
}

}  // namespace Varnex::Tools::Reg
