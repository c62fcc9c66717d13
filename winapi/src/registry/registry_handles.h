// The open registry keys of this process. Their handles are entries of the stand-in's one
// handle table (base/handles.h); the predefined keys are fixed values outside it. A handle
// names its key by path and identity, so a key deleted under it is noticed when the handle
// is next used, even when a key of the same name has been created since.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "winapi/src/registry/registry_store.h"
#include "winapi/standin/registry.h"

namespace Varnex::WinApi::RegistryHandles {

struct OpenKey {
    RegistryStore::Hive hive;
    std::vector<std::string> path;
    KeyIdentity identity;
    REGSAM access;
};

HKEY Add(OpenKey key);
// The key behind a handle; a predefined key is its hive's root, open with all access.
// Nothing for an unknown or closed handle, or a handle to anything but a key.
std::optional<OpenKey> Find(HKEY handle);
bool IsPredefined(HKEY handle);
// Closes the handle whatever it refers to, as closing goes by the handle alone; false for
// an unknown or closed handle.
bool Remove(HKEY handle);

}  // namespace Varnex::WinApi::RegistryHandles
