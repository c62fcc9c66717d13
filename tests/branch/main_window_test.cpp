// The main window: its start, the resets of a screen change, the check's results on the
// bars; and the whole program walked to the check's result by the screenshot tool.
#include "branch/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <string>

#include "branch/button.h"
#include "branch/navigation_bar.h"
#include "branch/top_bar.h"
#include "branch/welcome_screen.h"
#include "core/app_context.h"
#include "core/settings.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_server.h"

namespace Varnex::Branch {
namespace {

using testing::Contains;
using testing::HasSubstr;
using TestSupport::TestServer;

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window_.Init()); }

    template <class Widget = QWidget>
    Widget* Find(const char* name) {
        auto* widget = window_.findChild<Widget*>(name);
        if (!widget) ADD_FAILURE() << "no widget " << name;
        return widget;
    }
    QWidget* Button(const char* name) { return Find<QPushButton>(name); }
    TopBar* Top() { return Find<TopBar>("topBarWidget"); }
    NavigationBar* Navigation() { return Find<NavigationBar>("navigationBarWidget"); }
    QWidget* BackButton() { return Top()->findChildren<QPushButton*>().value(0); }
    QWidget* CloseButton() { return Top()->findChildren<QPushButton*>().value(1); }

    // The screen the window shows now: the one visible child of the screen area.
    QWidget* Screen() {
        QLayout* layout = Find<QFrame>("screenFrame")->layout();
        return layout->count() == 1 ? layout->itemAt(0)->widget() : nullptr;
    }

    MainWindow window_;
};

TEST_F(MainWindowTest, StartsWithTheWelcomeScreenAndTheBottomStrip) {
    window_.show();
    EXPECT_NE(qobject_cast<WelcomeScreen*>(Screen()), nullptr);
    EXPECT_EQ(window_.windowTitle(), "Помощник установки ПО Бизнес-платформа Мелвар");
    EXPECT_EQ(window_.size(), QSize(800, 500));
    EXPECT_TRUE(Navigation()->isHidden());
    EXPECT_FALSE(Find<QFrame>("licenseFrame")->isHidden());
    EXPECT_EQ(Find<QLabel>("versionLabel")->text(), "Версия 1.5.5");
    EXPECT_TRUE(BackButton()->isHidden());
    EXPECT_TRUE(CloseButton()->isHidden());
    EXPECT_EQ(Core::AppContext::Instance().ConfigUrl(), Core::Settings::ConfigUrl());
}

TEST_F(MainWindowTest, ChangingTheScreenResetsTheBarsAndRetiresTheOldScreen) {
    window_.SetScreen(new QWidget);  // replaces the welcome screen
    QPointer<QWidget> first = Screen();
    window_.OnChecked(CheckPCScreen::AllInstalled);

    window_.SetScreen(new QWidget);
    QSignalSpy repeat(Navigation(), &NavigationBar::RepeatCheckingButtonClicked);

    EXPECT_NE(Screen(), first.data());
    EXPECT_FALSE(first.isNull()) << "deleted before control is back in the event loop";
    EXPECT_TRUE(first->isHidden());
    EXPECT_TRUE(first->signalsBlocked());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(BackButton()->isHidden());
    EXPECT_TRUE(CloseButton()->isHidden());
    for (const char* name : {"continueButton", "repeatCheckingButton", "reCheckBrowserButton"}) {
        EXPECT_TRUE(Button(name)->isHidden()) << name;
    }
    EXPECT_EQ(Find<QFrame>("screenFrame")->layout()->contentsMargins(), QMargins(33, 10, 30, 30));
    // The check's "Проверить повторно" no longer leads anywhere.
    Navigation()->OnRepeatCheckingButtonClicked();
    EXPECT_EQ(repeat.count(), 1);
    EXPECT_EQ(qobject_cast<CheckPCScreen*>(Screen()), nullptr);
}

