#include "tools/reg/reg_tool.h"

#include <functional>
#include <istream>
#include <optional>
#include <ostream>

#include "tools/reg/reg_data.h"
#include "winapi/src/registry/registry_name.h"
#include "winapi/windows_api.h"

namespace Varnex::Tools::Reg {
namespace {

using WinApi::RegistryNode;
using WinApi::RegistryValue;
namespace RegistryStore = WinApi::RegistryStore;

constexpr const char* NotFound =
    "The system was unable to find the specified registry key or value.";
constexpr const char* Done = "The operation completed successfully.";

// Why a command failed, or nothing when it succeeded.
using Failure = std::optional<std::string>;

// A failure of the store itself, in Windows' words: reg.exe prints FormatMessage's text
// with the closing period that the category's message leaves out.
std::string StoreFailure(DWORD error) { return WinApi::SystemError(error).message() + "."; }

class Tool {
public:
    Tool(const Command& command, std::istream& in, std::ostream& out)
        : command(command), in(in), out(out) {}

    Failure Execute() {
        RegistryStore::Snapshot snapshot;
        if (const DWORD error = RegistryStore::Read(command.hive, snapshot)) {
            return StoreFailure(error);
        }
        switch (command.operation) {
            case Operation::Add:
                return Add(*snapshot.root);
            case Operation::Query:
                return Query(*snapshot.root);
            case Operation::Delete:
                return Delete(*snapshot.root);
        }
        return std::nullopt;
    }

private:
    // reg.exe names the default value "(Default)".
    static std::string DisplayName(const std::string& valueName) {
        return valueName.empty() ? "(Default)" : valueName;
    }

    static std::string ValueLine(const RegistryValue& value) {
        return "    " + DisplayName(value.name) + "    " + TypeName(value.type) + "    " +
               DataAsText(value) + "\n";
    }

    std::string KeyName(const std::vector<std::string>& path) const {
        return path.empty() ? command.hiveName
                            : command.hiveName + "\\" + WinApi::RegistryName::JoinPath(path);
    }

    bool Confirmed(const std::string& question) {
        if (command.force) return true;
        out << question << " (Yes/No)? " << std::flush;
        std::string answer;
        std::getline(in, answer);
        if (!answer.empty() && (answer[0] == 'y' || answer[0] == 'Y')) return true;
        out << "The operation was canceled by the user.\n";
        return false;
    }

    // Makes the change and reports its success.
    Failure Modify(const std::function<DWORD(RegistryNode& root)>& change) {
        const DWORD error = RegistryStore::Modify(command.hive, change);
        if (error == ERROR_FILE_NOT_FOUND) return NotFound;
        if (error != ERROR_SUCCESS) return StoreFailure(error);
        out << Done << "\n";
        return std::nullopt;
    }

    Failure Add(const RegistryNode& root) {
        if (!command.valueName) {
            return Modify([&](RegistryNode& changed) {
                bool created = false;
                changed.FindOrCreate(command.path, created);
                return ERROR_SUCCESS;
            });
        }
        const auto data = DataFromText(command.type, command.data, command.separator);
        if (!data) return "Invalid data for " + TypeName(command.type) + ".";
        const RegistryNode* key = root.Find(command.path);
        if (key && key->FindValue(*command.valueName) &&
            !Confirmed("Value " + DisplayName(*command.valueName) + " exists, overwrite")) {
            return std::nullopt;
        }
        return Modify([&](RegistryNode& changed) {
            bool created = false;
            changed.FindOrCreate(command.path, created)
                .SetValue({*command.valueName, command.type, *data});
            return ERROR_SUCCESS;
        });
    }

