// The settings as a build without VARNEX_SETTINGS_FROM_ENVIRONMENT compiles them (the
// shipped program's): the variables change nothing.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "tests/core/settings_cases.h"
#include "tests/support/scoped_environment.h"

namespace Varnex::Core {
namespace {

TEST(SettingsDefaultBuildTest, VariablesAreIgnored) {
    for (const SettingCase& c : SettingCases) {
        SCOPED_TRACE(c.variable);
        TestSupport::ScopedVariable set(c.variable, c.value);
        EXPECT_EQ(c.setting(), c.builtIn);
    }
}

}  // namespace
}  // namespace Varnex::Core
