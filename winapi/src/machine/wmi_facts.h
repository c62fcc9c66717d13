// The simulated machine's WMI instances: what both its wmic.exe and the in-process WMI
// answer with. They live in "wmi.txt" in the machine's folder, one instance a line:
// "Class.Property=value" (UTF-8), or "Class.Property" alone for an instance whose
// property is NULL; blank lines and lines starting with "#" are skipped. A new machine
// takes them from this computer's identifiers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnex::WinApi::Machine {

// The value of `property` of every instance of `className` (both in any letter case), in
// the file's order; nothing for a NULL. A machine made before the file existed gets it
// from this computer first.
std::vector<std::optional<std::string>> WmiPropertyValues(std::string_view className,
                                                          std::string_view property);

// Writes the file of a new machine: this computer's product UUID, processor id, BIOS
// serial number and disk serial numbers, where it offers them.
void WriteWmiFacts(const std::filesystem::path& root);

}  // namespace Varnex::WinApi::Machine
