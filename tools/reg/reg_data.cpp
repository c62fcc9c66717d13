#include "tools/reg/reg_data.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "winapi/src/registry/registry_name.h"

namespace Varnex::Tools::Reg {
namespace {

struct TypeNameEntry {
    DWORD type;
    const char* name;
};

constexpr TypeNameEntry TypeNames[] = {
    {REG_NONE, "REG_NONE"},     {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"}, {REG_DWORD, "REG_DWORD"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

std::optional<std::string> Number(const std::string& text, std::size_t size) {
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return std::nullopt;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* end = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || (size == 4 && number > 0xFFFFFFFFull)) return std::nullopt;
    return WinApi::LittleEndianBytes(number, size);
}

std::optional<std::string> HexBytes(const std::string& text) {
    if (text.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const std::string pair = text.substr(i, 2);
        char* end = nullptr;
        const unsigned long byte = std::strtoul(pair.c_str(), &end, 16);
        if (*end != '\0' || pair.find_first_of("+- xX") != std::string::npos) return std::nullopt;
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

}  // namespace

std::optional<DWORD> TypeFromName(std::string_view name) {
    for (const auto& entry : TypeNames) {
        if (WinApi::RegistryName::Equal(name, entry.name)) return entry.type;
    }
    return std::nullopt;
}

std::string TypeName(DWORD type) {
    for (const auto& entry : TypeNames) {
        if (entry.type == type) return entry.name;
    }
    char number[16];
    std::snprintf(number, sizeof number, "0x%x", static_cast<unsigned>(type));
    return number;
}

std::optional<std::string> DataFromText(DWORD type, const std::string& text,
                                        const std::string& separator) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            return text + '\0';
        case REG_DWORD:
            return Number(text, 4);
        case REG_QWORD:
            return Number(text, 8);
        case REG_MULTI_SZ: {
            // Each string followed by a zero, and the list by one more; empty pieces are
            // dropped, as an empty string would end the list.
            if (separator.empty()) return std::nullopt;
            std::string data;
            for (std::size_t start = 0; start <= text.size();) {
                const std::size_t end = std::min(text.find(separator, start), text.size());
                if (end > start) data += text.substr(start, end - start) + '\0';
                start = end + separator.size();
            }
            return data + '\0';
        }
        default:
            return HexBytes(text);
    }
}

std::string DataAsText(const WinApi::RegistryValue& value) {
    const std::string& data = value.data;
    char number[24];
    switch (value.type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            return data.c_str();
        case REG_MULTI_SZ: {
            const std::vector<std::string> strings = value.Strings();
            std::string text;
            for (std::size_t i = 0; i < strings.size(); ++i) {
                text += (i > 0 ? "\\0" : "") + strings[i];
            }
            return text;
        }
        case REG_DWORD:
        case REG_QWORD:
            if (data.size() != (value.type == REG_DWORD ? 4u : 8u)) break;
            std::snprintf(number, sizeof number, "0x%llx",
                          static_cast<unsigned long long>(WinApi::LittleEndianNumber(data)));
            return number;
    }
    std::string text;
    for (const char c : data) {
        std::snprintf(number, sizeof number, "%02X", static_cast<unsigned char>(c));
        text += number;
    }
    return text;
}

}  // namespace Varnex::Tools::Reg
