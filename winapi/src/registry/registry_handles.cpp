#include "winapi/src/registry/registry_handles.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace Varnex::WinApi::RegistryHandles {
namespace {

std::mutex lock;
std::map<HKEY, OpenKey> openKeys;
std::uintptr_t lastHandle = 0x1000;

}  // namespace

HKEY Add(OpenKey key) {
    std::lock_guard<std::mutex> guard(lock);
    lastHandle += 4;
    const auto handle = reinterpret_cast<HKEY>(lastHandle);
    openKeys.emplace(handle, std::move(key));
    return handle;
}

std::optional<OpenKey> Find(HKEY handle) {
    using RegistryStore::Hive;
    if (handle == HKEY_LOCAL_MACHINE) return OpenKey{Hive::LocalMachine, {}, KEY_ALL_ACCESS};
    if (handle == HKEY_CURRENT_USER) return OpenKey{Hive::CurrentUser, {}, KEY_ALL_ACCESS};
    std::lock_guard<std::mutex> guard(lock);
    const auto found = openKeys.find(handle);
    if (found == openKeys.end()) return std::nullopt;
    return found->second;
}

bool IsPredefined(HKEY handle) {
    return handle == HKEY_LOCAL_MACHINE || handle == HKEY_CURRENT_USER;
}

bool Remove(HKEY handle) {
    std::lock_guard<std::mutex> guard(lock);
    return openKeys.erase(handle) == 1;
}

}  // namespace Varnex::WinApi::RegistryHandles
