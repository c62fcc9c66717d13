#include <gtest/gtest.h>

#include "platform/factories.h"
#include "tests/support/log_capture.h"

#ifndef _WIN32
#include <cstdlib>
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
    // This run's own simulated machine, chosen before anything touches the stand-in.
    static Varnex::TestSupport::TempFolder machine;
    ::setenv("VARNEX_MACHINE", machine.Utf8().c_str(), 1);
#endif
    Varnex::Platform::InstallFactories();
    Varnex::TestSupport::OpenTestLog();
    return RUN_ALL_TESTS();
}
