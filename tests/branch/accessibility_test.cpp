// Access for everyone, on the wizard's window walked to each of its screens: the Tab key
// reaches every enabled control in the order of reading, each one read by its accessible
// name as a screen reader reads it, each one marked while it has the focus; Enter and
// Space press the focused button.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "branch/browser_selection_screen.h"
#include "branch/button.h"
#include "branch/check_pc_screen.h"
#include "branch/configure_computer_screen.h"
#include "branch/install_extension_screen.h"
#include "branch/main_window.h"
#include "branch/status_widget.h"
#include "branch/top_bar.h"
#include "core/app_context.h"
#include "tests/branch/chosen_browser.h"
#include "tests/support/simulated_browser.h"
#include "tests/support/test_server.h"
#include "tests/support/web_browser_double.h"
#include "tests/winapi/drive_c_folder.h"

namespace Varnex::Branch {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using TestSupport::TestServer;
using Kind = Core::WebBrowser::Type;

std::string AccessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name).toStdString() : "(no interface)";
}

// The shortest run that the walk repeats from its start.
std::vector<QWidget*> Cycle(const std::vector<QWidget*>& walk) {
    for (std::size_t period = 1; period <= walk.size() / 2; ++period) {
        bool repeats = true;
        for (std::size_t i = period; i < walk.size() && repeats; ++i) {
            repeats = walk[i] == walk[i - period];
        }
        if (repeats) return {walk.begin(), walk.begin() + static_cast<long>(period)};
    }
    return walk;
}

class AccessibilityTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Running());
        Core::AppContext::Instance().downloadsFolder = downloads_.Host();
        ASSERT_TRUE(window_.Init());
        window_.show();
        QApplication::setActiveWindow(&window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }
    void TearDown() override {
        Core::AppContext::Instance().downloadsFolder.clear();
        Core::AppContext::Instance().SetConfigUrl("");
    }

    // The controls the Tab key visits, once round, from the first of `expected` on.
    std::vector<QWidget*> TabCycle(const std::string& first) {
        // A new screen shows, and the one it replaced goes, once events are handled.
        QTest::qWait(0);
        std::vector<QWidget*> walk;
        for (int step = 0; step < 40; ++step) {
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : &window_, Qt::Key_Tab);
            walk.push_back(QApplication::focusWidget());
        }
        std::vector<QWidget*> cycle = Cycle(walk);
        for (std::size_t start = 0; start < cycle.size(); ++start) {
            if (cycle[start] && AccessibleName(cycle[start]) == first) {
                std::rotate(cycle.begin(), cycle.begin() + static_cast<long>(start), cycle.end());
                break;
            }
        }
        return cycle;
    }

    // Each stop of the Tab key by its accessible name, in order; every one is marked while
    // it has the focus, and a push button takes Enter.
    std::vector<std::string> Stops(const std::string& first) {
        std::vector<std::string> names;
        const std::vector<QWidget*> cycle = TabCycle(first);
        for (QWidget* widget : cycle) {
            if (!widget) {
                names.push_back("(nothing)");
                continue;
            }
            names.push_back(AccessibleName(widget));
            if (names.size() > 1 && widget == cycle[names.size() - 2])
                continue;  // a label's next link
            ExpectFocusMarked(*widget);
            if (auto* button = qobject_cast<QPushButton*>(widget)) {
                EXPECT_TRUE(button->autoDefault()) << names.back() << " takes no Enter";
            }
        }
        return names;
    }

    // The control looks other with the focus than without.
    void ExpectFocusMarked(QWidget& widget) {
        widget.setFocus(Qt::TabFocusReason);
        const QImage focused = widget.grab().toImage();
        widget.clearFocus();
        const QImage unfocused = widget.grab().toImage();
        EXPECT_NE(focused, unfocused) << AccessibleName(&widget) << " shows no focus";
        widget.setFocus(Qt::TabFocusReason);
    }

    // The screen the window shows now, when it is of that kind.
    template <class Screen>
    Screen* Shown() {
        QLayout* area = window_.findChild<QFrame*>("screenFrame")->layout();
        return area->count() == 1 ? qobject_cast<Screen*>(area->itemAt(0)->widget()) : nullptr;
    }

    // Runs the check against the configuration at that address.
    CheckPCScreen::Status Check(const std::string& configuration) {
        qRegisterMetaType<CheckPCScreen::Status>();
        Core::AppContext::Instance().SetConfigUrl(configuration);
        window_.ShowCheckPCScreen();
        auto* screen = Shown<CheckPCScreen>();
        QSignalSpy checked(screen, &CheckPCScreen::Checked);
        if (!checked.wait(30000)) ADD_FAILURE() << "no result";
        QTest::qWait(0);
        return checked.isEmpty() ? CheckPCScreen::NoConnection
                                 : checked.at(0).at(0).value<CheckPCScreen::Status>();
    }

    std::string ServeConfiguration(const std::string& packages) const {
        return server_.Serve(std::string("accessibility-") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 ".json",
                             R"({"installationPackages": [)" + packages + "]}");
    }

    const TestServer& server_ = TestServer::Get();
    const WinApiTests::DriveCFolder downloads_{"varnex-accessibility-downloads"};
    MainWindow window_;
};

