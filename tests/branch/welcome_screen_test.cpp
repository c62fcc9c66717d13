// The welcome screen's form, texts and its one signal.
#include "branch/welcome_screen.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>
#include <string>

#include "branch/button.h"
#include "tests/branch/form_reading.h"
#include "tests/branch/rich_text.h"

namespace Varnex::Branch {
namespace {

using BranchTests::Find;
using BranchTests::PlainText;

TEST(WelcomeScreenTest, FormByName) {
    const std::vector<BranchTests::NamedObject> objects = {
        {"verticalLayout", "QVBoxLayout"},   {"mainFrame", "QFrame"},
        {"verticalLayout_4", "QVBoxLayout"}, {"descriptionFrame", "QFrame"},
        {"verticalLayout_2", "QVBoxLayout"}, {"titleLabel", "QLabel"},
        {"descriptionLabel", "QLabel"},      {"startButton", "QPushButton"},
    };
    const WelcomeScreen screen;
    EXPECT_EQ(screen.objectName(), "WelcomeScreen");
    EXPECT_EQ(screen.focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(screen.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(screen.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    BranchTests::ExpectObjects(screen, objects);
    EXPECT_NE(dynamic_cast<Button*>(&Find<QPushButton>(screen, "startButton")), nullptr);
    EXPECT_EQ(Find<QFrame>(screen, "mainFrame").layout()->spacing(), 40);
    EXPECT_EQ(Find<QFrame>(screen, "descriptionFrame").layout()->spacing(), 22);
}

TEST(WelcomeScreenTest, TextsReadAsWritten) {
    const WelcomeScreen screen;
    EXPECT_EQ(PlainText(Find<QLabel>(screen, "titleLabel").text()),
              "Добро пожаловать в помощник установки\nпрограммного обеспечения\n"
              "Бизнес Платформа Мелвар ");
    EXPECT_EQ(PlainText(Find<QLabel>(screen, "descriptionLabel").text()),
              "Проверим ваш компьютер и автоматически установим все необходимые\n"
              "программы и плагины для корректной работы в Бизнес Платформе Мелвар ");
    EXPECT_EQ(Find<QPushButton>(screen, "startButton").text().toStdString(), "Начать проверку");
}

TEST(WelcomeScreenTest, StartButtonIsFilledAndOfFixedSize) {
    WelcomeScreen screen;
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    const QPushButton& button = Find<QPushButton>(screen, "startButton");
    EXPECT_EQ(button.size(), QSize(149, 40));
    Button filled;
    filled.SetStyle(Button::Filled);
    EXPECT_EQ(button.styleSheet(), filled.styleSheet());
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}

TEST(WelcomeScreenTest, StartButtonAsksToStart) {
    WelcomeScreen screen;
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    QSignalSpy started(&screen, &WelcomeScreen::StartButtonClicked);
    QTest::mouseClick(&Find<QPushButton>(screen, "startButton"), Qt::LeftButton);
    EXPECT_EQ(started.count(), 1);
}

}  // namespace
}  // namespace Varnex::Branch
