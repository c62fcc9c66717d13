// Expansion of %NAME% references, as ExpandEnvironmentStrings does it, over this
// process's environment.
#pragma once

#include <string>
#include <string_view>

namespace Varnex::WinApi::EnvironmentStrings {

// Names match without regard to case; an unknown reference stays as written.
std::string Expand(std::string_view text);

}  // namespace Varnex::WinApi::EnvironmentStrings
