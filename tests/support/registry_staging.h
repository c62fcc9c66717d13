// What a registry or browser test sets up, written through the registry functions in
// both builds and taken away again when the test ends: keys it created are deleted, values
// it replaced get their old data back. Natively every test also has a machine of its own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/text_conversion.h"
#include "winapi/windows_api.h"

#ifndef _WIN32
#include "tests/support/fresh_machine.h"
#endif

namespace Varnex::TestSupport {

class RegistryStaging {
public:
    RegistryStaging() = default;
    RegistryStaging(const RegistryStaging&) = delete;
    RegistryStaging& operator=(const RegistryStaging&) = delete;
    ~RegistryStaging() {
        for (auto undo = undo_.rbegin(); undo != undo_.rend(); ++undo) (*undo)();
    }

    // Creates the key where it is missing; an empty name is the default value. Text in
    // the ANSI code page.
    void SetString(HKEY hive, const std::string& key, const std::string& name,
                   const std::string& value) {
        SetValue(hive, key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
    }

    void SetDword(HKEY hive, const std::string& key, const std::string& name, DWORD value) {
        SetValue(hive, key, name, REG_DWORD, &value, sizeof value);
    }

    void AddKey(HKEY hive, const std::string& key) {
        RememberMissingKey(hive, key);
        HKEY opened = nullptr;
        ASSERT_EQ(RegCreateKeyA(hive, key.c_str(), &opened), ERROR_SUCCESS) << key;
        RegCloseKey(opened);
    }

    // Deletes the key when the test ends if it does not exist now, as when the code under
    // test creates it.
    void DeleteKeyLater(HKEY hive, const std::string& key) { RememberMissingKey(hive, key); }

    // Deletes a file or folder of the test when the test ends.
    void RemoveLater(const std::filesystem::path& path) {
        undo_.push_back([path] {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        });
    }

private:
    void SetValue(HKEY hive, const std::string& key, const std::string& name, DWORD type,
                  const void* data, DWORD size) {
        RememberMissingKey(hive, key);
        HKEY opened = nullptr;
        ASSERT_EQ(RegCreateKeyA(hive, key.c_str(), &opened), ERROR_SUCCESS) << key;
        RememberValue(hive, key, opened, name);
        EXPECT_EQ(
            RegSetValueExA(opened, name.c_str(), 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
        RegCloseKey(opened);
    }

    // The first key of the path that does not exist yet goes when the test ends.
    void RememberMissingKey(HKEY hive, const std::string& key) {
        std::string prefix;
        for (std::size_t at = 0; at != std::string::npos;) {
            const std::size_t end = key.find('\\', at);
            prefix = key.substr(0, end);
            HKEY opened = nullptr;
            if (RegOpenKeyExA(hive, prefix.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) {
                undo_.push_back([hive, prefix] { RegDeleteTreeA(hive, prefix.c_str()); });
                return;
            }
            RegCloseKey(opened);
            at = end == std::string::npos ? end : end + 1;
        }
    }

    void RememberValue(HKEY hive, const std::string& key, HKEY opened, const std::string& name) {
        DWORD type = REG_NONE;
        char data[4096];
        DWORD size = sizeof data;
        const bool existed = RegGetValueA(opened, nullptr, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                                          &type, data, &size) == ERROR_SUCCESS;
        const std::string old(data, existed ? size : 0);
        undo_.push_back([hive, key, name, existed, type, old] {
            HKEY restored = nullptr;
            if (RegOpenKeyExA(hive, key.c_str(), 0, KEY_SET_VALUE, &restored) != ERROR_SUCCESS) {
                return;
            }
            if (existed) {
                RegSetValueExA(restored, name.c_str(), 0, type,
                               reinterpret_cast<const BYTE*>(old.data()),
                               static_cast<DWORD>(old.size()));
            } else {
                RegDeleteValueA(restored, name.c_str());
            }
            RegCloseKey(restored);
        });
    }

#ifndef _WIN32
    FreshMachine machine_;
#endif
    std::vector<std::function<void()>> undo_;
};

// Where a "C:\..." path of the test lies on this system's file system.
inline std::filesystem::path LocalPath(const std::wstring& windowsPath) {
#ifdef _WIN32
    return std::filesystem::path(windowsPath);
#else
    std::wstring rest = windowsPath.substr(3);
    std::replace(rest.begin(), rest.end(), L'\\', L'/');
    return std::filesystem::path(std::getenv("VARNEX_MACHINE")) / "drive_c" /
           Platform::PathFromWide(rest);
#endif
}

}  // namespace Varnex::TestSupport