const char* const Report = "Сохранить отчёт для службы поддержки";

TEST_F(AccessibilityTest, WelcomeAndACheckWithoutAConnection) {
    EXPECT_THAT(Stops("Начать проверку"), ElementsAre("Начать проверку"));

    ASSERT_EQ(Check(server_.Url("/files/accessibility-none.json")), CheckPCScreen::NoConnection);
    // "Далее" is there but disabled.
    EXPECT_THAT(Stops("Назад"), ElementsAre("Назад", Report, "Проверить повторно"));
}

TEST_F(AccessibilityTest, ConfigureScreenChoosingFailingAndTheSoftwareList) {
    const std::string cades =
        R"({"packageTag": "CryptoProCadesPlugin", "displayName": "Varnex A11y Cades",)"
        R"( "mandatoryDelivery": true, "installerName": "setup.exe", "directUrl": ")" +
        server_.Url("/files/accessibility-missing.exe") + "\"}";
    const std::string trust =
        R"({"packageTag": "TrustPlugin", "displayName": "Varnex A11y Trust"})";
    ASSERT_EQ(Check(ServeConfiguration(cades + "," + trust)), CheckPCScreen::ProgramsMissing);
    window_.ShowConfigureComputerScreen();
    // The three choices are one stop, as radio buttons are, the checked one; the licence
    // line takes the focus, then each of its two links.
    const char* const links = "ООО \"Крипто-про\", АО \"Актив-софт\" и ";
    EXPECT_THAT(Stops("Назад"), ElementsAre("Назад", "Выбрать всё", "Начать установку", links,
                                            links, links, "перечень устанавливаемого ПО"));
    // The arrow keys move the choice.
    auto* all = Shown<ConfigureComputerScreen>()->findChild<QCheckBox*>("pkgGroupAllCheckBox");
    all->setFocus(Qt::TabFocusReason);
    QTest::keyClick(all, Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "pkgGroupCryptoProCheckBox");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(Shown<ConfigureComputerScreen>()
                    ->findChild<QCheckBox*>("pkgGroupCryptoProCheckBox")
                    ->isChecked());

    window_.ShowSoftwareListScreen();
    EXPECT_THAT(Stops("Закрыть"), ElementsAre("Закрыть", "Перечень устанавливаемого ПО"));

    window_.ShowConfigureComputerScreen();
    auto* screen = Shown<ConfigureComputerScreen>();
    QSignalSpy configured(screen, &ConfigureComputerScreen::Configured);
    screen->findChild<QPushButton*>("startConfigureButton")->click();
    ASSERT_TRUE(configured.wait(60000));
    ASSERT_FALSE(configured.at(0).at(0).toBool());
    // The choice stays, frozen: only the box chosen can take the focus.
    EXPECT_THAT(Stops("Назад"), ElementsAre("Назад", "Выбрать всё", "Перезапустить настройку",
                                            "Настроить вручную", Report));
}

