// The wizard's two bars as the main window drives them: which button signals what, which
// operation reaches which button, the steps of the navigation bar, and the looks, names
// and sizes the main window and the designers count on. Icons and fonts may be missing in
// a test run, so nothing here looks at pixels.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTextDocumentFragment>
#include <QWindow>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "branch/button.h"
#include "branch/navigation_bar.h"
#include "branch/top_bar.h"
#include "tests/branch/form_reading.h"

namespace Varnex::Branch {
namespace {

using BranchTests::Declarations;
using BranchTests::Find;
using BranchTests::OwnMethods;
using testing::ElementsAre;
using testing::UnorderedElementsAre;

// Throws instead of using a fatal assertion, which would only leave this helper and let the test
// go on with a bar that is not on screen. Once it returns, the widget has the window handle that
// the click tests send events to.
void Show(QWidget& widget) {
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget)) throw std::runtime_error("bar not shown");
}

// The lines a rich text shows.
std::vector<std::string> Lines(const QString& html) {
    // A <br/> is a line separator inside its paragraph.
    const QString plain =
        QTextDocumentFragment::fromHtml(html).toPlainText().replace(QChar::LineSeparator, '\n');
    std::vector<std::string> lines;
    // Splitting keeps empty parts, so a blank line in the text comes back as an empty string and
    // counts in a comparison.
    for (const QString& line : plain.split('\n')) {
        lines.push_back(line.toStdString());
    }
    return lines;
}

// The expected look comes from a fresh Button given the same style, so these tests check which
// look a button wears and need no change when the style sheet of a look does.
std::string LookOf(int style) {
    Button reference;
    reference.SetStyle(style);
    return reference.styleSheet().toStdString();
}

// ---- Top bar ----

struct TopBarButton {
    const char* name;
    // Expected as both the minimum and the maximum size, which means the button cannot be resized
    // by its layout.
    QSize size;
    QSize iconSize;
    const char* text;
};

const TopBarButton BackButton{"backButton", {70, 20}, {16, 16}, "Назад"};
const TopBarButton CloseButton{"closeButton", {90, 20}, {10, 10}, "Закрыть"};

// Index 0 is the icon and index 1 the text. The face is a layout of labels inside the button, so
// the button's own text() would not give the caption. A missing layout, item or label ends the
// test with an exception rather than a null dereference.
QLabel& FaceLabel(const QPushButton& button, int index) {
    const QLayout* face = button.layout();
    if (!face || index >= face->count()) throw std::runtime_error("no label on the button");
    auto* label = qobject_cast<QLabel*>(face->itemAt(index)->widget());
    if (!label) throw std::runtime_error("a button's face holds no label");
    return *label;
}

TEST(TopBarTest, ButtonsAreFlatWithAnIconThenATextLeftAligned) {
    TopBar bar;
    for (const TopBarButton& expected : {BackButton, CloseButton}) {
        SCOPED_TRACE(expected.name);
        const QPushButton& button = Find<QPushButton>(bar, expected.name);
        EXPECT_EQ(button.minimumSize(), expected.size);
        EXPECT_EQ(button.maximumSize(), expected.size);
        // Compared as a whole string, so even a change of spacing in the sheet fails here, while
        // the text label's sheet below is compared by its declarations in whatever order they
        // stand.
        EXPECT_EQ(button.styleSheet().toStdString(), "QPushButton {border: none;}");
        EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);

        const QLayout& face = *button.layout();
        EXPECT_EQ(face.count(), 2);
        EXPECT_EQ(face.spacing(), 8);
        EXPECT_EQ(face.contentsMargins(), QMargins(0, 0, 0, 0));
        EXPECT_EQ(face.alignment(), Qt::AlignLeft);
        const QLabel& icon = FaceLabel(button, 0);
        EXPECT_EQ(icon.minimumSize(), expected.iconSize);
        EXPECT_EQ(icon.maximumSize(), expected.iconSize);
        EXPECT_TRUE(icon.hasScaledContents());
        // An icon may be missing in a test run, so the picture itself is not checked; what must
        // hold is that the label shows no text in its place.
        EXPECT_TRUE(icon.text().isEmpty()) << icon.text().toStdString();
        const QLabel& text = FaceLabel(button, 1);
        EXPECT_EQ(text.text().toStdString(), expected.text);
        EXPECT_THAT(Declarations(text.styleSheet()),
                    UnorderedElementsAre("font-style: normal", "font-weight: 400",
                                         "font-size: 14px", "line-height: 20px", "color: #22242B"));
    }
}

