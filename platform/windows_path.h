// Windows path text, composed by Windows' rules in both builds (std::filesystem composes by
// the rules of the system it runs on).
#pragma once

#include <string>

namespace Varnex::Platform {

// `base` / `relative` as std::filesystem composes Windows paths: a relative path with a
// root name of its own other than the base's ("D:x", "\\server\share") or an absolute
// one replaces the base; a rooted one ("\x") keeps only the base's root name; any other is
// appended after one "\" unless the base ends in a separator or is a bare drive ("C:").
std::wstring AppendWindowsPath(const std::wstring& base, const std::wstring& relative);

// Whether `relative`, appended to a folder, stays inside it: it starts with no separator
// (rooted "\x", UNC "\\server\share", device "\\?\" and "\\.\" paths), holds no colon (drives
// "C:x" and "C:\x", streams), and has no part that Windows reads as "..": dots and blanks
// only, two dots or more, since Windows trims a name's trailing dots and blanks. "/"
// counts as "\".
bool StaysInsideFolder(const std::wstring& relative);

}  // namespace Varnex::Platform