TEST_F(AccessibilityTest, ExtensionScreenReadyOrMissingAndTheBrowserSelection) {
    TestSupport::RegistryStaging staging;  // a machine of its own, with two browsers
    TestSupport::InstallBrowser(staging, HKEY_CURRENT_USER, "Yandex", "Yandex", "120.0");
    TestSupport::InstallBrowser(staging, HKEY_CURRENT_USER, "Google Chrome", "Google Chrome",
                                "120.0");
    const WinApiTests::DriveCFolder downloads{"varnex-accessibility-downloads"};
    Core::AppContext::Instance().downloadsFolder = downloads.Host();
    ASSERT_EQ(Check(ServeConfiguration("")), CheckPCScreen::AllInstalled);
    {
        const BranchTests::ChosenBrowser chrome(std::make_shared<TestSupport::WebBrowserDouble>(
            Kind::GoogleChrome, Core::VersionNumbers{120}));
        window_.ShowInstallExtensionScreen();
        auto* screen = Shown<InstallExtensionScreen>();
        ASSERT_TRUE(QTest::qWaitFor(
            [screen] {
                return !screen->findChild<QLabel*>("browserIconLabel")
                            ->pixmap(Qt::ReturnByValue)
                            .isNull();
            },
            30000));
        QTest::qWait(100);
        EXPECT_THAT(Stops("Назад"), ElementsAre("Назад", "Изменить", "Установить расширение"));
        const auto* change = screen->findChild<QPushButton*>("browserChangeButton");
        EXPECT_EQ(QAccessible::queryAccessibleInterface(const_cast<QPushButton*>(change))
                      ->text(QAccessible::Description)
                      .toStdString(),
                  "Выбрать другой браузер");
    }
    // No browser chosen: "Выбрать" is disabled and "Отменить" hidden until a tile is.
    Core::AppContext::Instance().SetChosenBrowser(nullptr);
    window_.ShowBrowserSelectionScreen();
    EXPECT_THAT(Stops("Закрыть"), ElementsAre("Закрыть", "Яндекс Браузер", "Google Chrome"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_THAT(Stops("Закрыть"),
                ElementsAre("Закрыть", "Яндекс Браузер", "Google Chrome", "Выбрать", "Отменить"));
    {
        const BranchTests::ChosenBrowser edge(std::make_shared<TestSupport::WebBrowserDouble>(
            Kind::MicrosoftEdge, Core::VersionNumbers{120}));
        window_.ShowInstallExtensionScreen();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !window_.findChild<QPushButton*>("reCheckBrowserButton")->isHidden(); },
            30000));
        EXPECT_THAT(Stops("Назад"),
                    ElementsAre("Назад", "Установить", Report, "Я установил браузер"));
    }
    window_.ShowFinalScreen();
    EXPECT_THAT(Stops("Назад"),
                ElementsAre("Назад", "Перейти в интернет-банк", "Перезапустить помощник"));
}

// The status rows' icons say what they show: loading, ready, not ready.
TEST(AccessibleStatusRowTest, TheIconIsReadByItsMeaning) {
    StatusWidget row("КриптоПро");
    QLabel* icon = qobject_cast<QLabel*>(row.layout()->itemAt(0)->widget());
    ASSERT_NE(icon, nullptr);
    const struct {
        int state;
        const char* name;
    } cases[] = {{StatusWidget::Checking, "Выполняется"},
                 {StatusWidget::Ready, "Готово"},
                 {StatusWidget::NotReady, "Не готово"},
                 {StatusWidget::Idle, ""}};
    for (const auto& c : cases) {
        row.SetStatus(c.state);
        EXPECT_EQ(AccessibleName(icon), c.name) << c.state;
    }
}

// Enter, the keypad's Enter and Space each press the focused button: a button of the bank's
// looks, a top-bar button with its text in a label, a browser tile.
TEST(KeyboardPressTest, EnterAndSpacePressTheFocusedButton) {
    TestSupport::RegistryStaging staging;
    TestSupport::InstallBrowser(staging, HKEY_CURRENT_USER, "Yandex", "Yandex", "120.0");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new Button;
    button->SetStyle(Button::Filled);
    button->setText("Далее");
    auto* bar = new TopBar;
    auto* selection = new BrowserSelectionScreen;
    layout->addWidget(button);
    layout->addWidget(bar);
    layout->addWidget(selection);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QAbstractButton* tile = nullptr;
    for (QPushButton* candidate : selection->findChildren<QPushButton*>()) {
        if (!dynamic_cast<Button*>(candidate)) tile = candidate;
    }
    ASSERT_NE(tile, nullptr);
    for (QAbstractButton* pressed : {static_cast<QAbstractButton*>(button),
                                     bar->findChild<QAbstractButton*>("backButton"), tile}) {
        SCOPED_TRACE(AccessibleName(pressed));
        QSignalSpy clicked(pressed, &QAbstractButton::clicked);
        pressed->setFocus(Qt::TabFocusReason);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            QTest::keyClick(pressed, key);
        }
        EXPECT_EQ(clicked.count(), 3);
    }
}

}  // namespace
}  // namespace Varnex::Branch
