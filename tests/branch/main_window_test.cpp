// The main window: its start, the resets of a screen change, the bars on every screen and
// where they lead; the wizard walked in-process from the check to the final screen against
// the local server; and the whole program walked by the screenshot tool.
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
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "branch/browser_selection_screen.h"
#include "branch/button.h"
#include "branch/configure_computer_screen.h"
#include "branch/final_screen.h"
#include "branch/install_extension_screen.h"
#include "branch/navigation_bar.h"
#include "branch/software_list_screen.h"
#include "branch/top_bar.h"
#include "branch/welcome_screen.h"
#include "core/app_context.h"
#include "core/settings.h"
#include "core/worker.h"
#include "qdependent/crypto_pro_downloader.h"
#include "tests/branch/chosen_browser.h"
#include "tests/qdependent/form_answer.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_server.h"
#include "tests/support/web_browser_double.h"
#include "tests/winapi/drive_c_folder.h"

namespace Varnex::Branch {
namespace {

using BranchTests::ChosenBrowser;
using testing::Contains;
using testing::HasSubstr;
using TestSupport::TestServer;
using Type = Core::WebBrowser::Type;

// A configuration whose BCO group is the folder "Varnex Walk\Trust" and whose CryptoPro
// group is "Varnex Walk\Cades", served by the local server; the address to fetch it. With
// only Trust present the check finds programs missing, and configuring succeeds: the
// missing package is not mandatory and has no installer.
std::string ServeWalkConfiguration() {
    const std::string name = "main-window-walk.json";
    return TestServer::Get().Serve(
        name, R"({"installationPackages": [)"
              R"({"packageTag": "TrustPlugin", "displayName": "Walk Trust",)"
              R"( "existingCheckPath": "Varnex Walk\\Trust"},)"
              R"({"packageTag": "CryptoProCadesPlugin", "displayName": "Walk Cades",)"
              R"( "existingCheckPath": "Varnex Walk\\Cades"}]})");
}

class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        qRegisterMetaType<CheckPCScreen::Status>();  // for the signal spies
        ASSERT_TRUE(window_.Init());
    }

    template <class Widget = QWidget>
    Widget* Find(const char* name) {
        auto* widget = window_.findChild<Widget*>(name);
        if (!widget) ADD_FAILURE() << "no widget " << name;
        return widget;
    }
    QWidget* Button(const char* name) { return Find<QPushButton>(name); }
    NavigationBar* Navigation() { return Find<NavigationBar>("navigationBarWidget"); }
    QPushButton* BackButton() { return Find<QPushButton>("backButton"); }
    QPushButton* CloseButton() { return Find<QPushButton>("closeButton"); }

    // The screen the window shows now: the one visible child of the screen area.
    QWidget* Screen() {
        QLayout* layout = Find<QFrame>("screenFrame")->layout();
        return layout->count() == 1 ? layout->itemAt(0)->widget() : nullptr;
    }

    // The current screen when it is of that kind.
    template <class Kind>
    Kind* Shown() {
        return qobject_cast<Kind*>(Screen());
    }

