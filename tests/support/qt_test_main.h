// The main of the test programs of the Qt layers: a simulated machine of the run's own,
// the offscreen platform, the program's makers, log and meta types, and the program's
// worker running the connector's jobs, as in the program.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "core/app_context.h"
#include "core/worker.h"
#include "qdependent/factories.h"
#include "qdependent/meta_types.h"
#include "tests/support/log_capture.h"

namespace Varnex::TestSupport {

inline int RunQtTests(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Chosen before anything touches the stand-in.
    static TempFolder machine;
    ::setenv("VARNEX_MACHINE", machine.Utf8().c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QDependent::InstallFactories();
    OpenTestLog();
    QDependent::MetaTypes::Register();
    Core::AppContext::Instance().worker()->Start();
    const int result = RUN_ALL_TESTS();
    Core::AppContext::Instance().worker()->Stop();
    return result;
}

}  // namespace Varnex::TestSupport
