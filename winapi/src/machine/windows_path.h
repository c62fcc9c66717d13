// How Windows reads a path before anything is looked up, as GetFullPathNameW does: where
// it starts, and its names with "." and ".." resolved and trailing periods and spaces
// trimmed. Nothing here touches the disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winapi/standin/base.h"

namespace Varnex::WinApi::WindowsPath {

enum class Start {
    DriveC,     // "C:\x", "c:/x"; "C:x" too: the stand-in keeps no current folder per drive
    HostRoot,   // "\x" or "/x"
    Current,    // "x": from the current folder
    Elsewhere,  // another drive, a UNC or device path, an empty path
};

struct Split {
    Start start;
    std::vector<std::string> names;  // as given; empty ones ("a\\\\b") left out
};

// Splits at '\\' and '/', either of which separates names on Windows.
Split SplitPath(std::string_view path);

// `names` resolved onto `base`: "." and ".." first (".." never takes away more than
// `base` and the names hold), then one trailing period off each folder name and every
// trailing period and space off the last name; a name trimmed to nothing goes. Only the
// given names are trimmed, never `base`. Nothing, with ERROR_INVALID_NAME, when a name
// holds a character Windows forbids or is trimmed to "." or "..".
std::optional<std::vector<std::string>> Resolve(std::vector<std::string> base,
                                                const std::vector<std::string>& names,
                                                DWORD& error);

// Whether `name` is one name that Windows reads back as it is: not empty, no separator,
// no drive, not "." or "..", no trailing period or space, no forbidden character.
bool IsPlainName(std::string_view name);

}  // namespace Varnex::WinApi::WindowsPath
