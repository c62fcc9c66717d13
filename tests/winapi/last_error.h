// Windows headers define many error numbers as long constants; GetLastError gives a
// DWORD. Comparing them as DWORD keeps both builds free of sign warnings.
#pragma once

#include <gtest/gtest.h>

#include "winapi/windows_api.h"

#define EXPECT_LAST_ERROR(expected) EXPECT_EQ(GetLastError(), static_cast<DWORD>(expected))
