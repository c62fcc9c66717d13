// The version rule: versions are lists of numbers compared from the left.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Varnex::Core {

using VersionNumbers = std::vector<std::int32_t>;

// Splits at every separator and converts each piece the way std::stoi does (leading
// blanks and a sign accepted, stops at the first non-digit). A piece that does not
// convert is skipped with a warning; a separator at the very end adds no piece.
VersionNumbers ToNumbers(std::string_view text, char separator);

// True when installed is not below required. A shorter list that is a prefix of the
// other is lower, so 5.0 is below 5.0.0.
bool VersionAtLeast(const VersionNumbers& installed, const VersionNumbers& required);

}  // namespace Varnex::Core
