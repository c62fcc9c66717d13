// The registry's ANSI functions over the simulated hives, with Windows' error numbers
// and size rules. Names and text data are converted between the ANSI code page and the
// Unicode that the hives keep, as Windows converts them.
#include <cstring>

#include "winapi/src/base/guarded.h"
#include "winapi/src/registry/environment_strings.h"
#include "winapi/src/registry/registry_handles.h"
#include "winapi/src/registry/registry_name.h"
#include "winapi/src/registry/registry_store.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

namespace {

using Varnex::WinApi::Guarded;
using Varnex::WinApi::RegistryNode;
using Varnex::WinApi::RegistryValue;
namespace EnvironmentStrings = Varnex::WinApi::EnvironmentStrings;
namespace RegistryHandles = Varnex::WinApi::RegistryHandles;
namespace RegistryName = Varnex::WinApi::RegistryName;
namespace RegistryStore = Varnex::WinApi::RegistryStore;
namespace Text = Varnex::WinApi::Text;

// A key named by a handle and a path below it.
struct KeyAddress {
    RegistryHandles::OpenKey handle;
    std::vector<std::string> subPath;

    std::vector<std::string> FullPath() const {
        std::vector<std::string> path = handle.path;
        path.insert(path.end(), subPath.begin(), subPath.end());
        return path;
    }
};

std::string FromAnsi(LPCSTR text) { return text ? Text::AnsiToUtf8(text) : std::string(); }

DWORD Address(HKEY hKey, LPCSTR subKey, KeyAddress& address) {
    const auto handle = RegistryHandles::Find(hKey);
    if (!handle) return ERROR_INVALID_HANDLE;
    // As on Windows, a path may not start with a backslash.
    auto subPath = RegistryName::SplitPath(FromAnsi(subKey));
    if (!subPath) return ERROR_BAD_PATHNAME;
    address = {*handle, std::move(*subPath)};
    return ERROR_SUCCESS;
}

DWORD Handle(HKEY hKey, REGSAM needed, KeyAddress& address) {
    const DWORD result = Address(hKey, nullptr, address);
    if (result != ERROR_SUCCESS) return result;
    return (address.handle.access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// An entry point's work: whatever throws beneath it becomes ERROR_NOT_ENOUGH_MEMORY when
// memory ran out, else `otherwise` (ERROR_CANTREAD where the function reads the hive,
// ERROR_CANTWRITE where it changes it).
template <class Work>
LSTATUS Guard(DWORD otherwise, const Work& work) {
    return static_cast<LSTATUS>(Guarded(otherwise, work));
}

// The handle's own key in a hive; nothing when it has been deleted, even when another key
// has taken its path since.
template <class Node>
Node* HandleKey(Node& root, const RegistryHandles::OpenKey& handle) {
    Node* key = root.Find(handle.path);
    return key && key->Identity() == handle.identity ? key : nullptr;
}

// The addressed key in a hive: ERROR_KEY_DELETED when the handle's own key has gone,
// ERROR_FILE_NOT_FOUND when the path below it leads nowhere.
template <class Node>
DWORD Locate(Node& root, const KeyAddress& address, Node*& key) {
    Node* handleKey = HandleKey(root, address.handle);
    if (!handleKey) return ERROR_KEY_DELETED;
    key = handleKey->Find(address.subPath);
    return key ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

DWORD Locate(const KeyAddress& address, RegistryStore::Snapshot& snapshot,
             const RegistryNode*& key) {
    const DWORD result = RegistryStore::Read(address.handle.hive, snapshot);
    return result != ERROR_SUCCESS ? result : Locate(*snapshot.root, address, key);
}

// Changes the addressed key, which must exist.
template <class Change>
DWORD ModifyKey(const KeyAddress& address, Change change) {
    return RegistryStore::Modify(address.handle.hive, [&](RegistryNode& root) {
        RegistryNode* key = nullptr;
        const DWORD result = Locate(root, address, key);
        return result != ERROR_SUCCESS ? result : change(*key);
    });
}

// Windows lets no application create a key directly under HKEY_LOCAL_MACHINE.
bool CreatesLocalMachineChild(const KeyAddress& address, const RegistryNode& root) {
    return address.handle.hive == RegistryStore::Hive::LocalMachine &&
           address.handle.path.empty() && !address.subPath.empty() &&
           !root.Find({address.subPath.front()});
}

// A 32-bit view of HKLM\SOFTWARE, as a 64-bit Windows gives it: SOFTWARE\WOW6432Node.
// Only paths from the hive's root are redirected; a handle keeps the view it was opened in.
void RedirectTo32BitView(KeyAddress& address) {
    auto& path = address.subPath;
    if (address.handle.hive != RegistryStore::Hive::LocalMachine || !address.handle.path.empty() ||
        path.empty() || !RegistryName::Equal(path[0], "SOFTWARE")) {
        return;
    }
    if (path.size() > 1 && RegistryName::Equal(path[1], "WOW6432Node")) return;
    path.insert(path.begin() + 1, "WOW6432Node");
}

void SetFileTime(PFILETIME target, std::uint64_t fileTime) {
    if (!target) return;
    target->dwLowDateTime = static_cast<DWORD>(fileTime & 0xFFFFFFFFu);
    target->dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
}

// Keys have no class names here: an empty one is returned where one is asked for.
DWORD EmptyClass(LPSTR lpClass, LPDWORD lpcchClass) {
    if (lpClass && lpcchClass && *lpcchClass == 0) return ERROR_MORE_DATA;
    if (lpClass) lpClass[0] = '\0';
    if (lpcchClass) *lpcchClass = 0;
    return ERROR_SUCCESS;
}

DWORD RestrictionOf(DWORD type) {
    switch (type) {
        case REG_NONE:
            return RRF_RT_REG_NONE;
        case REG_SZ:
            return RRF_RT_REG_SZ;
        case REG_EXPAND_SZ:
            return RRF_RT_REG_EXPAND_SZ;
        case REG_BINARY:
            return RRF_RT_REG_BINARY;
        case REG_DWORD:
            return RRF_RT_REG_DWORD;
        case REG_MULTI_SZ:
            return RRF_RT_REG_MULTI_SZ;
        case REG_QWORD:
            return RRF_RT_REG_QWORD;
        default:
            return 0;
    }
}

// Whether RegGetValue returns a value of this type and size under the flags' restriction.
DWORD CheckRestriction(DWORD restriction, DWORD type, std::size_t size) {
    if (restriction == RRF_RT_ANY) return ERROR_SUCCESS;
    if (!(restriction & RestrictionOf(type))) return ERROR_UNSUPPORTED_TYPE;
    // Binary data passes a DWORD or QWORD restriction only in that size.
    if (type == REG_BINARY && ((restriction == RRF_RT_DWORD && size != 4) ||
                               (restriction == RRF_RT_QWORD && size != 8))) {
        return ERROR_DATATYPE_MISMATCH;
    }
    return ERROR_SUCCESS;
}

// RegGetValueA's work, apart from clearing the buffer on failure.
DWORD GetValue(HKEY hkey, LPCSTR lpSubKey, LPCSTR lpValue, DWORD dwFlags, LPDWORD pdwType,
               PVOID pvData, LPDWORD pcbData) {
    const DWORD bufferSize = pcbData ? *pcbData : 0;
    KeyAddress address;
    DWORD result = Address(hkey, lpSubKey, address);
    if (result != ERROR_SUCCESS) return result;
    // With a subkey the function opens it for reading itself; without one it reads
    // through the caller's handle.
    if (address.subPath.empty() && !(address.handle.access & KEY_QUERY_VALUE)) {
        return ERROR_ACCESS_DENIED;
    }
    RegistryStore::Snapshot snapshot;
    const RegistryNode* key = nullptr;
    if ((result = Locate(address, snapshot, key)) != ERROR_SUCCESS) return result;
    const RegistryValue* value = key->FindValue(FromAnsi(lpValue));
    if (!value) return ERROR_FILE_NOT_FOUND;

    // An expanded REG_EXPAND_SZ is a REG_SZ. Text is converted to the ANSI code page.
    const bool expand = value->type == REG_EXPAND_SZ && !(dwFlags & RRF_NOEXPAND);
    const DWORD type = expand ? REG_SZ : value->type;
    std::string data = value->Readable();
    if (expand) data = EnvironmentStrings::Expand(data);
    if (RegistryValue::IsText(type)) data = Text::Utf8ToAnsi(data);

    // The type and size are reported even when the type is refused.
    if (pdwType) *pdwType = type;
    if (pcbData) *pcbData = static_cast<DWORD>(data.size());
    if ((result = CheckRestriction(dwFlags & RRF_RT_ANY, type, data.size())) != ERROR_SUCCESS) {
        return result;
    }
    if (!pvData) return ERROR_SUCCESS;
    if (data.size() > bufferSize) return ERROR_MORE_DATA;
    std::memcpy(pvData, data.data(), data.size());
    return ERROR_SUCCESS;
}

}  // namespace

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired,
                             PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    // As documented: no subkey under a predefined key gives that same handle back.
    if ((!lpSubKey || !*lpSubKey) && RegistryHandles::IsPredefined(hKey)) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    *phkResult = nullptr;
    return Guard(ERROR_CANTREAD, [&] {
        KeyAddress address;
        DWORD result = Address(hKey, lpSubKey, address);
        if (result != ERROR_SUCCESS) return result;
        if (samDesired & KEY_WOW64_32KEY) RedirectTo32BitView(address);
        RegistryStore::Snapshot snapshot;
        const RegistryNode* key = nullptr;
        if ((result = Locate(address, snapshot, key)) != ERROR_SUCCESS) return result;
        *phkResult = RegistryHandles::Add({address.handle.hive, address.FullPath(), key->Identity(),
                                           samDesired & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY)});
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    if ((!lpSubKey || !*lpSubKey) && RegistryHandles::IsPredefined(hKey)) {
        *phkResult = hKey;
        return ERROR_SUCCESS;
    }
    *phkResult = nullptr;
    return Guard(ERROR_CANTWRITE, [&] {
        KeyAddress address;
        DWORD result = Address(hKey, lpSubKey, address);
        if (result != ERROR_SUCCESS) return result;
        RegistryStore::Snapshot snapshot;
        const RegistryNode* key = nullptr;
        result = Locate(address, snapshot, key);
        if (result == ERROR_FILE_NOT_FOUND) {
            const auto create = [&](RegistryNode& root) {
                RegistryNode* handleKey = HandleKey(root, address.handle);
                if (!handleKey) return ERROR_KEY_DELETED;
                if (CreatesLocalMachineChild(address, root)) return ERROR_ACCESS_DENIED;
                bool created = false;
                handleKey->FindOrCreate(address.subPath, created);
                return ERROR_SUCCESS;
            };
            result = RegistryStore::Modify(address.handle.hive, create, &snapshot);
            // The saved hive gives the new key its identity.
            if (result == ERROR_SUCCESS) result = Locate(*snapshot.root, address, key);
        }
        if (result != ERROR_SUCCESS) return result;
        // Creation opens with all the access the caller may have.
        *phkResult = RegistryHandles::Add(
            {address.handle.hive, address.FullPath(), key->Identity(), KEY_ALL_ACCESS});
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    return Guard(ERROR_INVALID_FUNCTION, [&] {
        if (RegistryHandles::IsPredefined(hKey)) return ERROR_SUCCESS;
        return RegistryHandles::Remove(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    });
}

LSTATUS WINAPI RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD,
                             LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    return Guard(ERROR_CANTREAD, [&] {
        KeyAddress address;
        DWORD result = Handle(hKey, KEY_ENUMERATE_SUB_KEYS, address);
        if (result != ERROR_SUCCESS) return result;
        if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
        RegistryStore::Snapshot snapshot;
        const RegistryNode* key = nullptr;
        if ((result = Locate(address, snapshot, key)) != ERROR_SUCCESS) return result;
        if (dwIndex >= key->SubKeys().size()) return ERROR_NO_MORE_ITEMS;

        // The size counts the terminating zero going in, and not coming out.
        const std::string name = Text::Utf8ToAnsi(key->SubKeys()[dwIndex].Name());
        if (name.size() >= *lpcchName) return ERROR_MORE_DATA;
        if ((result = EmptyClass(lpClass, lpcchClass)) != ERROR_SUCCESS) return result;
        std::memcpy(lpName, name.c_str(), name.size() + 1);
        *lpcchName = static_cast<DWORD>(name.size());
        SetFileTime(lpftLastWriteTime, snapshot.lastWrite);
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegQueryInfoKeyA(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen,
                                LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    return Guard(ERROR_CANTREAD, [&] {
        KeyAddress address;
        DWORD result = Handle(hKey, KEY_QUERY_VALUE, address);
        if (result != ERROR_SUCCESS) return result;
        if (lpClass && !lpcchClass) return ERROR_INVALID_PARAMETER;
        RegistryStore::Snapshot snapshot;
        const RegistryNode* key = nullptr;
        if ((result = Locate(address, snapshot, key)) != ERROR_SUCCESS) return result;
        if ((result = EmptyClass(lpClass, lpcchClass)) != ERROR_SUCCESS) return result;

        // Lengths are those of the Unicode names, without terminators; sizes those of the
        // Unicode data, as Windows keeps them.
        std::size_t maxSubKeyName = 0;
        for (const RegistryNode& subKey : key->SubKeys()) {
            maxSubKeyName = std::max(maxSubKeyName, Varnex::WinApi::Utf16Length(subKey.Name()));
        }
        std::size_t maxValueName = 0;
        std::size_t maxValueSize = 0;
        for (const RegistryValue& value : key->Values()) {
            maxValueName = std::max(maxValueName, Varnex::WinApi::Utf16Length(value.name));
            maxValueSize = std::max(maxValueSize, value.StoredSize());
        }
        const auto set = [](LPDWORD target, std::size_t number) {
            if (target) *target = static_cast<DWORD>(number);
        };
        set(lpcSubKeys, key->SubKeys().size());
        set(lpcbMaxSubKeyLen, maxSubKeyName);
        set(lpcbMaxClassLen, 0);
        set(lpcValues, key->Values().size());
        set(lpcbMaxValueNameLen, maxValueName);
        set(lpcbMaxValueLen, maxValueSize);
        set(lpcbSecurityDescriptor, 0);  // the simulated registry keeps no security
        SetFileTime(lpftLastWriteTime, snapshot.lastWrite);
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegGetValueA(HKEY hkey, LPCSTR lpSubKey, LPCSTR lpValue, DWORD dwFlags,
                            LPDWORD pdwType, PVOID pvData, LPDWORD pcbData) {
    if (pvData && !pcbData) return ERROR_INVALID_PARAMETER;
    // An expanded REG_EXPAND_SZ comes back as REG_SZ, so it alone cannot be asked for.
    if ((dwFlags & RRF_RT_ANY) == RRF_RT_REG_EXPAND_SZ && !(dwFlags & RRF_NOEXPAND)) {
        return ERROR_INVALID_PARAMETER;
    }
    const DWORD bufferSize = pcbData ? *pcbData : 0;
    const LSTATUS result = Guard(ERROR_CANTREAD, [&] {
        return GetValue(hkey, lpSubKey, lpValue, dwFlags, pdwType, pvData, pcbData);
    });
    if (result != ERROR_SUCCESS && (dwFlags & RRF_ZEROONFAILURE) && pvData) {
        std::memset(pvData, 0, bufferSize);
    }
    return result;
}

LSTATUS WINAPI RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType,
                              const BYTE* lpData, DWORD cbData) {
    return Guard(ERROR_CANTWRITE, [&] {
        KeyAddress address;
        const DWORD result = Handle(hKey, KEY_SET_VALUE, address);
        if (result != ERROR_SUCCESS) return result;
        if (!lpData && cbData) return ERROR_NOACCESS;
        const std::string_view bytes(reinterpret_cast<const char*>(lpData), lpData ? cbData : 0);
        RegistryValue value{
            FromAnsi(lpValueName), dwType,
            RegistryValue::IsText(dwType) ? Text::AnsiToUtf8(bytes) : std::string(bytes)};
        return ModifyKey(address, [&](RegistryNode& key) {
            key.SetValue(std::move(value));
            return ERROR_SUCCESS;
        });
    });
}

LSTATUS WINAPI RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    return Guard(ERROR_CANTWRITE, [&] {
        KeyAddress address;
        const DWORD result = Handle(hKey, KEY_SET_VALUE, address);
        if (result != ERROR_SUCCESS) return result;
        const std::string name = FromAnsi(lpValueName);
        return ModifyKey(address, [&](RegistryNode& key) {
            return key.RemoveValue(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
    });
}

LSTATUS WINAPI RegDeleteTreeA(HKEY hKey, LPCSTR lpSubKey) {
    return Guard(ERROR_CANTWRITE, [&] {
        KeyAddress address;
        DWORD result = Address(hKey, lpSubKey, address);
        if (result != ERROR_SUCCESS) return result;
        if (address.subPath.empty()) {
            const REGSAM needed = KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS;
            if ((address.handle.access & needed) != needed) return ERROR_ACCESS_DENIED;
            return ModifyKey(address, [](RegistryNode& key) {
                key.Clear();
                return ERROR_SUCCESS;
            });
        }
        const std::string name = address.subPath.back();
        address.subPath.pop_back();
        return ModifyKey(address, [&](RegistryNode& parent) {
            return parent.RemoveSubKey(name) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
    });
}
