// UTF-8 both ways; the text decoded may hold bytes of any value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Varnex::WinApi::Utf8 {

struct Sequence {
    char32_t codePoint;
    std::size_t length;  // 0: the byte at that place starts no valid sequence
};

// The sequence starting at `at` (which must be inside the text). Overlong forms,
// surrogates and values beyond U+10FFFF are not valid.
Sequence Decode(std::string_view text, std::size_t at);

// Appends the encoding of a Unicode scalar value.
void Append(std::string& text, char32_t codePoint);

}  // namespace Varnex::WinApi::Utf8
