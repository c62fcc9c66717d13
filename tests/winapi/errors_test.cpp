// Windows error numbers as std::error_code: the category and the messages it gives.
#include <gtest/gtest.h>

#include <string>

#include "winapi/windows_api.h"

namespace {

using Varnex::WinApi::SystemCategory;

TEST(SystemCategoryTest, MessagesAreFormatMessagesTextWithoutItsClosingPeriod) {
    EXPECT_STREQ(SystemCategory().name(), "system");
    const long numbers[] = {ERROR_SUCCESS,
                            ERROR_FILE_NOT_FOUND,
                            ERROR_ACCESS_DENIED,
                            ERROR_INVALID_PARAMETER,
                            ERROR_MORE_DATA,
                            ERROR_CALL_NOT_IMPLEMENTED,
                            ERROR_INSTALL_FAILURE,
                            ERROR_INSTALL_PACKAGE_OPEN_FAILED,
                            ERROR_INSTALL_PACKAGE_INVALID,
                            ERROR_PRODUCT_VERSION,
                            ERROR_SUCCESS_REBOOT_REQUIRED,
                            TRUST_E_NOSIGNATURE,
                            TRUST_E_BAD_DIGEST,
                            CERT_E_UNTRUSTEDROOT};
    for (const long number : numbers) {
        const std::string message = SystemCategory().message(static_cast<int>(number));
        ASSERT_FALSE(message.empty()) << number;
        EXPECT_EQ(std::string(". \r\n").find(message.back()), std::string::npos)
            << number << ": " << message;
        EXPECT_NE(message, "Unknown error code") << number;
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
