/*
 * Replaces %NAME% references in a text with values from the host's environment. Expand scans from
 * left to right and asks Variable for each name between two percent signs. A reference without a
 * value stays as written, and inserted values are not scanned again.
 */
#include "winapi/src/registry/environment_strings.h"

#include <optional>

#include "winapi/src/registry/registry_name.h"

extern char** environ;

namespace Varnex::WinApi::EnvironmentStrings {
namespace {

std::optional<std::string_view> Variable(std::string_view name) {
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view variable(*entry);
        const std::size_t equals = variable.find('=');
        if (equals != std::string_view::npos &&
            RegistryName::Equal(variable.substr(0, equals), name)) {
            return variable.substr(equals + 1);
        }
    }
    return std::nullopt;
}

}  // namespace

std::string Expand(std::string_view text) {
    std::string expanded;
    while (!text.empty()) {
        const std::size_t open = text.find('%');
        const std::size_t close = open == std::string_view::npos ? open : text.find('%', open + 1);
        if (close == std::string_view::npos) break;
        expanded += text.substr(0, open);
        const std::string_view name = text.substr(open + 1, close - open - 1);
        if (const auto value = name.empty() ? std::nullopt : Variable(name)) {
            expanded += *value;
            text.remove_prefix(close + 1);
        } else {
            // The closing '%' may open the next reference.
            expanded += '%';
            expanded += name;
            // The closing sign stays in the text: with A unset and B=1, "%A%B%" first yields "%A"
            // and leaves "%B%", which becomes "1".
            text.remove_prefix(close);
        }
    }
    return expanded += text;
}

}  // namespace Varnex::WinApi::EnvironmentStrings
