#include "tools/cert/cert_command.h"

#include <cctype>

namespace Varnex::Tools::Cert {
namespace {

using WinApi::RegistryStore::Hive;

std::optional<Hive> HiveFromName(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "HKLM" || name == "HKEY_LOCAL_MACHINE") return Hive::LocalMachine;
    if (name == "HKCU" || name == "HKEY_CURRENT_USER") return Hive::CurrentUser;
    return std::nullopt;
}

// Upper-case hex digits; separators that certificate viewers show (spaces, colons) are
// left out. Nothing when anything else remains or the length is not a SHA-1's.
std::optional<std::string> Thumbprint(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        if (c == ' ' || c == ':') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (digits.size() != 40) return std::nullopt;
    return digits;
}

}  // namespace

std::optional<Command> ParseCommand(const std::vector<std::string>& arguments, std::string& error) {
    Command command;
    const std::size_t count = arguments.size();
    if (count < 3) {
        error = "expected an operation, HKLM or HKCU and a store name";
        return std::nullopt;
    }
    const std::string& operation = arguments[0];
    const auto hive = HiveFromName(arguments[1]);
    if (!hive) {
        error = "unknown location \"" + arguments[1] + "\": expected HKLM or HKCU";
        return std::nullopt;
    }
    command.hive = *hive;
    command.store = arguments[2];
    if (command.store.empty()) {
        error = "the store name is empty";
        return std::nullopt;
    }
    if (operation == "list" && count == 3) {
        command.operation = Operation::List;
    } else if (operation == "add" && (count == 4 || (count == 6 && arguments[4] == "--key"))) {
        command.operation = Operation::Add;
        command.certificateFile = arguments[3];
        if (count == 6) command.keyFile = arguments[5];
    } else if (operation == "delete" && count == 4) {
        command.operation = Operation::Delete;
        const auto thumbprint = Thumbprint(arguments[3]);
        if (!thumbprint) {
            error = "\"" + arguments[3] + "\" is not a SHA-1 thumbprint (40 hex digits)";
            return std::nullopt;
        }
        command.thumbprint = *thumbprint;
    } else {
        error = "wrong arguments for \"" + operation + "\"";
        return std::nullopt;
    }
    return command;
}

}  // namespace Varnex::Tools::Cert
