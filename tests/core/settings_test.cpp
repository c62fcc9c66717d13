// The settings in a build that reads their variables (VARNEX_SETTINGS_FROM_ENVIRONMENT).
#include "core/settings.h"

#include <gtest/gtest.h>

#include "tests/core/settings_cases.h"
#include "tests/support/scoped_environment.h"

namespace Varnex::Core {
namespace {

TEST(SettingsTest, EachAddressHasADefaultThatItsVariableReplaces) {
    for (const SettingCase& c : SettingCases) {
        SCOPED_TRACE(c.variable);
        {
            TestSupport::ScopedVariable unset(c.variable, nullptr);
            EXPECT_EQ(c.setting(), c.builtIn);
        }
        {
            TestSupport::ScopedVariable empty(c.variable, "");
            EXPECT_EQ(c.setting(), c.builtIn);
        }
        {
            TestSupport::ScopedVariable set(c.variable, c.value);
            EXPECT_EQ(c.setting(), c.replaced);
        }
        EXPECT_EQ(c.setting(), c.builtIn);
    }
}

}  // namespace
}  // namespace Varnex::Core