    // Whether the done marks of the three steps are shown, in order.
    std::vector<bool> DoneMarks() {
        std::vector<bool> shown;
        for (const char* name :
             {"checkComputerDoneLabel", "configComputerDoneLabel", "activateExtensionDoneLabel"}) {
            shown.push_back(!Find<QLabel>(name)->isHidden());
        }
        return shown;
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

// Every transition's bars, and where back and close lead from there. The transitions are
// entered directly: none of these screens needs a configuration to be shown.
TEST_F(MainWindowTest, EachScreenSetsTheBarsAndBackOrCloseLeadOn) {
    enum class Leads { Check, Configure, Extension };
    struct Case {
        const char* screen;
        void (MainWindow::*transition)();
        const char* step;
        bool backShown;
        bool closeShown;
        QMargins margins;
        Leads leads;
    };
    const QMargins usual(33, 10, 30, 30);
    const Case cases[] = {
        {"configure", &MainWindow::ShowConfigureComputerScreen, "Шаг 2 из 3", true, false, usual,
         Leads::Check},
        {"software list", &MainWindow::ShowSoftwareListScreen, "Шаг 2 из 3", false, true,
         QMargins(33, 10, 0, 30), Leads::Configure},
        {"extension", &MainWindow::ShowInstallExtensionScreen, "Шаг 3 из 3", true, false, usual,
         Leads::Check},
        {"browser selection", &MainWindow::ShowBrowserSelectionScreen, "Шаг 2 из 3", false, true,
         usual, Leads::Extension},
        {"final", &MainWindow::ShowFinalScreen, "Шаг 3 из 3", true, false, usual, Leads::Extension},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        // Step 2 first: the software list and the browser selection keep the step they find.
        window_.ShowConfigureComputerScreen();
        (window_.*c.transition)();
        QPointer<QWidget> screen = Screen();

        EXPECT_EQ(Find<QLabel>("stepLabel")->text().toStdString(), c.step);
        EXPECT_EQ(!BackButton()->isHidden(), c.backShown);
        EXPECT_EQ(!CloseButton()->isHidden(), c.closeShown);
        EXPECT_TRUE(Button("continueButton")->isHidden());
        EXPECT_EQ(Find<QFrame>("screenFrame")->layout()->contentsMargins(), c.margins);

        (c.backShown ? BackButton() : CloseButton())->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(screen.isNull()) << "the screen left is destroyed";
        switch (c.leads) {
            case Leads::Check:
                EXPECT_NE(Shown<CheckPCScreen>(), nullptr);
                break;
            case Leads::Configure:
                EXPECT_NE(Shown<ConfigureComputerScreen>(), nullptr);
                break;
            case Leads::Extension:
                EXPECT_NE(Shown<InstallExtensionScreen>(), nullptr);
                break;
        }
    }
}

TEST_F(MainWindowTest, TheFinalScreenShowsAllStepsDoneAndRestartsTheCheck) {
    window_.ShowFinalScreen();
    EXPECT_EQ(Find<QLabel>("stepLabel")->text(), "Шаг 3 из 3");
    EXPECT_EQ(DoneMarks(), std::vector<bool>({true, true, true}));
    Core::AppContext::Instance().SetExtensionVariant(1);

    Screen()->findChild<QPushButton*>("restartButton")->click();

    EXPECT_NE(Shown<CheckPCScreen>(), nullptr);
    EXPECT_EQ(Find<QLabel>("stepLabel")->text(), "Шаг 1 из 3");
    EXPECT_EQ(DoneMarks(), std::vector<bool>({false, false, false}));
    EXPECT_EQ(Core::AppContext::Instance().ExtensionVariant(), 0);
}

TEST_F(MainWindowTest, TheConfiguringSetsBackAndContinue) {
    const struct {
        bool ok;
        bool continueShown;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ok);
        window_.ShowConfigureComputerScreen();
        auto* screen = Shown<ConfigureComputerScreen>();
        ASSERT_NE(screen, nullptr);

        emit screen->ConfiguringStarted();
        EXPECT_TRUE(BackButton()->isHidden());
        emit screen->Configured(c.ok);

        EXPECT_FALSE(BackButton()->isHidden());
        EXPECT_EQ(!Button("continueButton")->isHidden(), c.continueShown);
    }
    // "Далее" after success leads to the extension.
    qobject_cast<QPushButton*>(Button("continueButton"))->click();
    EXPECT_NE(Shown<InstallExtensionScreen>(), nullptr);
    EXPECT_EQ(Find<QLabel>("stepLabel")->text(), "Шаг 3 из 3");
}

TEST_F(MainWindowTest, TheExtensionScreenDrivesTheReCheckButtonAndLeadsOn) {
    const ChosenBrowser chrome(std::make_shared<TestSupport::WebBrowserDouble>(
        Type::GoogleChrome, Core::VersionNumbers{}));
    window_.ShowInstallExtensionScreen();
    auto* screen = Shown<InstallExtensionScreen>();
    ASSERT_NE(screen, nullptr);

    // The screen shows the bar's button; the bar's button re-checks on the screen, which
    // finds Google Chrome and hides the button again.
    emit screen->HideReCheckingButton(false);
    ASSERT_FALSE(Button("reCheckBrowserButton")->isHidden());
    qobject_cast<QPushButton*>(Button("reCheckBrowserButton"))->click();
    EXPECT_TRUE(Button("reCheckBrowserButton")->isHidden());

    emit screen->BrowserChange();
    auto* selection = Shown<BrowserSelectionScreen>();
    ASSERT_NE(selection, nullptr);
    emit selection->BrowserSelected();
    auto* next = Shown<InstallExtensionScreen>();
    EXPECT_NE(next, nullptr);

    emit next->ExtensionInstalled();
    EXPECT_NE(Shown<FinalScreen>(), nullptr);
}

// The window closed while a job waits for the registration form: the form is given up as
// if the user had closed it, and the program's event loop ends.
TEST_F(MainWindowTest, ClosingItWhileTheRegistrationFormWaitsGivesTheFormUpAndEnds) {
    using User = QDependent::CryptoProForm::User;
    window_.show();
    const auto delivered = std::make_shared<std::promise<User>>();
    Core::AppContext::Instance().worker()->Post(
        [delivered] { delivered->set_value(QDependent::CryptoProDownloader::RequestUser()); });
    const QPointer<QDependent::CryptoProForm> form = TestSupport::WaitForForm();
    ASSERT_FALSE(form.isNull());
    // Only a guard against a loop that never ends, no measure.
    bool ended = true;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&ended] {
        ended = false;
        QCoreApplication::exit(1);
    });
    guard.start(60000);

    QTimer::singleShot(0, &window_, &QWidget::close);
    QCoreApplication::exec();

    EXPECT_TRUE(ended) << "the event loop went on";
    EXPECT_TRUE(form.isNull()) << "the form is still there";
    if (form) form->close();  // so that a failure here holds no later test up
    std::future<User> user = delivered->get_future();
    ASSERT_EQ(user.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const User record = user.get();
    EXPECT_EQ(record.fullName, "");
    EXPECT_EQ(record.company, "");
    EXPECT_EQ(record.email, "");
}

