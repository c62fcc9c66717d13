#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "core/app_context.h"
#include "core/worker.h"
#include "qdependent/factories.h"
#include "qdependent/meta_types.h"
#include "tests/support/log_capture.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // This run's own simulated machine, chosen before anything touches the stand-in.
    static Varnex::TestSupport::TempFolder machine;
    ::setenv("VARNEX_MACHINE", machine.Utf8().c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Varnex::QDependent::InstallFactories();
    Varnex::TestSupport::OpenTestLog();
    Varnex::QDependent::MetaTypes::Register();
    // The connector's jobs run on the program's worker, as in the program.
    Varnex::Core::AppContext::Instance().worker()->Start();
    const int result = RUN_ALL_TESTS();
    Varnex::Core::AppContext::Instance().worker()->Stop();
    return result;
}
