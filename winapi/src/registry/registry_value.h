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
    // As written: text (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) in UTF-8 with the
    // terminating zeros the writer gave, any other type as raw bytes.
    std::string data;

    static bool IsText(DWORD type);

    // The data as RegGetValue returns it: text of the three text types gets a terminating
    // zero when it does not end with one (so an empty value is one zero); a list is not
    // completed beyond that, so a badly ended one stays visible.
    std::string Readable() const;

    // The strings of a REG_MULTI_SZ value, up to the first empty one, which ends the list.
    std::vector<std::string> Strings() const;

    // The size Windows reports for the stored data (text as UTF-16).
    std::size_t StoredSize() const;
};

// REG_DWORD and REG_QWORD data: little-endian numbers.
std::uint64_t LittleEndianNumber(std::string_view bytes);
std::string LittleEndianBytes(std::uint64_t number, std::size_t size);

// The number of UTF-16 code units of UTF-8 text, as Windows counts name lengths.
std::size_t Utf16Length(std::string_view utf8);

}  // namespace Varnex::WinApi
