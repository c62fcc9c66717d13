// Registry names as Windows treats them: compared without regard to case, kept as
// written. Names compare by their case-folded forms, whatever the process's locale, which
// gives the enumeration order that Wine shows (so "_x" comes before "A").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnex::WinApi::RegistryName {

// <0, 0 or >0; UTF-8 names, any bytes.
int Compare(std::string_view left, std::string_view right);
bool Equal(std::string_view left, std::string_view right);

// "A\\B\\C" -> {"A", "B", "C"}; "" -> {}. Backslashes in a row, or at the end, count as
// one. Nothing for a path that starts with a backslash.
std::optional<std::vector<std::string>> SplitPath(std::string_view path);
std::string JoinPath(const std::vector<std::string>& components);

}  // namespace Varnex::WinApi::RegistryName
