// One key of a simulated hive with its values and subkeys. Names are looked up without
// regard to case and keep the case they were created with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "winapi/src/registry/registry_value.h"

namespace Varnex::WinApi {

class RegistryNode {
public:
    explicit RegistryNode(std::string name = {});

    const std::string& Name() const { return name; }
    // In enumeration order (RegistryName::Compare).
    const std::vector<RegistryNode>& SubKeys() const { return subKeys; }
    // In the order they were first set.
    const std::vector<RegistryValue>& Values() const { return values; }

    // Nothing when a key on the path is missing.
    const RegistryNode* Find(const std::vector<std::string>& path) const;
    RegistryNode* Find(const std::vector<std::string>& path);
    // Creates what is missing; `created` tells whether the last key is new.
    RegistryNode& FindOrCreate(const std::vector<std::string>& path, bool& created);
    // False when there is no such subkey.
    bool RemoveSubKey(std::string_view subKeyName);

    const RegistryValue* FindValue(std::string_view valueName) const;
    // Replaces a value of the same name in place, keeping that name's case.
    void SetValue(RegistryValue value);
    bool RemoveValue(std::string_view valueName);
    // Removes every value and subkey.
    void Clear();

private:
    std::string name;
    std::vector<RegistryValue> values;
    std::vector<RegistryNode> subKeys;
};

}  // namespace Varnex::WinApi
