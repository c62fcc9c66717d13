// A fixture for registry tests in both builds: every test works under a key of its own
// in HKCU\Software\VarnexTest and deletes it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "winapi/windows_api.h"

namespace Varnex::TestSupport {

// The bytes of a literal with its terminating zero, so "a\0b" gives a, 0, b, 0.
template <std::size_t N>
std::string Terminated(const char (&text)[N]) {
    return std::string(text, N);
}

struct RegistryRead {
    LSTATUS status;
    DWORD type;
    std::string data;
};

struct KeyUse {
    const char* what;
    LSTATUS status;
};

// Every registry function applied to `handle`, its values and the subkey "Child", with what
// each returned. Whatever these calls create they close.
inline std::vector<KeyUse> EveryUseOf(HKEY handle) {
    const BYTE data[] = "v";
    char name[64];
    DWORD length = sizeof name;
    DWORD size = 0;
    HKEY created = nullptr;
    const auto closing = [&created](LSTATUS status) {
        if (status == ERROR_SUCCESS) RegCloseKey(created);
        return status;
    };
    return {
        {"RegSetValueExA", RegSetValueExA(handle, "Value", 0, REG_SZ, data, sizeof data)},
        {"RegGetValueA",
         RegGetValueA(handle, nullptr, "Value", RRF_RT_ANY, nullptr, nullptr, &size)},
        {"RegGetValueA below",
         RegGetValueA(handle, "Child", "Value", RRF_RT_ANY, nullptr, nullptr, &size)},
        {"RegDeleteValueA", RegDeleteValueA(handle, "Value")},
        {"RegEnumKeyExA",
         RegEnumKeyExA(handle, 0, name, &length, nullptr, nullptr, nullptr, nullptr)},
        {"RegQueryInfoKeyA",
         RegQueryInfoKeyA(handle, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr)},
        {"RegCreateKeyA below", closing(RegCreateKeyA(handle, "New", &created))},
        {"RegOpenKeyExA below", closing(RegOpenKeyExA(handle, "Child", 0, KEY_READ, &created))},
        {"RegOpenKeyExA itself", closing(RegOpenKeyExA(handle, nullptr, 0, KEY_READ, &created))},
        {"RegDeleteTreeA below", RegDeleteTreeA(handle, "Child")},
        {"RegDeleteTreeA itself", RegDeleteTreeA(handle, nullptr)},
    };
}

class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        path = "Software\\VarnexTest\\" + std::to_string(random()) + std::to_string(random());
        ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &key), ERROR_SUCCESS);
    }

    void TearDown() override {
        for (HKEY handle : handles) RegCloseKey(handle);
        RegCloseKey(key);
        EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str()), ERROR_SUCCESS);
    }

    HKEY Create(const char* subKey) {
        HKEY handle = nullptr;
        EXPECT_EQ(RegCreateKeyA(key, subKey, &handle), ERROR_SUCCESS) << subKey;
        handles.push_back(handle);
        return handle;
    }

    LSTATUS Open(const char* subKey, REGSAM access, HKEY& handle) {
        const LSTATUS status = RegOpenKeyExA(key, subKey, 0, access, &handle);
        if (status == ERROR_SUCCESS) handles.push_back(handle);
        return status;
    }

    void Set(HKEY target, const char* name, DWORD type, const std::string& bytes) {
        ASSERT_EQ(RegSetValueExA(target, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }

    // Reads a value with a buffer of the size the registry asks for.
    RegistryRead Get(const char* subKey, const char* name, DWORD flags) {
        DWORD size = 0;
        RegistryRead read{
            RegGetValueA(key, subKey, name, flags, nullptr, nullptr, &size), REG_NONE, {}};
        if (read.status != ERROR_SUCCESS) return read;
        read.data.resize(size);
        read.status = RegGetValueA(key, subKey, name, flags, &read.type, read.data.data(), &size);
        read.data.resize(size);
        return read;
    }

    // In enumeration order, which Windows leaves open: compare them as a set unless the
    // stand-in's own order is what a test is about.
    std::vector<std::string> SubKeyNames(HKEY parent) {
        std::vector<std::string> names;
        char name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = sizeof name;
            const LSTATUS status =
                RegEnumKeyExA(parent, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (status != ERROR_SUCCESS) {
                EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
                return names;
            }
            names.emplace_back(name, length);
        }
    }

    std::string path;
    HKEY key = nullptr;
    std::vector<HKEY> handles;
};

}  // namespace Varnex::TestSupport
