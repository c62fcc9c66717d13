// One open registry key with typed value access, and the lookups built on it: subkey
// lists, browsers' open commands and the uninstall lists. The one owner of registry
// handles in the platform layer; every operation returns a system error code (0 is
// success) and never throws for a registry failure. Paths, names and texts cross it in
// the ANSI code page, as they cross the ANSI functions; log lines carry them as UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/scoped_handle.h"

namespace Varnex::Platform {

class RegistryKey {
public:
    RegistryKey() = default;

    // Open and Create close the key held before and take the new one; a failed call
    // leaves the object as it was.
    std::error_code Open(HKEY hive, const std::string& path, REGSAM access);
    std::error_code Create(HKEY hive, const std::string& path);

    // Appends the names of every direct subkey; an index that cannot be read is skipped.
    std::error_code SubKeyNames(std::vector<std::string>& names) const;

    // The value's bytes (at most 16383) and type, under RegGetValue's type filter.
    std::error_code GetValue(const std::string& name, DWORD typeFilter, std::string& bytes,
                             DWORD& type) const;
    // A REG_SZ value up to its first zero; `value` stays as it was for another type.
    std::error_code GetString(const std::string& name, std::string& value) const;
    // Appends a REG_MULTI_SZ value's strings up to the first empty one. The whole value is
    // read, however long, since a list is written back with what was read of it.
    std::error_code GetMultiString(const std::string& name, std::vector<std::string>& values) const;

    std::error_code SetValue(const std::string& name, DWORD type, const std::string& bytes) const;
    // Each string with its zero, then one more zero.
    std::error_code SetMultiString(const std::string& name,
                                   const std::vector<std::string>& values) const;

private:
    // RegGetValueA into the fixed buffer, or with `whole` into one of the size the value
    // reports.
    std::error_code Read(const std::string& name, DWORD typeFilter, bool whole, std::string& bytes,
                         DWORD& type) const;

    RegistryKeyHandle handle_;
};

// "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", or empty for any other key.
std::string HiveName(HKEY hive);

// The names of a key's subkeys, in enumeration order, logged at TRACE; empty when the
// key cannot be opened or listed.
std::vector<std::string> EnumSubKeys(HKEY hive, const std::string& path);

// Appends the strings of REG_MULTI_SZ data up to the first empty one (or the end of the
// data, so a list without its final zeros still gives its strings).
void AppendMultiStrings(std::string_view bytes, std::vector<std::string>& values);

// UTF-8 as the Cyrillic code page (Windows-1251) for ASCII and the Russian letters only;
// everything else is dropped.
std::string ToCyrillicAnsi(std::string_view utf8);

// The open uninstall entry whose "DisplayName" holds the name (UTF-8 from the
// configuration) as a substring: the current user's list first, then the machine's,
// then its 32-bit list.
std::optional<RegistryKey> FindUninstallEntry(const std::string& displayName);

// That entry's "DisplayVersion"; empty when there is no entry or no version.
std::string UninstallDisplayVersion(const std::string& displayName);

}  // namespace Varnex::Platform
