/*
 * Compares registry names by their case-folded forms and turns key paths into component lists and
 * back. Splitting drops empty components, so splitting and then joining gives a path with single
 * backslashes and none at the end.
 */
#include "winapi/src/registry/registry_name.h"

#include <algorithm>

#include "winapi/src/text/case_folding.h"

namespace Varnex::WinApi::RegistryName {

int Compare(std::string_view left, std::string_view right) {
    return Text::CompareIgnoringCase(left, right);
}

bool Equal(std::string_view left, std::string_view right) { return Compare(left, right) == 0; }

std::optional<std::vector<std::string>> SplitPath(std::string_view path) {
    if (!path.empty() && path.front() == '\\') return std::nullopt;
    std::vector<std::string> components;
    while (!path.empty()) {
        // Without another backslash the whole rest is the last component. With two backslashes
        // between A and B, end is 1 and gives "A", then 0 and gives nothing, then "B" is left.
        const std::size_t end = std::min(path.find('\\'), path.size());
        if (end > 0) components.emplace_back(path.substr(0, end));
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return components;
}

std::string JoinPath(const std::vector<std::string>& components) {
    std::string path;
    for (const std::string& component : components) {
        if (!path.empty()) path += '\\';
        path += component;
    }
    return path;
}

}  // namespace Varnex::WinApi::RegistryName
