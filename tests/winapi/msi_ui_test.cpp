// Windows Installer's user-interface level, which the process keeps for its
// installations.
#include <gtest/gtest.h>

#include "tests/support/wine_departure.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApiTests {
namespace {

// Puts the level the test found back when it ends.
class InstallerLevelTest : public testing::Test {
protected:
    void SetUp() override { found_ = MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, nullptr); }
    void TearDown() override { MsiSetInternalUI(found_, nullptr); }

private:
    INSTALLUILEVEL found_ = INSTALLUILEVEL_DEFAULT;
};

TEST_F(InstallerLevelTest, EachCallGivesThePreviousLevel) {
    MsiSetInternalUI(INSTALLUILEVEL_DEFAULT, nullptr);
    EXPECT_EQ(MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr), INSTALLUILEVEL_DEFAULT);
    EXPECT_EQ(MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, nullptr), INSTALLUILEVEL_NONE);
    const auto noneWithProgress =
        static_cast<INSTALLUILEVEL>(INSTALLUILEVEL_NONE | INSTALLUILEVEL_PROGRESSONLY);
    EXPECT_EQ(MsiSetInternalUI(noneWithProgress, nullptr), INSTALLUILEVEL_NONE);
    EXPECT_EQ(MsiSetInternalUI(INSTALLUILEVEL_DEFAULT, nullptr), noneWithProgress);
}

TEST_F(InstallerLevelTest, ANumberThatIsNoLevelChangesNothing) {
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    for (const int number : {15, 0x400}) {
        EXPECT_EQ(MsiSetInternalUI(static_cast<INSTALLUILEVEL>(number), nullptr),
                  INSTALLUILEVEL_NOCHANGE)
            << number;
    }
    WINE_DEPARTS("6, just above the documented levels, is taken as a level")
    EXPECT_EQ(MsiSetInternalUI(static_cast<INSTALLUILEVEL>(6), nullptr), INSTALLUILEVEL_NOCHANGE);
    EXPECT_EQ(MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, nullptr), INSTALLUILEVEL_NONE);
}

TEST_F(InstallerLevelTest, TheOwnerWindowIsExchangedForThePreviousOne) {
    HWND owner = reinterpret_cast<HWND>(std::uintptr_t{0x10010});
    MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, &owner);
    HWND none = nullptr;
    MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, &none);
    EXPECT_EQ(none, reinterpret_cast<HWND>(std::uintptr_t{0x10010}));
    HWND previous = reinterpret_cast<HWND>(std::uintptr_t{0x20020});
    MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, &previous);
    EXPECT_EQ(previous, nullptr);
    MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, &previous);  // no owner again
}

}  // namespace
}  // namespace Varnex::WinApiTests
