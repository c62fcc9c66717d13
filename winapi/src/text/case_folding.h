// Text compared without regard to case the same way whatever the locale the process runs
// in: by Unicode's simple case folding, one character for one character, so "ß" and "SS"
// differ while "Σ", "σ" and "ς" are one letter.
#pragma once

#include <string_view>

namespace Varnex::WinApi::Text {

// The simple case folding of a code point ('A' -> 'a'); any other value as it is.
char32_t FoldCase(char32_t codePoint);

// <0, 0 or >0 by the folded code points of two UTF-8 texts. A byte that starts no valid
// sequence counts as a value above every code point, so any bytes compare consistently.
int CompareIgnoringCase(std::string_view utf8Left, std::string_view utf8Right);

}  // namespace Varnex::WinApi::Text
