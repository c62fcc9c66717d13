// Native only: how the stand-in compares names without regard to case (registry names,
// and file names on the simulated drive), whatever the process's locale.
#include "winapi/src/text/case_folding.h"

#include <gtest/gtest.h>

#include "tests/support/process_locale.h"

namespace {

using Varnex::TestSupport::ProcessLocale;
using Varnex::WinApi::Text::CompareIgnoringCase;
using Varnex::WinApi::Text::FoldCase;

int Sign(int value) { return (value > 0) - (value < 0); }

TEST(CaseFolding, OneCharacterForOne) {
    const struct {
        char32_t point;
        char32_t folded;
    } cases[] = {
        {U'A', U'a'},
        {U'z', U'z'},
        {U'_', U'_'},
        {U'Я', U'я'},
        {U'Ё', U'ё'},
        {U'Σ', U'σ'},
        {U'ς', U'σ'},  // final sigma
        {U'Ά', U'ά'},
        {U'Æ', U'æ'},
        {U'Ā', U'ā'},  // upper and lower case alternate from U+0100
        {U'ā', U'ā'},
        {U'\u1E9E', U'ß'},  // capital sharp s
        {U'ß', U'ß'},
        {U'\u0130', U'\u0130'},  // dotted capital I: only full folding changes it
        {U'\u0131', U'\u0131'},  // dotless small i
        {U'\u212A', U'k'},       // Kelvin sign
        {U'\uFF3A', U'\uFF5A'},  // fullwidth Z
        {U'\u1F59', U'\u1F51'},  // Greek capitals every second point from U+1F59
        {U'\u1F5A', U'\u1F5A'},
        {U'\U00010400', U'\U00010428'},  // Deseret
        {U'\U0001E921', U'\U0001E943'},  // Adlam, the last run
        {0x110041, 0x110041},            // beyond Unicode
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FoldCase(c.point), c.folded)
            << std::hex << "U+" << static_cast<unsigned>(c.point);
    }
}

TEST(CaseFolding, CompareIsTheSameInEveryProcessLocale) {
    const struct {
        const char* left;
        const char* right;
        int sign;
    } cases[] = {
        {"Ключ Ёлка", "КЛЮЧ ЁЛКА", 0},
        {"σίσυφος", "ΣΊΣΥΦΟΣ", 0},
        {"ærøskøbing crème", "ÆRØSKØBING CRÈME", 0},
        {"Info", "INFO", 0},       // in Turkish, towlower('I') is 'ı'
        {"straße", "STRASSE", 1},  // simple folding: "ß" is one letter, not "ss"
        {"STRAẞE", "straße", 0},
        {"_x", "A", -1},  // by folded forms: '_' is below 'a', though above 'A'
        {"a", "AB", -1},
        {"\xFF", "\xF4\x8F\xBF\xBF", 1},  // a byte that is no UTF-8 above U+10FFFF
        {"x\xC0", "X\xC1", -1},
    };
    for (const char* name : {"C", "tr_TR.UTF-8"}) {
        const ProcessLocale locale(name);
        if (!locale.Applied()) continue;
        for (const auto& c : cases) {
            EXPECT_EQ(Sign(CompareIgnoringCase(c.left, c.right)), c.sign)
                << name << ": " << c.left << " / " << c.right;
            EXPECT_EQ(Sign(CompareIgnoringCase(c.right, c.left)), -c.sign)
                << name << ": " << c.right << " / " << c.left;
        }
    }
}

}  // namespace
