/*
 * Implements the tree of keys that makes up a hive. Subkeys are held by value in a vector sorted
 * by RegistryName::Compare, which lets lookups search by halves and makes the vector's order the
 * enumeration order; values stay in the order they were set and are searched one by one. New nodes
 * start with identity 0 and get a number only when IdentifySubKeys walks the tree.
 */
#include "winapi/src/registry/registry_node.h"

#include <algorithm>
#include <utility>

#include "winapi/src/registry/registry_name.h"

namespace Varnex::WinApi {
namespace {

// Where a subkey of that name is, or would go, in the sorted list.
template <class Nodes>
auto SubKeyPosition(Nodes& nodes, std::string_view name) {
    // Correct only while the list is sorted by the same comparison, so new subkeys must go in at
    // this position. With "A" and "C" present, "b" yields the position of "C".
    return std::lower_bound(nodes.begin(), nodes.end(), name,
                            [](const RegistryNode& node, std::string_view wanted) {
                                return RegistryName::Compare(node.Name(), wanted) < 0;
                            });
}

template <class Nodes>
auto FindSubKey(Nodes& nodes, std::string_view name) {
    const auto position = SubKeyPosition(nodes, name);
    const bool found = position != nodes.end() && RegistryName::Equal(position->Name(), name);
    return found ? position : nodes.end();
}

template <class Values>
auto FindValueIn(Values& values, std::string_view name) {
    return std::find_if(values.begin(), values.end(), [&](const RegistryValue& value) {
        return RegistryName::Equal(value.name, name);
    });
}

}  // namespace

RegistryNode::RegistryNode(std::string name) : name(std::move(name)) {}

const RegistryNode* RegistryNode::Find(const std::vector<std::string>& path) const {
    const RegistryNode* node = this;
    for (const std::string& component : path) {
        const auto found = FindSubKey(node->subKeys, component);
        if (found == node->subKeys.end()) return nullptr;
        node = &*found;
    }
    return node;
}

RegistryNode* RegistryNode::Find(const std::vector<std::string>& path) {
    // The object itself is not const here, so the constness added to share the other overload's
    // walk may be cast away again.
    return const_cast<RegistryNode*>(std::as_const(*this).Find(path));
}

RegistryNode& RegistryNode::FindOrCreate(const std::vector<std::string>& path, bool& created) {
    created = false;
    RegistryNode* node = this;
    for (const std::string& component : path) {
        auto position = SubKeyPosition(node->subKeys, component);
        // Once one component is new, its node has no subkeys, so all later ones are new too and
        // the flag ends up describing the last key. An empty path returns this node with the flag
        // false.
        created =
            position == node->subKeys.end() || !RegistryName::Equal(position->Name(), component);
        // Inserting may move the sibling nodes, so pointers and references into this list from
        // before no longer hold.
        if (created) position = node->subKeys.insert(position, RegistryNode(component));
        node = &*position;
    }
    return *node;
}

bool RegistryNode::RemoveSubKey(std::string_view subKeyName) {
    const auto found = FindSubKey(subKeys, subKeyName);
    if (found == subKeys.end()) return false;
    subKeys.erase(found);
    return true;
}

const RegistryValue* RegistryNode::FindValue(std::string_view valueName) const {
    const auto found = FindValueIn(values, valueName);
    return found == values.end() ? nullptr : &*found;
}

void RegistryNode::SetValue(RegistryValue value) {
    const auto found = FindValueIn(values, value.name);
    if (found == values.end()) {
        values.push_back(std::move(value));
        return;
    }
    // The name is left alone, which keeps its first spelling and its place in the order.
    found->type = value.type;
    found->data = std::move(value.data);
}

bool RegistryNode::RemoveValue(std::string_view valueName) {
    const auto found = FindValueIn(values, valueName);
    if (found == values.end()) return false;
    values.erase(found);
    return true;
}

void RegistryNode::Clear() {
    // The key's own name and identity stay, so it still counts as the same key.
    values.clear();
    subKeys.clear();
}

bool RegistryNode::IdentifySubKeys(KeyIdentity& next) {
    for (RegistryNode& subKey : subKeys) {
        if (subKey.identity == 0) {
            // Checked before the number is given out. On failure, keys visited earlier keep their
            // new numbers, so the caller has to discard the tree.
            if (next == NoIdentityLeft) return false;
            subKey.identity = next++;
        }
        // A key comes before its own subkeys, and those before its next sibling. With `next` at 5,
        // unnumbered A and A\X get 5 and 6, a following B that has 2 keeps it, and `next` ends at
        // 7.
        if (!subKey.IdentifySubKeys(next)) return false;
    }
    return true;
}

KeyIdentity RegistryNode::HighestSubKeyIdentity() const {
    KeyIdentity highest = 0;
    for (const RegistryNode& subKey : subKeys) {
        highest = std::max({highest, subKey.identity, subKey.HighestSubKeyIdentity()});
    }
    return highest;
}

}  // namespace Varnex::WinApi
