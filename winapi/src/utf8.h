// Decoding of UTF-8 text that may hold bytes of any value.
#pragma once

#include <cstddef>
#include <string_view>

namespace Varnex::WinApi::Utf8 {

struct Sequence {
    char32_t codePoint;
    std::size_t length;  // 0: the byte at that place starts no valid sequence
};

// The sequence starting at `at` (which must be inside the text). Overlong forms,
// surrogates and values beyond U+10FFFF are not valid.
Sequence Decode(std::string_view text, std::size_t at);

}  // namespace Varnex::WinApi::Utf8