TEST(TopBarTest, BackThenCloseFromTheLeftEdge) {
    TopBar bar;
    const QLayout& layout = *bar.layout();
    EXPECT_EQ(layout.contentsMargins(), QMargins(10, 0, 0, 0));
    ASSERT_EQ(layout.count(), 2);
    // Compares addresses, so the item must be the very button found by name and not just one of
    // the same type.
    EXPECT_EQ(layout.itemAt(0)->widget(), &Find<QPushButton>(bar, BackButton.name));
    EXPECT_EQ(layout.itemAt(1)->widget(), &Find<QPushButton>(bar, CloseButton.name));
    EXPECT_EQ(layout.itemAt(0)->alignment(), Qt::AlignLeft);
    EXPECT_EQ(layout.itemAt(1)->alignment(), Qt::AlignLeft);
}

// A click anywhere on the button's face, its text label too, is the button's click.
TEST(TopBarTest, ClickOnEachButtonsTextSignalsThatButtonOnly) {
    struct Case {
        const TopBarButton& button;
        int backClicks;
        int closeClicks;
    };
    // A new bar and new spies for each case start the counts at zero, so a click on one button
    // cannot be counted in the other's case.
    for (const Case& c : {Case{BackButton, 1, 0}, Case{CloseButton, 0, 1}}) {
        SCOPED_TRACE(c.button.name);
        TopBar bar;
        Show(bar);
        QSignalSpy back(&bar, &TopBar::BackButtonClicked);
        QSignalSpy close(&bar, &TopBar::CloseButtonClicked);
        const QLabel& text = FaceLabel(Find<QPushButton>(bar, c.button.name), 1);
        // The centre of the text label is mapped to the bar's coordinates, which are also the
        // window's because the bar is shown as a top-level widget.
        const QPoint where = text.mapTo(&bar, text.rect().center());
        // The click goes to the window and Qt picks the widget under the point. Sent straight to
        // the button, it would pass even if the label on top kept mouse events to itself.
        QTest::mouseClick(bar.windowHandle(), Qt::LeftButton, Qt::NoModifier, where);
        EXPECT_EQ(back.count(), c.backClicks);
        EXPECT_EQ(close.count(), c.closeClicks);
    }
}

TEST(TopBarTest, HidingOneButtonLeavesTheOther) {
    struct Case {
        // A pointer to the member function lets one loop run both operations, each with the button
        // it must hide and the one it must leave alone.
        void (TopBar::*hide)(bool);
        const char* hidden;
        const char* other;
    };
    const Case cases[] = {
        {&TopBar::HideBackButton, BackButton.name, CloseButton.name},
        {&TopBar::HideCloseButton, CloseButton.name, BackButton.name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hidden);
        TopBar bar;
        (bar.*c.hide)(true);
        // The bar is never shown in this test, so isVisible() would be false for both buttons.
        // isHidden() tells whether the button itself was hidden, whatever the state of its parent.
        EXPECT_TRUE(Find<QPushButton>(bar, c.hidden).isHidden());
        EXPECT_FALSE(Find<QPushButton>(bar, c.other).isHidden());
        (bar.*c.hide)(false);
        EXPECT_FALSE(Find<QPushButton>(bar, c.hidden).isHidden());
        EXPECT_FALSE(Find<QPushButton>(bar, c.other).isHidden());
    }
}

TEST(TopBarTest, SignalsThenSlotsInTheirFixedOrder) {
    // ElementsAre checks the number and the order as well as the names, so adding, renaming or
    // moving a signal or slot of TopBar means changing this list too.
    EXPECT_THAT(OwnMethods(TopBar::staticMetaObject),
                ElementsAre("signal BackButtonClicked()", "signal CloseButtonClicked()",
                            "slot OnBackButtonClicked()", "slot OnCloseButtonClicked()"));
}

