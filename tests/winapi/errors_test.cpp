// Windows error numbers as std::error_code: the category and the messages it gives.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/wine_departure.h"
#include "winapi/windows_api.h"

namespace {

using Varnex::WinApi::SystemCategory;

// A message of the system's: FormatMessage's text without its closing period or line end.
void ExpectSystemMessage(long number) {
    const std::string message = SystemCategory().message(static_cast<int>(number));
    ASSERT_FALSE(message.empty()) << number;
    EXPECT_EQ(std::string(". \r\n").find(message.back()), std::string::npos)
        << number << ": " << message;
    EXPECT_NE(message, "Unknown error code") << number;
}

TEST(SystemCategoryTest, MessagesAreFormatMessagesTextWithoutItsClosingPeriod) {
    EXPECT_STREQ(SystemCategory().name(), "system");
    for (const long number :
         {long{ERROR_SUCCESS}, long{ERROR_FILE_NOT_FOUND}, long{ERROR_ACCESS_DENIED},
          long{ERROR_INVALID_PARAMETER}, long{ERROR_MORE_DATA}, long{ERROR_CALL_NOT_IMPLEMENTED},
          long{ERROR_INSTALL_FAILURE}, long{ERROR_INSTALL_PACKAGE_OPEN_FAILED},
          long{ERROR_INSTALL_PACKAGE_INVALID}, long{ERROR_PRODUCT_VERSION},
          long{TRUST_E_NOSIGNATURE}}) {
        ExpectSystemMessage(number);
    }
    WINE_DEPARTS("FormatMessage has no text for 3010, TRUST_E_BAD_DIGEST and CERT_E_UNTRUSTEDROOT")
    for (const long number : {long{ERROR_SUCCESS_REBOOT_REQUIRED}, long{TRUST_E_BAD_DIGEST},
                              long{CERT_E_UNTRUSTEDROOT}}) {
        ExpectSystemMessage(number);
    }
    // A number with the customer bit set is none of the system's.
    EXPECT_EQ(SystemCategory().message(0x20001234), "Unknown error code");
}

#ifndef _WIN32
TEST(SystemCategoryTest, TheStandInSpeaksUsEnglish) {
    EXPECT_EQ(SystemCategory().message(ERROR_ACCESS_DENIED), "Access is denied");
    EXPECT_EQ(SystemCategory().message(ERROR_BAD_EXE_FORMAT),
              "%1 is not a valid Win32 application");
}
#endif

}  // namespace
