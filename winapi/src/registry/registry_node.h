// One key of a simulated hive with its values and subkeys. Names are looked up without
// regard to case and keep the case they were created with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/src/registry/registry_value.h"

namespace Varnex::WinApi {

// Tells a key from any other key that had or will have its path in the same hive: a key
// deleted and created again is another key. 0 stands for none yet; a hive's root keeps it.
using KeyIdentity = std::uint64_t;
// The last number is never a key's, so that the identity after the highest always exists.
constexpr KeyIdentity NoIdentityLeft = UINT64_MAX;

class RegistryNode {
public:
    explicit RegistryNode(std::string name = {});

    const std::string& Name() const { return name; }
    KeyIdentity Identity() const { return identity; }
    void SetIdentity(KeyIdentity given) { identity = given; }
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

    // Gives every key below this one that has no identity the next one, in enumeration
    // order, counting `next` on. False when they run out: no key gets NoIdentityLeft.
    bool IdentifySubKeys(KeyIdentity& next);
    // The highest identity below this key; 0 when none has one.
    KeyIdentity HighestSubKeyIdentity() const;

private:
    std::string name;
    KeyIdentity identity = 0;
    std::vector<RegistryValue> values;
    std::vector<RegistryNode> subKeys;
};

// A whole hive: its keys, and the identity its next new key gets. Identities are never
// given twice in a hive.
struct RegistryHive {
    RegistryNode root;
    KeyIdentity nextIdentity = 1;
};

}  // namespace Varnex::WinApi