// ---- Navigation bar ----

const char* const ActionButtons[] = {"continueButton", "repeatCheckingButton",
                                     "reCheckBrowserButton"};

// Compared character by character with the label's sheet, including the order of the declarations
// and the missing spaces after the semicolons. It differs from BlueStep only in the colour.
const std::string GreyStep =
    "font-family: 'Melvar Group UI';font-style: normal;font-weight: 400;font-size: 14px;"
    "line-height: 20px;color: #7B7E86;";
const std::string BlueStep =
    "font-family: 'Melvar Group UI';font-style: normal;font-weight: 400;font-size: 14px;"
    "line-height: 20px;color: #0062FF;";

TEST(NavigationBarTest, StartsBeforeTheFirstStepWithContinueAndRepeatOffered) {
    NavigationBar bar;
    const QLabel& counter = Find<QLabel>(bar, "stepLabel");
    EXPECT_EQ(counter.text().toStdString(), "Шаг 0 из 3");
    EXPECT_EQ(counter.styleSheet().toStdString(), GreyStep);

    // The re-check button has its look from the start although it is hidden, so showing it later
    // needs no styling.
    const auto& next = Find<QPushButton>(bar, "continueButton");
    const auto& recheck = Find<QPushButton>(bar, "reCheckBrowserButton");
    const auto& repeat = Find<QPushButton>(bar, "repeatCheckingButton");
    EXPECT_EQ(next.styleSheet().toStdString(), LookOf(Button::Filled));
    EXPECT_EQ(recheck.styleSheet().toStdString(), LookOf(Button::Filled));
    EXPECT_EQ(repeat.styleSheet().toStdString(), LookOf(Button::GreyTextLink));
    EXPECT_FALSE(next.isHidden());
    EXPECT_TRUE(next.isEnabled());
    EXPECT_TRUE(recheck.isHidden());
    EXPECT_FALSE(repeat.isHidden());
    for (const char* name : ActionButtons) {
        EXPECT_EQ(Find<QPushButton>(bar, name).cursor().shape(), Qt::PointingHandCursor) << name;
    }
}

// What the bar shows at one step. The arrays run in the order of the steps: check the computer,
// configure it, activate the extension. The looks point at GreyStep or BlueStep, and true in
// marksHidden means the done mark is not shown.
struct StepState {
    int step;
    const char* counter;
    std::array<const std::string*, 3> looks;
    std::array<bool, 3> marksHidden;
};

// Checks the whole state and not just what the last step changed, so anything left over from an
// earlier step shows up. The order of labels and marks must match that of the arrays in StepState.
void ExpectStep(const NavigationBar& bar, const StepState& expected) {
    static const char* const labels[] = {"checkComputerLabel", "configComputerLabel",
                                         "activateExtensionLabel"};
    static const char* const marks[] = {"checkComputerDoneLabel", "configComputerDoneLabel",
                                        "activateExtensionDoneLabel"};
    EXPECT_EQ(Find<QLabel>(bar, "stepLabel").text().toStdString(), expected.counter);
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(Find<QLabel>(bar, labels[index]).styleSheet().toStdString(),
                  *expected.looks[index])
            << labels[index];
        EXPECT_EQ(Find<QLabel>(bar, marks[index]).isHidden(), expected.marksHidden[index])
            << marks[index];
    }
}

