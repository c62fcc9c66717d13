// The wizard's mark in the user's session, and the window it looks for.
#include "platform/session_mutex.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/winapi/child_program.h"

namespace Varnex::PlatformTests {
namespace {

TEST(SessionMutex, HeldUntilTheLastHolderLetsGo) {
    const std::string name = "VarnexTest.Session." + std::to_string(GetCurrentProcessId());
    {
        const Platform::SessionMutex first(name);
        EXPECT_FALSE(first.AlreadyExisted());
        const Platform::SessionMutex second(name);
        EXPECT_TRUE(second.AlreadyExisted());
        // Another process meets it in the session's namespace.
        const std::wstring sessionName = L"Local\\" + std::wstring(name.begin(), name.end());
        EXPECT_EQ(WinApiTests::RunChild(L"mutex " + sessionName).output, "[exists]");
    }
    EXPECT_FALSE(Platform::SessionMutex(name).AlreadyExisted());
}

TEST(ShowWindowInFront, FalseWithoutAWindowOfThatTitle) {
    EXPECT_FALSE(Platform::ShowWindowInFront("Varnex test: no window has this title " +
                                             std::to_string(GetCurrentProcessId())));
}

}  // namespace
}  // namespace Varnex::PlatformTests
