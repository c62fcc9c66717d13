// One registry value as the simulated registry keeps it: Unicode text as UTF-8, the way
// Windows keeps it as UTF-16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/standin/registry.h"

namespace Varnex::WinApi {

struct RegistryValue {
    std::string name;  // UTF-8; empty for the default value
    DWORD type = REG_NONE;
    // REG_SZ, REG_EXPAND_SZ: the text without its terminating zero.
    // REG_MULTI_SZ: each string followed by a zero, without the list's final zero.
    // Any other type: the bytes as written.
    std::string data;

    static bool IsText(DWORD type);

    // From data in the form Windows takes it (text in UTF-8 here, terminators as the
    // caller gave them, possibly none).
    static RegistryValue FromWritten(std::string name, DWORD type, std::string_view written);

    // The data in the form Windows returns it: text always zero-terminated.
    std::string Readable() const;

    // The strings of a REG_MULTI_SZ value.
    std::vector<std::string> Strings() const;

    // The size Windows would report for the stored data (text as UTF-16).
    std::size_t StoredSize() const;
};

// REG_DWORD and REG_QWORD data: little-endian numbers.
std::uint64_t LittleEndianNumber(std::string_view bytes);
std::string LittleEndianBytes(std::uint64_t number, std::size_t size);

// The number of UTF-16 code units of UTF-8 text, as Windows counts name lengths.
std::size_t Utf16Length(std::string_view utf8);

}  // namespace Varnex::WinApi
