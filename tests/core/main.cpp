#include <gtest/gtest.h>

#include "core/factory.h"
#include "core/log.h"
#include "tests/core/fixed_clock.h"
#include "tests/support/log_capture.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    Varnex::Core::Factory<Varnex::Core::SystemInfoCollector>::Install(
        [] { return std::make_unique<Varnex::TestSupport::FixedClock>(); });
    Varnex::Core::Log::InstallTimeSource();
    Varnex::TestSupport::OpenTestLog();
    return RUN_ALL_TESTS();
}
