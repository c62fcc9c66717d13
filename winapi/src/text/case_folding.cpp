/*
 * Compares UTF-8 texts without regard to case by decoding and folding one code point from each
 * side at a time, stopping at the first difference. Folding handles ASCII by arithmetic and looks
 * up the rest in a sorted table of runs. Nothing is allocated and no locale is consulted.
 */
#include "winapi/src/text/case_folding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "winapi/src/text/case_folding_table.h"
#include "winapi/src/text/utf8.h"

namespace Varnex::WinApi::Text {
namespace {

// The next code point, or for a byte that starts no valid sequence the byte above the
// Unicode range.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const Utf8::Sequence sequence = Utf8::Decode(text, at);
    // Steps over one byte, so the caller's loop always advances. Adding the byte keeps different
    // bad bytes unequal: 0xFF becomes 0x1100FF.
    if (sequence.length == 0) return 0x110000 + static_cast<unsigned char>(text[at++]);
    at += sequence.length;
    return sequence.codePoint;
}

}  // namespace

char32_t FoldCase(char32_t codePoint) {
    // Most names are ASCII.
    if (codePoint < 0x80) {
        return codePoint >= 'A' && codePoint <= 'Z' ? codePoint + ('a' - 'A') : codePoint;
    }
    // Finds the first run that starts beyond the code point; the run before it is the one
    // candidate. This relies on the table being sorted by `first` without overlaps.
    const auto after = std::upper_bound(
        std::begin(CaseFoldingRuns), std::end(CaseFoldingRuns), codePoint,
        [](char32_t point, const CaseFoldingRun& run) { return point < run.first; });
    if (after == std::begin(CaseFoldingRuns)) return codePoint;
    const CaseFoldingRun& run = *std::prev(after);
    // Where capitals and small letters alternate, a stride of 2 picks every other code point: in a
    // run from 0x100, 0x102 folds and 0x101 stays.
    if (codePoint > run.last || (codePoint - run.first) % run.stride != 0) return codePoint;
    // Added as signed numbers, since a fold may lead to a lower code point.
    return static_cast<char32_t>(static_cast<std::int32_t>(codePoint) + run.delta);
}

int CompareIgnoringCase(std::string_view utf8Left, std::string_view utf8Right) {
    std::size_t left = 0;
    std::size_t right = 0;
    while (left < utf8Left.size() && right < utf8Right.size()) {
        const char32_t a = FoldCase(NextCodePoint(utf8Left, left));
        const char32_t b = FoldCase(NextCodePoint(utf8Right, right));
        if (a != b) return a < b ? -1 : 1;
    }
    // One text is the beginning of the other here, and the shorter sorts first: "ab" before "abc".
    if (left < utf8Left.size()) return 1;
    if (right < utf8Right.size()) return -1;
    return 0;
}

}  // namespace Varnex::WinApi::Text
