// Addresses handed to a browser: a host name alone gets a scheme, an address keeps its own.
#include "core/text.h"

#include <gtest/gtest.h>

namespace Varnex::Core {
namespace {

TEST(WebAddress, AHostAloneGetsHttpsAndAnAddressStays) {
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"ibank.bank.example", "https://ibank.bank.example"},
        {"browser.yandex.ru/download", "https://browser.yandex.ru/download"},
        {"https://ibank.bank.example/login", "https://ibank.bank.example/login"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
        // Only a scheme at the start counts.
        {"bank.example/?next=https://x", "https://bank.example/?next=https://x"},
        {"://bank.example", "https://://bank.example"},
    };
    for (const auto& c : cases) EXPECT_EQ(WebAddress(c.given), c.expected) << c.given;
}

}  // namespace
}  // namespace Varnex::Core
