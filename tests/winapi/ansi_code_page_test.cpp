// Windows only: the "A" functions under Wine must use the same code page as the stand-in,
// or the Cyrillic text tests would compare different bytes. Wine takes it from the Unix
// locale the test run gives it (ru_RU), which a missing locale silently turns into 1252.
#include <gtest/gtest.h>

#include "winapi/windows_api.h"

TEST(AnsiCodePageTest, IsWindows1251AsOnARussianWindows) {
    EXPECT_EQ(GetACP(), 1251u);
    EXPECT_EQ(GetOEMCP(), 866u);
}
