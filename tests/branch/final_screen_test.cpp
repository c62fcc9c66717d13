// The final screen's form and texts, the internet bank opened in the chosen browser, and
// the restart it asks for.
#include "branch/final_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <stdexcept>
#include <string>

#include "branch/button.h"
#include "tests/branch/chosen_browser.h"
#include "tests/branch/form_reading.h"
#include "tests/branch/rich_text.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/web_browser_double.h"

namespace Varnex::Branch {
namespace {

using BranchTests::ChosenBrowser;
using BranchTests::Find;
using BranchTests::PlainText;
using testing::ElementsAre;
using testing::IsEmpty;
using Type = Core::WebBrowser::Type;

// Drives a FinalScreen from the outside: child widgets are fetched by object name, read for size,
// text and style, and clicked to see what follows. Each test builds its own screen, so no widget
// state passes between them. The bank tests set up a browser double, or null, through
// ChosenBrowser before the screen exists, then read the addresses the double recorded or the
// captured log. Renaming an object in the form breaks these tests, since Find throws and
// ExpectObjects reports a failure for a missing name.
TEST(FinalScreenTest, FormByName) {
    const std::vector<BranchTests::NamedObject> objects = {
        {"verticalLayout_2", "QVBoxLayout"},   {"finalScreenFrame", "QFrame"},
        {"verticalLayout", "QVBoxLayout"},     {"descriptionFrame", "QFrame"},
        {"horizontalLayout_2", "QHBoxLayout"}, {"roundSuccessLabel", "QLabel"},
        {"descriptionLabel", "QLabel"},        {"buttonsFrame", "QFrame"},
        {"horizontalLayout", "QHBoxLayout"},   {"goToBankButton", "QPushButton"},
        {"restartButton", "QPushButton"},
    };
    const FinalScreen screen;
    EXPECT_EQ(screen.objectName(), "FinalScreen");
    EXPECT_EQ(screen.size(), QSize(701, 465));
    // Kinds are matched with inherits(), so a Button subclass still passes as "QPushButton"; the
    // exact class of the buttons is checked in the next test.
    BranchTests::ExpectObjects(screen, objects);
    EXPECT_EQ(Find<QFrame>(screen, "finalScreenFrame").layout()->spacing(), 32);
    EXPECT_EQ(Find<QFrame>(screen, "descriptionFrame").layout()->spacing(), 13);
    EXPECT_EQ(Find<QFrame>(screen, "buttonsFrame").layout()->spacing(), 10);
    const QLabel& mark = Find<QLabel>(screen, "roundSuccessLabel");
    EXPECT_EQ(mark.minimumSize(), QSize(44, 44));
    EXPECT_EQ(mark.maximumSize(), QSize(44, 44));
    EXPECT_TRUE(mark.hasScaledContents());
    EXPECT_FALSE(mark.pixmap(Qt::ReturnByValue).isNull());
}

TEST(FinalScreenTest, TextsAndButtonLooks) {
    FinalScreen screen;
    // Layouts give children their final geometry when the window is shown, and the button sizes
    // below depend on that.
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_EQ(PlainText(Find<QLabel>(screen, "descriptionLabel").text()),
              "Все программы, необходимые для работы\nс сертификатом в интернет-банке\n"
              "Бизнес Платформа Мелвар успешно установлены ");
    const struct {
        const char* name;
        const char* text;
        int look;
    } buttons[] = {{"goToBankButton", "Перейти в интернет-банк", Button::Filled},
                   {"restartButton", "Перезапустить помощник", Button::Outlined}};
    for (const auto& b : buttons) {
        const QPushButton& button = Find<QPushButton>(screen, b.name);
        EXPECT_NE(dynamic_cast<const Button*>(&button), nullptr) << b.name;
        EXPECT_EQ(button.text().toStdString(), b.text);
        EXPECT_EQ(button.size(), QSize(208, 40)) << b.name;
        // The expected style sheet comes from a fresh Button given the same style, so a change to
        // the look itself needs no edit here.
        Button look;
        look.SetStyle(b.look);
        EXPECT_EQ(button.styleSheet(), look.styleSheet()) << b.name;
    }
}

TEST(FinalScreenTest, GoToBankOpensTheBankInTheChosenBrowser) {
    const TestSupport::ScopedVariable bank("VARNEX_INTERNET_BANK_HOST", "ibank.test.example");
    const auto browser =
        std::make_shared<TestSupport::WebBrowserDouble>(Type::GoogleChrome, Core::VersionNumbers{});
    const ChosenBrowser chosen(browser);
    FinalScreen screen;

    Find<QPushButton>(screen, "goToBankButton").click();

    // ElementsAre wants exactly one entry, so opening the bank twice on one click fails too.
    EXPECT_THAT(browser->opened, ElementsAre("https://ibank.test.example"));
}

TEST(FinalScreenTest, GoToBankWithoutABrowserDoesAndReportsNothing) {
    const ChosenBrowser none(nullptr);
    FinalScreen screen;
    // Capture starts after the screen is built, so only lines logged from here on count.
    const TestSupport::LogCapture log;

    Find<QPushButton>(screen, "goToBankButton").click();

    EXPECT_THAT(log.Lines(), IsEmpty());
}

TEST(FinalScreenTest, RestartAsksForANewRun) {
    FinalScreen screen;
    // The spy must be attached before the click, as it misses earlier emissions; a doubled
    // connection would give 2.
    QSignalSpy restart(&screen, &FinalScreen::OnRestartClicked);
    Find<QPushButton>(screen, "restartButton").click();
    EXPECT_EQ(restart.count(), 1);
}

}  // namespace
}  // namespace Varnex::Branch