    Failure Query(const RegistryNode& root) {
        const RegistryNode* key = root.Find(command.path);
        if (!key) return NotFound;
        std::vector<std::string> path = StoredPath(root);
        out << "\n";
        if (command.valueName) {
            const std::size_t matches = QueryValue(*key, path);
            if (command.recursive) out << "End of search: " << matches << " match(es) found.\n";
            if (matches == 0) return NotFound;
        } else if (command.recursive) {
            QueryTree(*key, path);
        } else {
            PrintValues(*key, path);
            for (const RegistryNode& subKey : key->SubKeys()) {
                path.push_back(subKey.Name());
                out << KeyName(path) << "\n";
                path.pop_back();
            }
        }
        return std::nullopt;
    }

    // The command's path with the names as the registry keeps them.
    std::vector<std::string> StoredPath(const RegistryNode& root) const {
        std::vector<std::string> path;
        std::vector<std::string> given;
        for (const std::string& component : command.path) {
            given.push_back(component);
            path.push_back(root.Find(given)->Name());
        }
        return path;
    }

    void PrintValues(const RegistryNode& key, const std::vector<std::string>& path) {
        if (key.Values().empty()) return;
        out << KeyName(path) << "\n";
        for (const RegistryValue& value : key.Values()) out << ValueLine(value);
        out << "\n";
    }

    std::size_t QueryValue(const RegistryNode& key, std::vector<std::string>& path) {
        std::size_t matches = 0;
        if (const RegistryValue* value = key.FindValue(*command.valueName)) {
            out << KeyName(path) << "\n" << ValueLine(*value) << "\n";
            ++matches;
        } else if (command.valueName->empty() && !command.recursive) {
            out << KeyName(path) << "\n    (Default)    REG_SZ    (value not set)\n\n";
            ++matches;
        }
        if (!command.recursive) return matches;
        for (const RegistryNode& subKey : key.SubKeys()) {
            path.push_back(subKey.Name());
            matches += QueryValue(subKey, path);
            path.pop_back();
        }
        return matches;
    }

    void QueryTree(const RegistryNode& key, std::vector<std::string>& path) {
        if (key.Values().empty()) out << KeyName(path) << "\n";
        PrintValues(key, path);
        for (const RegistryNode& subKey : key.SubKeys()) {
            path.push_back(subKey.Name());
            QueryTree(subKey, path);
            path.pop_back();
        }
    }

    Failure Delete(const RegistryNode& root) {
        const RegistryNode* key = root.Find(command.path);
        if (!key) return NotFound;
        if (command.allValues) {
            if (!Confirmed("Delete all values under the registry key " + KeyName(command.path))) {
                return std::nullopt;
            }
            return Modify([&](RegistryNode& changed) {
                RegistryNode* found = changed.Find(command.path);
                if (!found) return ERROR_FILE_NOT_FOUND;
                while (!found->Values().empty()) found->RemoveValue(found->Values().front().name);
                return ERROR_SUCCESS;
            });
        }
        if (command.valueName) {
            if (!key->FindValue(*command.valueName)) return NotFound;
            if (!Confirmed("Delete the registry value " + DisplayName(*command.valueName))) {
                return std::nullopt;
            }
            return Modify([&](RegistryNode& changed) {
                RegistryNode* found = changed.Find(command.path);
                return found && found->RemoveValue(*command.valueName) ? ERROR_SUCCESS
                                                                       : ERROR_FILE_NOT_FOUND;
            });
        }
        if (command.path.empty()) return "Invalid key name.";
        if (!Confirmed("Permanently delete the registry key " + KeyName(command.path))) {
            return std::nullopt;
        }
        std::vector<std::string> parentPath = command.path;
        const std::string name = parentPath.back();
        parentPath.pop_back();
        return Modify([&](RegistryNode& changed) {
            RegistryNode* parent = changed.Find(parentPath);
            return parent && parent->RemoveSubKey(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
    }

    const Command& command;
    std::istream& in;
    std::ostream& out;
};

}  // namespace

int Run(const Command& command, std::istream& in, std::ostream& out, std::ostream& err) {
    const Failure failure = Tool(command, in, out).Execute();
    if (!failure) return 0;
    out << std::flush;
    err << "ERROR: " << *failure << "\n";
    return 1;
}

}  // namespace Varnex::Tools::Reg