TEST_F(MainWindowTest, TheCheckResultSetsTheBars) {
    const struct {
        CheckPCScreen::Status status;
        bool continueEnabled;
        int repeatLook;
    } cases[] = {{CheckPCScreen::NoConnection, false, Button::TextLink},
                 {CheckPCScreen::ProgramsMissing, true, Button::GreyTextLink},
                 {CheckPCScreen::AllInstalled, true, Button::GreyTextLink}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        window_.SetScreen(new QWidget);
        window_.OnCheckingStarted();
        EXPECT_TRUE(BackButton()->isHidden());

        window_.OnChecked(c.status);

        EXPECT_FALSE(BackButton()->isHidden());
        EXPECT_FALSE(Button("continueButton")->isHidden());
        EXPECT_EQ(Button("continueButton")->isEnabled(), c.continueEnabled);
        EXPECT_FALSE(Button("repeatCheckingButton")->isHidden());
        Branch::Button look;
        look.SetStyle(c.repeatLook);
        EXPECT_EQ(Button("repeatCheckingButton")->styleSheet(), look.styleSheet());
    }
}

TEST_F(MainWindowTest, StartLeadsToANewCheckAtStepOne) {
    TestSupport::ScopedVariable unreachable(
        "VARNEX_CONFIG_URL", TestServer::Get().Url("/files/no-such-config.json").c_str());
    ASSERT_TRUE(window_.Init());
    Core::AppContext::Instance().SetExtensionVariant(2);

    Screen()->findChild<QPushButton*>("startButton")->click();

    auto* check = qobject_cast<CheckPCScreen*>(Screen());
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(Core::AppContext::Instance().ExtensionVariant(), 0);
    EXPECT_FALSE(Navigation()->isHidden());
    EXPECT_TRUE(Find<QFrame>("licenseFrame")->isHidden());
    EXPECT_EQ(Find<QLabel>("stepLabel")->text(), "Шаг 1 из 3");
    EXPECT_TRUE(BackButton()->isHidden()) << "hidden while the check runs";

    QSignalSpy checked(check, &CheckPCScreen::Checked);
    ASSERT_TRUE(checked.wait(30000));
    EXPECT_EQ(checked.at(0).at(0).value<CheckPCScreen::Status>(), CheckPCScreen::NoConnection);
    EXPECT_FALSE(BackButton()->isHidden());
    EXPECT_FALSE(Button("continueButton")->isEnabled());

    // "Проверить повторно" makes a new check screen.
    qobject_cast<QPushButton*>(Button("repeatCheckingButton"))->click();
    EXPECT_NE(qobject_cast<CheckPCScreen*>(Screen()), check);
    EXPECT_NE(qobject_cast<CheckPCScreen*>(Screen()), nullptr);
}

// The program's own start-up on a fresh simulated machine, walked by the screenshot tool
// from the welcome screen to the check's result against the local server.
TEST(WizardWalk, ReachesTheCheckResultAndRendersEachScreen) {
    const TestServer& server = TestServer::Get();
    TestSupport::TempFolder machine;
    TestSupport::TempFolder pictures;
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VARNEX_MACHINE", QString::fromStdString(machine.Utf8()));
    environment.insert("VARNEX_CONFIG_URL",
                       QString::fromStdString(server.Url("/files/no-such-config.json")));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    tool.setProcessEnvironment(environment);

    tool.start(QStringLiteral(VARNEX_SCREENSHOT_TOOL),
               QStringList{QString::fromStdString(pictures.Utf8())});
    ASSERT_TRUE(tool.waitForFinished(120000));

    const QString output = tool.readAllStandardOutput();
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_THAT(output.toStdString(), HasSubstr("welcome: "));
    EXPECT_THAT(output.toStdString(), HasSubstr("check NoConnection: "));
    for (const char* name : {"welcome.png", "check.png"}) {
        const QImage picture(QString::fromStdString(pictures.Utf8()) + "/" + name);
        EXPECT_EQ(picture.size(), QSize(800, 500)) << name;
    }
}

}  // namespace
}  // namespace Varnex::Branch
