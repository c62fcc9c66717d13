/*
 * Keeps text values in a form without their final zero. FromWritten brings written data into that
 * form, Readable adds the zero back, and the stored size is counted from the readable form.
 */
#include "winapi/src/registry_value.h"

#include <algorithm>

#include "winapi/src/utf8.h"

namespace Varnex::WinApi {

bool RegistryValue::IsText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

RegistryValue RegistryValue::FromWritten(std::string name, DWORD type, std::string_view written) {
    RegistryValue value{std::move(name), type, std::string(written)};
    std::string& data = value.data;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // Only one zero goes: "a\0\0" is kept as "a\0", and text written without a zero stays as
        // it is.
        if (!data.empty() && data.back() == '\0') data.pop_back();
    } else if (type == REG_MULTI_SZ) {
        // Drop the list's final zero ("a\0b\0\0", or "\0" for the empty list) and make
        // sure the last string is terminated.
        const std::size_t size = data.size();
        // "a\0" ends with its string's own zero, not the list's, so it is kept; the size check
        // avoids looking before the first byte.
        if (size > 0 && data[size - 1] == '\0' && (size == 1 || data[size - 2] == '\0')) {
            data.pop_back();
        }
        if (!data.empty() && data.back() != '\0') data.push_back('\0');
    }
    return value;
}

std::string RegistryValue::Readable() const { return IsText(type) ? data + '\0' : data; }

std::vector<std::string> RegistryValue::Strings() const {
    std::vector<std::string> strings;
    for (std::size_t start = 0; start < data.size();) {
        const std::size_t end = std::min(data.find('\0', start), data.size());
        // Empty strings inside the list are kept: "a\0\0b\0" gives "a", "" and "b".
        strings.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return strings;
}

std::size_t RegistryValue::StoredSize() const {
    // The added zero counts: "ab" is three UTF-16 units, so 6 bytes.
    return IsText(type) ? 2 * Utf16Length(Readable()) : data.size();
}

std::uint64_t LittleEndianNumber(std::string_view bytes) {
    std::uint64_t number = 0;
    // Starts from the last, most significant byte: 01 02 gives 0x0201.
    for (std::size_t i = bytes.size(); i-- > 0;) {
        number = (number << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return number;
}

std::string LittleEndianBytes(std::uint64_t number, std::size_t size) {
    std::string bytes;
    // `size` may be at most 8, since shifting by 64 bits or more is undefined; a smaller one drops
    // the high bytes.
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
    return bytes;
}

std::size_t Utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8::Sequence sequence = Utf8::Decode(utf8, at);
        // Code points above 0xFFFF take a surrogate pair in UTF-16.
        units += sequence.codePoint > 0xFFFF ? 2 : 1;
        at += sequence.length == 0 ? 1 : sequence.length;
    }
    return units;
}

}  // namespace Varnex::WinApi
