// How the log writes an error code: a Windows error is marked as the system's and says
// what the system's category says, in either build, in UTF-8 (a Russian Windows, as Wine
// runs here, words its messages in Windows-1251).
#include <gtest/gtest.h>

#include <string>
#include <system_error>

#include "core/log.h"
#include "platform/text_conversion.h"
#include "winapi/windows_api.h"

namespace Varnex::PlatformTests {
namespace {

TEST(ErrorText, SystemErrorsAreMarkedAndInTheSystemsWords) {
    EXPECT_EQ(Core::Log::ErrorText(WinApi::SystemError(5)),
              "sys_error: code: \"5\", msg: \"" +
                  Platform::AnsiToUtf8(WinApi::SystemCategory().message(5)) + "\"");

    const std::error_code other = std::make_error_code(std::errc::permission_denied);
    EXPECT_EQ(Core::Log::ErrorText(other), "error: code: \"" + std::to_string(other.value()) +
                                               "\", msg: \"" + other.message() + "\"");
}

}  // namespace
}  // namespace Varnex::PlatformTests