// One bar taken through the steps out of order, so that each step must undo the last;
// after each, numbers that are no step leave it as it is.
TEST(NavigationBarTest, EachStepColoursAndMarksTheStepsAndUnknownStepsChangeNothing) {
    // Looked up by step number, so row N must describe step N. At step 2 the first step is grey
    // with its mark shown, the second is blue and the third grey without a mark. Step 4 means all
    // done: no step is blue, all three marks show and the counter stays at 3.
    const StepState states[] = {
        {0, "Шаг 0 из 3", {&GreyStep, &GreyStep, &GreyStep}, {true, true, true}},
        {1, "Шаг 1 из 3", {&BlueStep, &GreyStep, &GreyStep}, {true, true, true}},
        {2, "Шаг 2 из 3", {&GreyStep, &BlueStep, &GreyStep}, {false, true, true}},
        {3, "Шаг 3 из 3", {&GreyStep, &GreyStep, &BlueStep}, {false, false, true}},
        {4, "Шаг 3 из 3", {&GreyStep, &GreyStep, &GreyStep}, {false, false, false}},
    };
    NavigationBar bar;
    {
        SCOPED_TRACE("as built");
        ExpectStep(bar, states[0]);
    }
    // The jumps go both ways: from 4 to 0 all three marks must disappear again, and from 0 to 3
    // two must appear at once. A SetStep that changed only the neighbouring step would fail here.
    for (const int step : {4, 0, 3, 1, 2, 4, 1}) {
        SCOPED_TRACE("step " + std::to_string(step));
        bar.SetStep(step);
        ExpectStep(bar, states[step]);
        // The numbers just outside the valid 0 to 4. Trying them after each step shows that the
        // current state is kept, not reset to some default.
        for (const int unknown : {5, -1}) {
            SCOPED_TRACE("then " + std::to_string(unknown));
            bar.SetStep(unknown);
            ExpectStep(bar, states[step]);
        }
    }
}