class MainWindowWalkTest : public MainWindowTest {
protected:
    void TearDown() override {
        Core::AppContext::Instance().downloadsFolder.clear();
        Core::AppContext::Instance().SetConfigUrl("");
    }
};

// The user's road from the check to the end, with the browser of a test double.
TEST_F(MainWindowWalkTest, WalksFromTheCheckToTheFinalScreen) {
    const WinApiTests::DriveCFolder programs{"Program Files/Varnex Walk"};
    programs.WriteFile("Trust/x.dll", "x");
    const WinApiTests::DriveCFolder downloads{"varnex-walk-downloads"};
    Core::AppContext::Instance().downloadsFolder = downloads.Host();
    Core::AppContext::Instance().SetConfigUrl(ServeWalkConfiguration());
    const ChosenBrowser chrome(std::make_shared<TestSupport::WebBrowserDouble>(
        Type::GoogleChrome, Core::VersionNumbers{}));
    window_.ShowCheckPCScreen();

    QSignalSpy checked(Shown<CheckPCScreen>(), &CheckPCScreen::Checked);
    ASSERT_TRUE(checked.wait(30000));
    ASSERT_EQ(checked.at(0).at(0).value<CheckPCScreen::Status>(), CheckPCScreen::ProgramsMissing);
    qobject_cast<QPushButton*>(Button("continueButton"))->click();

    auto* configure = Shown<ConfigureComputerScreen>();
    ASSERT_NE(configure, nullptr);
    EXPECT_EQ(Find<QLabel>("stepLabel")->text(), "Шаг 2 из 3");
    configure->findChild<QPushButton*>("listOfSoftwareButton")->click();
    ASSERT_NE(Shown<SoftwareListScreen>(), nullptr);
    CloseButton()->click();
    configure = Shown<ConfigureComputerScreen>();
    ASSERT_NE(configure, nullptr);

    QSignalSpy configured(configure, &ConfigureComputerScreen::Configured);
    configure->findChild<QPushButton*>("startConfigureButton")->click();
    EXPECT_TRUE(BackButton()->isHidden()) << "hidden while configuring";
    ASSERT_TRUE(configured.wait(60000));
    ASSERT_TRUE(configured.at(0).at(0).toBool());
    EXPECT_EQ(Core::AppContext::Instance().ExtensionVariant(), 0);
    qobject_cast<QPushButton*>(Button("continueButton"))->click();

    auto* extension = Shown<InstallExtensionScreen>();
    ASSERT_NE(extension, nullptr);
    auto* install = extension->findChild<QPushButton*>("installExtensionsButton");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !install->isHidden() && install->isEnabled(); }, 30000));
    QSignalSpy installed(extension, &InstallExtensionScreen::ExtensionInstalled);
    install->click();
    ASSERT_TRUE(installed.wait(30000));
    EXPECT_NE(Shown<FinalScreen>(), nullptr);
    EXPECT_EQ(DoneMarks(), std::vector<bool>({true, true, true}));
}

