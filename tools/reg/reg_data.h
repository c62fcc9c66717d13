// Value types and data as reg.exe writes them on its command line and prints them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "winapi/src/registry/registry_value.h"

namespace Varnex::Tools::Reg {

// "REG_SZ", "REG_EXPAND_SZ", "REG_MULTI_SZ", "REG_DWORD", "REG_QWORD", "REG_BINARY",
// "REG_NONE", without regard to case.
std::optional<DWORD> TypeFromName(std::string_view name);
std::string TypeName(DWORD type);

// The data to keep for /d text, as reg.exe writes it (see RegistryValue::data): text
// with its terminating zeros, numbers from decimal or 0x hex, binary data from hex digits,
// multi-strings split at `separator`. Nothing when the text does not fit the type.
std::optional<std::string> DataFromText(DWORD type, const std::string& text,
                                        const std::string& separator);

// As reg query prints it: numbers as 0x hex, binary data as upper-case hex digits,
// multi-strings joined with "\0".
std::string DataAsText(const WinApi::RegistryValue& value);

}  // namespace Varnex::Tools::Reg
