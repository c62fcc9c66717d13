#include "platform/registry_key.h"

#include <utility>

#include "core/log.h"
#include "core/text.h"
#include "platform/text_conversion.h"

namespace Varnex::Platform {
namespace {

constexpr DWORD ValueBufferSize = 16383;
constexpr DWORD SubKeyNameLength = 255;
constexpr DWORD ClassNameSize = 260;
constexpr int MaxReadAttempts = 4;

// The three uninstall lists, in the order they are searched.
const struct {
    HKEY hive;
    const char* path;
} UninstallLists[] = {
    {HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    {HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
};

std::error_code Status(LSTATUS status) { return WinApi::SystemError(status); }

// The entry of one list whose display name holds `search`.
std::optional<RegistryKey> FindInList(HKEY hive, const std::string& listPath,
                                      const std::string& search) {
    RegistryKey list;
    std::vector<std::string> names;
    if (list.Open(hive, listPath, KEY_READ) || list.SubKeyNames(names)) return std::nullopt;
    for (const std::string& name : names) {
        RegistryKey entry;
        if (entry.Open(hive, listPath + "\\" + name, KEY_READ)) continue;
        std::string bytes;
        DWORD type = REG_NONE;
        if (entry.GetValue("DisplayName", RRF_RT_REG_SZ, bytes, type)) continue;
        const std::string displayName = type == REG_SZ ? bytes.c_str() : "";
        if (displayName.find(search) != std::string::npos) return entry;
    }
    return std::nullopt;
}

}  // namespace

std::error_code RegistryKey::Open(HKEY hive, const std::string& path, REGSAM access) {
    HKEY opened = nullptr;
    const LSTATUS status = RegOpenKeyExA(hive, path.c_str(), 0, access, &opened);
    if (status == ERROR_SUCCESS) handle_.Set(opened);
    return Status(status);
}

std::error_code RegistryKey::Create(HKEY hive, const std::string& path) {
    HKEY created = nullptr;
    const LSTATUS status = RegCreateKeyA(hive, path.c_str(), &created);
    if (status == ERROR_SUCCESS) handle_.Set(created);
    return Status(status);
}

std::error_code RegistryKey::SubKeyNames(std::vector<std::string>& names) const {
    char className[ClassNameSize];
    DWORD classNameSize = ClassNameSize;
    DWORD count = 0;
    const LSTATUS status =
        RegQueryInfoKeyA(handle_.Get(), className, &classNameSize, nullptr, &count, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return Status(status);
    for (DWORD index = 0; index < count; ++index) {
        char name[SubKeyNameLength + 1];
        DWORD length = SubKeyNameLength + 1;
        if (RegEnumKeyExA(handle_.Get(), index, name, &length, nullptr, nullptr, nullptr,
                          nullptr) == ERROR_SUCCESS) {
            names.emplace_back(name, length);
        }
    }
    return {};
}

std::error_code RegistryKey::GetValue(const std::string& name, DWORD typeFilter, std::string& bytes,
                                      DWORD& type) const {
    return Read(name, typeFilter, false, bytes, type);
}

std::error_code RegistryKey::Read(const std::string& name, DWORD typeFilter, bool whole,
                                  std::string& bytes, DWORD& type) const {
    std::string buffer(ValueBufferSize, '\0');
    // A larger value reports the size it needs; one that grows in between is asked again.
    for (int attempt = 0; attempt < MaxReadAttempts; ++attempt) {
        DWORD size = static_cast<DWORD>(buffer.size());
        DWORD found = REG_NONE;
        const LSTATUS status = RegGetValueA(handle_.Get(), nullptr, name.c_str(), typeFilter,
                                            &found, buffer.data(), &size);
        if (status == ERROR_MORE_DATA && whole && size > buffer.size()) {
            buffer.resize(size);
            continue;
        }
        if (status != ERROR_SUCCESS) return Status(status);
        buffer.resize(size);
        bytes = std::move(buffer);
        type = found;
        return {};
    }
    return Status(ERROR_MORE_DATA);
}

std::error_code RegistryKey::GetString(const std::string& name, std::string& value) const {
    std::string bytes;
    DWORD type = REG_NONE;
    if (const std::error_code error = GetValue(name, RRF_RT_REG_SZ, bytes, type)) return error;
    if (type == REG_SZ) value = bytes.c_str();
    return {};
}

std::error_code RegistryKey::GetMultiString(const std::string& name,
                                            std::vector<std::string>& values) const {
    std::string bytes;
    DWORD type = REG_NONE;
    if (const std::error_code error = Read(name, RRF_RT_REG_MULTI_SZ, true, bytes, type)) {
        return error;
    }
    if (type == REG_MULTI_SZ) AppendMultiStrings(bytes, values);
    return {};
}

std::error_code RegistryKey::SetValue(const std::string& name, DWORD type,
                                      const std::string& bytes) const {
    return Status(RegSetValueExA(handle_.Get(), name.c_str(), 0, type,
                                 reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size())));
}

std::error_code RegistryKey::SetMultiString(const std::string& name,
                                            const std::vector<std::string>& values) const {
    std::string bytes;
    for (const std::string& value : values) {
        bytes += value;
        bytes += '\0';
    }
    bytes += '\0';
    return SetValue(name, REG_MULTI_SZ, bytes);
}

std::string HiveName(HKEY hive) {
    if (hive == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (hive == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    return {};
}

std::vector<std::string> EnumSubKeys(HKEY hive, const std::string& path) {
    std::string text = "Varnex::Platform::EnumSubKeys: \"" + HiveName(hive) + "\\" + path + "\": ";
    std::vector<std::string> names;
    RegistryKey key;
    if (const std::error_code error = key.Open(hive, path, KEY_READ)) {
        Core::Log::Write(text + "Open: " + Core::Log::ErrorText(error), Core::Log::LogLevel::Trace);
        return {};
    }
    if (const std::error_code error = key.SubKeyNames(names)) {
        Core::Log::Write(text + Core::Log::ErrorText(error), Core::Log::LogLevel::Trace);
        return {};
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += ", ";
        text += Core::Quoted(Core::LogSafe(AnsiToUtf8(names[i])));
    }
    Core::Log::Write(text, Core::Log::LogLevel::Trace);
    return names;
}

void AppendMultiStrings(std::string_view bytes, std::vector<std::string>& values) {
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
        if (end == start) break;
        values.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
}

std::string ToCyrillicAnsi(std::string_view utf8) {
    std::string ansi;
    ansi.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            ansi += static_cast<char>(byte);
            continue;
        }
        // Only two-byte sequences can be Russian letters; anything longer falls apart
        // into bytes that are dropped one by one.
        if (byte < 0xC0 || byte > 0xDF || i + 1 >= utf8.size()) continue;
        const auto second = static_cast<unsigned char>(utf8[++i]);
        if (byte == 0xD0 && second >= 0x90 && second <= 0xBF) {
            ansi += static_cast<char>(second + 0x30);  // А-п
        } else if (byte == 0xD0 && second == 0x81) {
            ansi += '\xA8';  // Ё
        } else if (byte == 0xD1 && second >= 0x80 && second <= 0x8F) {
            ansi += static_cast<char>(second + 0x70);  // р-я
        } else if (byte == 0xD1 && second == 0x91) {
            ansi += '\xB8';  // ё
        }
    }
    return ansi;
}

std::optional<RegistryKey> FindUninstallEntry(const std::string& displayName) {
    const std::string search = ToCyrillicAnsi(displayName);
    for (const auto& list : UninstallLists) {
        if (auto entry = FindInList(list.hive, list.path, search)) return entry;
    }
    return std::nullopt;
}

std::string UninstallDisplayVersion(const std::string& displayName) {
    const std::optional<RegistryKey> entry = FindUninstallEntry(displayName);
    if (!entry) return {};
    std::string version;
    if (const std::error_code error = entry->GetString("DisplayVersion", version)) {
        Core::Log::Write("DisplayName: " + Core::Quoted(Core::LogSafe(displayName)) +
                             ", DisplayVersion: " + Core::Log::ErrorText(error),
                         Core::Log::LogLevel::Error);
        return {};
    }
    return version;
}

}  // namespace Varnex::Platform
