/*
 * Interprets value data that is kept exactly as written, with or without terminating zeros.
 * Readers therefore complete or split text when asked, while the stored size counts only what is
 * there.
 */
#include "winapi/src/registry/registry_value.h"

#include <algorithm>

#include "winapi/src/text/utf8.h"

namespace Varnex::WinApi {

bool RegistryValue::IsText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

std::string RegistryValue::Readable() const {
    if (!IsText(type) || (!data.empty() && data.back() == '\0')) return data;
    return data + '\0';
}

std::vector<std::string> RegistryValue::Strings() const {
    std::vector<std::string> strings;
    for (std::size_t start = 0; start < data.size();) {
        const std::size_t end = std::min(data.find('\0', start), data.size());
        // An empty string ends the list: "a\0b\0\0" gives "a" and "b", then start and end are both
        // 4. A last string without a zero runs to the end of the data.
        if (end == start) break;
        strings.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return strings;
}

std::size_t RegistryValue::StoredSize() const {
    // "é\0" is three bytes in UTF-8 but two UTF-16 units, so its size is 4.
    return IsText(type) ? 2 * Utf16Length(data) : data.size();
}

std::uint64_t LittleEndianNumber(std::string_view bytes) {
    std::uint64_t number = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) {
        // The cast keeps bytes from 0x80 up from being sign-extended into the higher bits.
        number = (number << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return number;
}

std::string LittleEndianBytes(std::uint64_t number, std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
    return bytes;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8::Sequence sequence = Utf8::Decode(utf8, at);
        units += sequence.codePoint > 0xFFFF ? 2 : 1;
        // A sequence of length 0 still moves on by one byte, so the loop ends.
        at += sequence.length == 0 ? 1 : sequence.length;
    }
    return units;
}

}  // namespace Varnex::WinApi