// The program's own start-up on a fresh simulated machine, walked by the screenshot tool
// against the local server as far as the machine and the configuration let it.
class WizardWalk : public testing::Test {
protected:
    QProcessEnvironment Environment(const std::string& configUrl) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VARNEX_MACHINE", QString::fromStdString(machine_.Utf8()));
        environment.insert("VARNEX_CONFIG_URL", QString::fromStdString(configUrl));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        return environment;
    }

    // A machine's Start-menu browser, as the registry tool of the simulated machine adds it.
    void InstallChrome() const {
        QProcess reg;
        reg.setProcessEnvironment(Environment(""));
        reg.start(
            QStringLiteral(VARNEX_REG_TOOL),
            {"add",
             "HKCU\\Software\\Clients\\StartMenuInternet\\Google Chrome\\shell\\open\\command",
             "/ve", "/d", "C:\\Chrome\\chrome.exe", "/f"});
        ASSERT_TRUE(reg.waitForFinished(60000));
        ASSERT_EQ(reg.exitCode(), 0) << reg.readAll().toStdString();
    }

    void InstallTrustPlugin() const {
        const std::filesystem::path folder =
            std::filesystem::path(machine_.Utf8()) / "drive_c/Program Files/Varnex Walk/Trust";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "x.dll") << "x";
    }

    // Each screen the tool reported, by its label, after checking its picture; the run's
    // log, the last line, and each report saved must be files of the machine's.
    std::vector<std::string> Walk(const std::string& configUrl) {
        QProcess tool;
        tool.setProcessEnvironment(Environment(configUrl));
        tool.start(QStringLiteral(VARNEX_SCREENSHOT_TOOL),
                   QStringList{QString::fromStdString(pictures_.Utf8())});
        if (!tool.waitForFinished(240000)) ADD_FAILURE() << "the walk did not end";
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

        std::vector<std::string> labels;
        for (const QString& line : QString(tool.readAllStandardOutput()).split('\n')) {
            const int colon = line.indexOf(": ");
            if (colon < 0) continue;
            if (line.startsWith("log: ") || line.startsWith("report: ")) {
                const std::string file = line.mid(colon + 2).toStdString();
                EXPECT_EQ(file.rfind(machine_.Utf8(), 0), 0u) << file;
                EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::u8path(file)))
                    << file;
                if (line.startsWith("report: ")) reports.push_back(file);
                continue;
            }
            labels.push_back(line.left(colon).toStdString());
            const QImage picture(line.mid(colon + 2));
            if (labels.back() != "registration-form") {
                EXPECT_EQ(picture.size(), QSize(800, 500)) << line.toStdString();
            }
        }
        return labels;
    }

    std::vector<std::string> reports;

private:
    const TestSupport::TempFolder machine_;
    const TestSupport::TempFolder pictures_;
};

// The check's failure offers the report for support, which goes to the user's desktop.
TEST_F(WizardWalk, WithoutTheBankItEndsAtTheCheckAndItsReport) {
    EXPECT_THAT(Walk(TestServer::Get().Url("/files/no-such-config.json")),
                testing::ElementsAre("welcome", "check NoConnection", "check-report"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(reports[0], HasSubstr("/Desktop/Отчёт Мелвар "));
}

TEST_F(WizardWalk, WithProgramsMissingItGoesAllTheWayToTheFinalScreen) {
    InstallTrustPlugin();
    InstallChrome();
    EXPECT_THAT(Walk(ServeWalkConfiguration()),
                testing::ElementsAre("welcome", "check ProgramsMissing", "configure",
                                     "software-list", "configuring", "configured Succeeded",
                                     "extension", "browser-selection", "installing", "final"));
}

}  // namespace
}  // namespace Varnex::Branch