TEST(NavigationBarTest, EachButtonSignalsItsOwnClickOnly) {
    struct Case {
        const char* button;
        std::array<int, 3> clicks;  // continue, repeat check, re-check browser
    };
    const Case cases[] = {
        {"continueButton", {1, 0, 0}},
        {"repeatCheckingButton", {0, 1, 0}},
        {"reCheckBrowserButton", {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        NavigationBar bar;
        // This button starts hidden, so it is shown first to let all three be clicked in the same
        // way.
        bar.HideReCheckingButton(false);
        Show(bar);
        QSignalSpy next(&bar, &NavigationBar::ContinueButtonClicked);
        QSignalSpy repeat(&bar, &NavigationBar::RepeatCheckingButtonClicked);
        QSignalSpy recheck(&bar, &NavigationBar::ReCheckingButtonClicked);
        QTest::mouseClick(&Find<QPushButton>(bar, c.button), Qt::LeftButton);
        // The order of the counts must match the clicks array: continue, repeat, re-check. The
        // extra parentheses keep the macro from taking the commas inside the braces as separators
        // of its arguments.
        EXPECT_EQ((std::array<int, 3>{next.count(), repeat.count(), recheck.count()}), c.clicks);
    }
}

// Each operation turns its own button on and off, and no other.
TEST(NavigationBarTest, EachOperationReachesItsOwnButtonOnly) {
    struct Case {
        const char* operation;
        void (NavigationBar::*apply)(bool);
        const char* button;
        // Reads the property the operation changes, hidden or disabled. The two lambdas below
        // capture nothing, which is what lets them convert to this plain function pointer.
        bool (*state)(const QWidget&);
    };
    const auto hidden = [](const QWidget& widget) { return widget.isHidden(); };
    const auto disabled = [](const QWidget& widget) { return !widget.isEnabled(); };
    const Case cases[] = {
        {"HideContinueButton", &NavigationBar::HideContinueButton, "continueButton", hidden},
        {"HideRepeatCheckingButton", &NavigationBar::HideRepeatCheckingButton,
         "repeatCheckingButton", hidden},
        {"HideReCheckingButton", &NavigationBar::HideReCheckingButton, "reCheckBrowserButton",
         hidden},
        {"DisableContinueButton", &NavigationBar::DisableContinueButton, "continueButton",
         disabled},
    };
    for (const Case& c : cases) {
        NavigationBar bar;
        // Reads that property from all three buttons in the order of ActionButtons, so one
        // comparison covers the operation's own button and the other two.
        const auto states = [&] {
            std::vector<bool> all;
            for (const char* name : ActionButtons) all.push_back(c.state(Find<QWidget>(bar, name)));
            return all;
        };
        // Starting and ending with false tests the way back as well as the way in. For
        // HideReCheckingButton the hidden states begin as {false, false, true}, become {false,
        // false, false} after the first call, then {false, false, true} and {false, false, false}
        // again.
        for (const bool on : {false, true, false}) {
            SCOPED_TRACE(std::string(c.operation) + (on ? "(true)" : "(false)"));
            // Taken before the call and changed only at the operation's own button, so a side
            // effect on another button makes the comparison fail.
            std::vector<bool> expected = states();
            for (size_t index = 0; index < expected.size(); ++index) {
                // Made into a string so that the characters are compared and not the two pointers.
                if (std::string(ActionButtons[index]) == c.button) expected[index] = on;
            }
            (bar.*c.apply)(on);
            EXPECT_EQ(states(), expected);
        }
    }
}

TEST(NavigationBarTest, RepeatCheckingTakesEveryButtonLookAndIgnoresOthers) {
    NavigationBar bar;
    const auto& repeat = Find<QPushButton>(bar, "repeatCheckingButton");
    // The button is built with GreyTextLink, so the first entry is already a real change. TextLink
    // comes again at the end because the check of unknown styles below expects that look to be
    // still in place.
    for (const int style : {Button::TextLink, Button::Filled, Button::Outlined,
                            Button::GreyTextLink, Button::TextLink}) {
        SCOPED_TRACE("look " + std::to_string(style));
        bar.SetRepeatCheckingButtonStyle(style);
        EXPECT_EQ(repeat.styleSheet().toStdString(), LookOf(style));
        // The other two must keep the filled look they were built with, whichever style the repeat
        // button takes.
        for (const char* other : {"continueButton", "reCheckBrowserButton"}) {
            EXPECT_EQ(Find<QPushButton>(bar, other).styleSheet().toStdString(),
                      LookOf(Button::Filled))
                << other;
        }
    }
    // Numbers that are no look must leave the last one, TextLink, instead of clearing the sheet or
    // falling back to a default.
    for (const int unknown : {4, -1}) {
        bar.SetRepeatCheckingButtonStyle(unknown);
        EXPECT_EQ(repeat.styleSheet().toStdString(), LookOf(Button::TextLink)) << unknown;
    }
}

TEST(NavigationBarTest, SignalsThenSlotsInTheirFixedOrder) {
    // Of the bar's operations only HideReCheckingButton is listed as a slot. Turning another one,
    // such as SetStep, into a slot would change this list, as would a new order of declarations.
    EXPECT_THAT(
        OwnMethods(NavigationBar::staticMetaObject),
        ElementsAre("signal ContinueButtonClicked()", "signal RepeatCheckingButtonClicked()",
                    "signal ReCheckingButtonClicked()", "slot HideReCheckingButton(bool)",
                    "slot OnContinueButtonClicked()", "slot OnRepeatCheckingButtonClicked()",
                    "slot OnReCheckingButtonClicked()"));
}

// ---- Navigation bar form ----

TEST(NavigationBarFormTest, WidgetsAndLayoutsByName) {
    // Pairs of object name and class. The other tests here and the style of the form find widgets
    // by these names, so renaming one in the form means renaming it in the tests as well.
    const std::vector<BranchTests::NamedObject> objects = {
        {"NavigationBarLayout", "QVBoxLayout"},
        {"navigationBarFrame", "QFrame"},
        {"navigationFrameLayout", "QVBoxLayout"},
        {"stepLabel", "QLabel"},
        {"stepsFrame", "QFrame"},
        {"verticalLayout", "QVBoxLayout"},
        {"checkComputerFrame", "QFrame"},
        {"horizontalLayout", "QHBoxLayout"},
        {"checkComputerLabel", "QLabel"},
        {"checkComputerDoneLabel", "QLabel"},
        {"configComputerFrame", "QFrame"},
        {"horizontalLayout_2", "QHBoxLayout"},
        {"configComputerLabel", "QLabel"},
        {"configComputerDoneLabel", "QLabel"},
        {"activateExtensionFrame", "QFrame"},
        {"horizontalLayout_3", "QHBoxLayout"},
        {"activateExtensionLabel", "QLabel"},
        {"activateExtensionDoneLabel", "QLabel"},
        {"buttonsFrame", "QFrame"},
        {"buttonsFrameLayout", "QVBoxLayout"},
        {"continueButton", "QPushButton"},
        {"reCheckBrowserButton", "QPushButton"},
        {"repeatCheckingButton", "QPushButton"},
        {"licenseLabel", "QLabel"},
    };
    NavigationBar bar;
    EXPECT_EQ(bar.objectName(), "NavigationBar");
    BranchTests::ExpectObjects(bar, objects);
    for (const char* name : ActionButtons) {
        // The list above names these three as QPushButton, so the cast is what shows that they
        // really are Button objects.
        EXPECT_NE(dynamic_cast<Button*>(&Find<QPushButton>(bar, name)), nullptr) << name;
    }
    BranchTests::ExpectFramesRaised(bar);
}

TEST(NavigationBarFormTest, DesignSizeAndTheBrandedLook) {
    NavigationBar bar;
    // The bar is not shown here, so this is the size it was built with, before a window or an
    // outer layout could change it.
    EXPECT_EQ(bar.size(), QSize(530, 444));
    EXPECT_EQ(bar.styleSheet().toStdString(), "background: #F3F4F6;");
    EXPECT_EQ(Find<QFrame>(bar, "navigationBarFrame").styleSheet().toStdString(),
              "QLabel {font-family: 'Melvar Group UI';}");
}

// One expected entry of a layout: the object name of its widget, how the widget is aligned in its
// cell and its share of the spare space.
struct Item {
    const char* widget;
    Qt::Alignment alignment;
    int stretch;
};

struct LayoutCase {
    const char* name;
    int spacing;                 // -1: the style's
    std::array<int, 4> margins;  // left, top, right, bottom; -1: the style's
    // In layout order, from the top or from the left; the index in this list is the index in the
    // layout.
    std::vector<Item> items;
};

TEST(NavigationBarFormTest, LayoutsHoldTheirWidgetsInOrderAndPlace) {
    // No flags at all, which is what a layout reports for a widget that fills its cell.
    const Qt::Alignment none;
    // In navigationFrameLayout only stepsFrame has a stretch, so it takes the spare height and
    // keeps the buttons and the notice at the bottom. Its margins {12, 50, 12, -1} check left, top
    // and right and leave the bottom to the style.
    const LayoutCase cases[] = {
        {"NavigationBarLayout", -1, {0, 0, 0, 0}, {{"navigationBarFrame", none, 0}}},
        {"navigationFrameLayout",
         18,
         {12, 50, 12, -1},
         {{"stepLabel", Qt::AlignTop, 0},
          {"stepsFrame", Qt::AlignTop, 1},
          {"buttonsFrame", none, 0},
          {"licenseLabel", Qt::AlignRight | Qt::AlignBottom, 0}}},
        {"verticalLayout",
         18,
         {-1, -1, -1, -1},
         {{"checkComputerFrame", Qt::AlignLeft, 0},
          {"configComputerFrame", Qt::AlignLeft, 0},
          {"activateExtensionFrame", Qt::AlignLeft, 0}}},
        {"horizontalLayout",
         10,
         {0, 0, 0, 0},
         {{"checkComputerLabel", none, 0}, {"checkComputerDoneLabel", none, 0}}},
        {"horizontalLayout_2",
         10,
         {0, 0, 0, 0},
         {{"configComputerLabel", none, 0}, {"configComputerDoneLabel", none, 0}}},
        {"horizontalLayout_3",
         10,
         {0, 0, 0, 0},
         {{"activateExtensionLabel", none, 0}, {"activateExtensionDoneLabel", none, 0}}},
        {"buttonsFrameLayout",
         -1,
         {0, -1, 0, -1},
         {{"continueButton", Qt::AlignHCenter, 0},
          {"reCheckBrowserButton", Qt::AlignHCenter | Qt::AlignTop, 0},
          {"repeatCheckingButton", Qt::AlignHCenter, 0}}},
    };
    NavigationBar bar;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // QBoxLayout is the common base of the vertical and horizontal layouts and the class that
        // has stretch(), so one loop serves both kinds.
        const auto& layout = Find<QBoxLayout>(bar, c.name);
        // A value left to the style depends on the platform the test runs on, so it is not
        // compared.
        if (c.spacing >= 0) {
            EXPECT_EQ(layout.spacing(), c.spacing);
        }
        const QMargins margins = layout.contentsMargins();
        // Put in the same order as LayoutCase::margins, so that one index means the same side in
        // both.
        const std::array<int, 4> actual{margins.left(), margins.top(), margins.right(),
                                        margins.bottom()};
        for (size_t side = 0; side < actual.size(); ++side) {
            if (c.margins[side] >= 0) {
                EXPECT_EQ(actual[side], c.margins[side]) << "side " << side;
            }
        }
        // Must stop the test on a mismatch, because the loop below runs to the layout's count and
        // would read past the end of the expected items if the layout held more.
        ASSERT_EQ(layout.count(), static_cast<int>(c.items.size()));
        for (int index = 0; index < layout.count(); ++index) {
            const Item& item = c.items[index];
            const QWidget* widget = layout.itemAt(index)->widget();
            // An item that is a spacer or a nested layout has no widget. Stopping here reports its
            // index before the pointer is used.
            ASSERT_NE(widget, nullptr) << "item " << index;
            EXPECT_EQ(widget->objectName().toStdString(), item.widget);
            EXPECT_EQ(layout.itemAt(index)->alignment(), item.alignment) << item.widget;
            EXPECT_EQ(layout.stretch(index), item.stretch) << item.widget;
        }
    }
}

TEST(NavigationBarFormTest, ButtonsAndDoneMarksKeepTheirSizes) {
    NavigationBar bar;
    for (const char* name : ActionButtons) {
        const auto& button = Find<QPushButton>(bar, name);
        // Equal minimum and maximum fix the size at 176 by 40, so a longer caption cannot widen a
        // button.
        EXPECT_EQ(button.minimumSize(), QSize(176, 40)) << name;
        EXPECT_EQ(button.maximumSize(), QSize(176, 40)) << name;
    }
    for (const char* name :
         {"checkComputerDoneLabel", "configComputerDoneLabel", "activateExtensionDoneLabel"}) {
        const auto& mark = Find<QLabel>(bar, name);
        // Only the upper limit is set for the marks. Together with scaled contents it makes a
        // larger picture shrink to 10 by 7.
        EXPECT_EQ(mark.maximumSize(), QSize(10, 7)) << name;
        EXPECT_TRUE(mark.hasScaledContents()) << name;
        EXPECT_TRUE(mark.text().isEmpty()) << name << ": " << mark.text().toStdString();
    }
}

TEST(NavigationBarFormTest, TextsReadAsWritten) {
    struct Case {
        const char* widget;
        const char* text;
    };
    const Case cases[] = {
        {"checkComputerLabel", "Проверка компьютера"},
        {"configComputerLabel", "Настройка компьютера"},
        {"activateExtensionLabel", "Активация расширения"},
        {"continueButton", "Далее"},
        {"reCheckBrowserButton", "Я установил браузер"},
        {"repeatCheckingButton", "Проверить повторно"},
    };
    NavigationBar bar;
    for (const Case& c : cases) {
        // Labels and buttons share no base class with a text() function, but both have a "text"
        // property, so reading it through QObject covers them in one table.
        const QObject& widget = Find<QObject>(bar, c.widget);
        EXPECT_EQ(widget.property("text").toString().toStdString(), c.text) << c.widget;
    }
}

TEST(NavigationBarFormTest, RightsNoticeOnTwoLinesAtTheBottomRight) {
    NavigationBar bar;
    const auto& notice = Find<QLabel>(bar, "licenseLabel");
    EXPECT_EQ(notice.textFormat(), Qt::RichText);
    // Compares the lines a reader sees, so the markup may change freely as long as the notice
    // still breaks into these two lines.
    EXPECT_THAT(Lines(notice.text()), ElementsAre("© 2026 АО «Банк Мелвар»", "Все права защищены"))
        << notice.text().toStdString();
    EXPECT_EQ(notice.alignment(), Qt::AlignRight | Qt::AlignVCenter);
    // The sheet is compared as a set of declarations, so their order does not matter, but a
    // missing or an extra one fails.
    EXPECT_THAT(Declarations(notice.styleSheet()),
                UnorderedElementsAre("font-style: normal", "font-weight: 400", "font-size: 12px",
                                     "line-height: 16px", "color: #9FA3A7"));
}

}  // namespace
}  // namespace Varnex::Branch
