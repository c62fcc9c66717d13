// The wizard on a screen scaled to 200 %, as the program starts it: Qt's high-DPI scaling
// chosen by the application object, and the pictures the screens scale themselves made at
// the screen's density, so that they are as sharp as the screen. A program of its own, as
// the scale is chosen before the application object exists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "branch/browser_selection_screen.h"
#include "branch/button.h"
#include "branch/install_extension_screen.h"
#include "branch/status_widget.h"
#include "core/app_context.h"
#include "core/worker.h"
#include "qdependent/application.h"
#include "qdependent/core_connector.h"
#include "qdependent/factories.h"
#include "qdependent/meta_types.h"
#include "resources/branch_resources.h"
#include "tests/branch/chosen_browser.h"
#include "tests/support/log_capture.h"
#include "tests/support/simulated_browser.h"
#include "tests/support/web_browser_double.h"

namespace Varnex::Branch {
namespace {

constexpr qreal Scale = 2;

using Kind = Core::WebBrowser::Type;

TEST(HighDpiTest, TheApplicationScalesByTheScreen) {
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling));
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps));
    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.devicePixelRatioF(), Scale);
}

// The browser's icon on the extension screen, 36×36 on the screen, is made of 72×72
// pixels.
TEST(HighDpiTest, TheBrowserIconIsMadeAtTheScreensDensity) {
    Resources::InitBranchResources();
    const BranchTests::ChosenBrowser yandex(
        std::make_shared<TestSupport::WebBrowserDouble>(Kind::Yandex, Core::VersionNumbers{24}));
    const auto connector = std::make_shared<QDependent::CoreConnector>();
    InstallExtensionScreen screen;
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    screen.SetConnector(connector);
    screen.RequestMainBrowser();
    // The icon shows once the main browser's answer has come back from the worker.
    const QLabel* label = screen.findChild<QLabel*>("browserIconLabel");
    ASSERT_TRUE(
        QTest::qWaitFor([label] { return !label->pixmap(Qt::ReturnByValue).isNull(); }, 30000));
    const QPixmap icon = label->pixmap(Qt::ReturnByValue);
    EXPECT_EQ(icon.devicePixelRatio(), Scale);
    EXPECT_EQ(icon.size(), QSize(72, 72));
}

// A browser tile's icon, 30×30 on the screen, is made of 60×60 pixels.
TEST(HighDpiTest, TheTilesIconsAreMadeAtTheScreensDensity) {
    Resources::InitBranchResources();
    TestSupport::RegistryStaging staging;
    TestSupport::InstallBrowser(staging, HKEY_CURRENT_USER, "Yandex", "Yandex", "120.0");
    BrowserSelectionScreen screen;
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    std::vector<QPixmap> icons;
    for (QPushButton* tile : screen.findChildren<QPushButton*>()) {
        if (dynamic_cast<Button*>(tile)) continue;
        icons.push_back(tile->findChild<QLabel*>()->pixmap(Qt::ReturnByValue));
    }
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].devicePixelRatio(), Scale);
    EXPECT_EQ(icons[0].size(), QSize(60, 60));
}

// The loader of a status row, 16×16 on the screen, plays frames of 32×32 pixels, which the
// row draws back at 16×16.
TEST(HighDpiTest, TheLoaderPlaysAtTheScreensDensity) {
    Resources::InitBranchResources();
    StatusWidget row("КриптоПро");
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    row.SetStatus(StatusWidget::Checking);
    auto* icon = qobject_cast<QLabel*>(row.layout()->itemAt(0)->widget());
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->movie(), nullptr);
    EXPECT_EQ(icon->movie()->currentPixmap().size(), QSize(32, 32));
    // Drawn: the frame's pixels reach the row's picture one to one, not stretched from 16.
    const QImage drawn = icon->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QImage expected(QSize(32, 32), QImage::Format_ARGB32);
    expected.fill(drawn.pixel(0, 0));  // the background, where the loader's ring is not
    QPainter(&expected).drawImage(0, 0, icon->movie()->currentImage());
    EXPECT_EQ(drawn, expected);
}

}  // namespace
}  // namespace Varnex::Branch

// The wizard's own start: its application object, on the offscreen platform at 200 %.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    static Varnex::TestSupport::TempFolder machine;
    ::setenv("VARNEX_MACHINE", machine.Utf8().c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    Varnex::QDependent::InstallFactories();
    Varnex::QDependent::Application application(argc, argv);
    Varnex::TestSupport::OpenTestLog();
    Varnex::QDependent::MetaTypes::Register();
    return RUN_ALL_TESTS();
}
