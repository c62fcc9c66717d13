/*
 * Keeps open registry keys in the process's handle table. Each OpenKey is wrapped in a shared
 * object there, and the HKEY handed out is that entry's HANDLE, cast. The two predefined keys get
 * no entry: lookup answers them from constants before it turns to the table.
 */
#include "winapi/src/registry/registry_handles.h"

#include <memory>

#include "winapi/src/base/handles.h"

namespace Varnex::WinApi::RegistryHandles {
namespace {

class KeyObject final : public Handles::Object {
public:
    explicit KeyObject(OpenKey key) : key(std::move(key)) {}

    const OpenKey key;
};

HANDLE AsHandle(HKEY handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

HKEY Add(OpenKey key) {
    return reinterpret_cast<HKEY>(Handles::Add(std::make_shared<KeyObject>(std::move(key))));
}

std::optional<OpenKey> Find(HKEY handle) {
    using RegistryStore::Hive;
    // Identity 0 and the empty path are what a hive's root has, so predefined keys pass through
    // later lookups like others.
    if (handle == HKEY_LOCAL_MACHINE) return OpenKey{Hive::LocalMachine, {}, 0, KEY_ALL_ACCESS};
    if (handle == HKEY_CURRENT_USER) return OpenKey{Hive::CurrentUser, {}, 0, KEY_ALL_ACCESS};
    const auto object = Handles::FindAs<KeyObject>(AsHandle(handle));
    if (!object) return std::nullopt;
    return object->key;
}

bool IsPredefined(HKEY handle) {
    return handle == HKEY_LOCAL_MACHINE || handle == HKEY_CURRENT_USER;
}

bool Remove(HKEY handle) { return Handles::Remove(AsHandle(handle)); }

}  // namespace Varnex::WinApi::RegistryHandles
