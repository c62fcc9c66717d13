#include "core/version.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/log_capture.h"

namespace Varnex::Core {
namespace {

using testing::ElementsAreArray;

constexpr const char* invalid = "WARN Varnex::Core::ToNumbers: invalid stoi argument";
constexpr const char* outOfRange = "WARN Varnex::Core::ToNumbers: stoi argument out of range";

TEST(VersionTest, ToNumbersConvertsEachPieceLikeStoi) {
    const struct {
        const char* text;
        char separator;
        VersionNumbers numbers;
        std::vector<std::string> warnings;
    } cases[] = {
        {"5.0.12000", '.', {5, 0, 12000}, {}},
        {"", '.', {}, {}},
        {"3.", '.', {3}, {}},
        {"1..2", '.', {1, 2}, {invalid}},
        {".7", '.', {7}, {invalid}},
        {".", '.', {}, {invalid}},
        {"3..", '.', {3}, {invalid}},
        {"5.x.3", '.', {5, 3}, {invalid}},
        {"12abc.4", '.', {12, 4}, {}},
        {" 7.\t+8.-9", '.', {7, 8, -9}, {}},
        {"+-1. 1", '.', {1}, {invalid}},
        {"1,2", ',', {1, 2}, {}},
        {"1.2", ',', {1}, {}},
        {"2147483647.-2147483648", '.', {2147483647, -2147483647 - 1}, {}},
        {"12345678901.2", '.', {2}, {outOfRange}},
        {"2147483648.-2147483649", '.', {}, {outOfRange, outOfRange}},
        {"123456789012345678901234567890.x", '.', {}, {outOfRange, invalid}},
    };
    for (const auto& c : cases) {
        TestSupport::LogCapture log;
        EXPECT_THAT(ToNumbers(c.text, c.separator), ElementsAreArray(c.numbers)) << c.text;
        EXPECT_THAT(log.Lines(), ElementsAreArray(c.warnings)) << c.text;
    }
}

TEST(VersionTest, VersionAtLeastComparesNumbersFromTheLeft) {
    const struct {
        VersionNumbers installed;
        VersionNumbers required;
        bool atLeast;
    } cases[] = {
        {{5, 0, 1}, {5, 0}, true},  {{5, 0}, {5, 0}, true},
        {{5, 0}, {5, 0, 0}, false}, {{}, {}, true},
        {{}, {1}, false},           {{2}, {1, 9, 9}, true},
        {{1, 10}, {1, 9}, true},    {{1, 9}, {1, 10}, false},
        {{4, 9, 9}, {5}, false},    {{5, 1}, {5, 0, 9}, true},
        {{-1}, {0}, false},         {{0}, {-1, 5}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionAtLeast(c.installed, c.required), c.atLeast)
            << testing::PrintToString(c.installed) << " vs " << testing::PrintToString(c.required);
    }
}

}  // namespace
}  // namespace Varnex::Core
