#include <gtest/gtest.h>

#include <QApplication>

#include "platform/factories.h"
#include "tests/support/log_capture.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Varnex::Platform::InstallFactories();
    Varnex::TestSupport::OpenTestLog();
    return RUN_ALL_TESTS();
}
