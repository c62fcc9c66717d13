// The text form of a simulated hive, one file per hive, in the manner of a .reg file:
//
//   Varnex Registry Hive 1
//   next key #13
//
//   [SOFTWARE\Vendor\Product] #12
//   @="default value"
//   "Name"="text"                       REG_SZ
//   "Path"=expand:"%ProgramFiles%\\X"   REG_EXPAND_SZ
//   "List"=multi:"a","b"                REG_MULTI_SZ
//   "Count"=dword:0000002a              REG_DWORD
//   "Big"=qword:000000000000002a        REG_QWORD
//   "Blob"=hex:01,ff                    REG_BINARY
//   "Other"=hex(0):                     any other type, a DWORD/QWORD of another size, or
//                                       text without its terminating zeros
//
// Every key has its own section, named by its full path ("[]" is the hive's root, written
// only when it has values) and followed by the key's identity (KeyIdentity). The "next key"
// line, before the first section, holds the identity the hive's next new key gets; without
// it, that is one above the highest identity in the file. A hand-written section may leave
// the identity out: the store gives such keys theirs in enumeration order from "next key"
// when it reads the file, so that every process reading the file agrees.
//
// Quoted text stands for itself followed by its terminating zero; a multi-string's list
// ends with one more. Text is UTF-8; inside quotes \\ \" \0 \n \r \t stand for themselves
// and \xHH for any other control byte or a byte that is not valid UTF-8. In a section name
// such bytes, and '%', are written %HH. Lines starting with ';' are comments.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "winapi/src/registry/registry_node.h"

namespace Varnex::WinApi::RegistryFormat {

std::string Write(const RegistryHive& hive);

// Nothing, with the line number and reason in `error`, when the text is not a hive (empty
// text included). Keys without an identity in the text have none (0).
std::optional<RegistryHive> Parse(std::string_view text, std::string& error);

}  // namespace Varnex::WinApi::RegistryFormat
