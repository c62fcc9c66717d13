#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/factories.h"
#include "tests/platform/trusted_authority.h"
#include "tests/support/log_capture.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
#ifndef _WIN32
    // This run's own simulated machine, chosen before anything touches the stand-in.
    static Varnex::TestSupport::TempFolder machine;
    ::setenv("VARNEX_MACHINE", machine.Utf8().c_str(), 1);
#endif
    Varnex::Platform::InstallFactories();
    Varnex::TestSupport::OpenTestLog();
    // Only where the tests' server runs; the tests that need it fail without it anyway.
    if (const char* server = std::getenv("VARNEX_TEST_SERVER"); server && *server) {
        testing::AddGlobalTestEnvironment(new Varnex::PlatformTests::TrustedAuthority);
    }
    return RUN_ALL_TESTS();
}
