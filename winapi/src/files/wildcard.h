// File name patterns as FindFirstFileW reads them.
#pragma once

#include <string_view>

namespace Varnex::WinApi::Wildcard {

bool HasWildcards(std::string_view pattern);

// '*' matches any run of characters, '?' any one character; letters are compared as
// Windows compares names. "*.*" matches every name, those without a period too. UTF-8.
bool Matches(std::string_view pattern, std::string_view name);

}  // namespace Varnex::WinApi::Wildcard
