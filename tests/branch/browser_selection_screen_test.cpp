// The browser-selection screen on the machine's browsers as the simulated registry lists
// them: which tiles it shows, which is selected, and what its two buttons leave chosen.
#include "branch/browser_selection_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "branch/button.h"
#include "core/app_context.h"
#include "core/factory.h"
#include "resources/branch_resources.h"
#include "tests/branch/chosen_browser.h"
#include "tests/branch/form_reading.h"
#include "tests/support/scoped_maker.h"
#include "tests/support/simulated_browser.h"

namespace Varnex::Branch {
namespace {

using BranchTests::ChosenKind;
using Kind = Core::WebBrowser::Type;
using testing::ElementsAre;
using testing::IsEmpty;
using TestSupport::InstallBrowser;

// Both sheets are compared with a tile's style sheet as whole strings, so a change of spacing,
// order or case in the screen's own sheet counts as a different style. They differ in two colours:
// the border goes from #D5D8DE to #0062FF and the name from #22242B to #0062FF.
const std::string UnselectedTile =
    "QPushButton {border: 1px solid #D5D8DE; border-radius: 6px;}"
    "QLabel {font-family: 'Melvar Group UI'; font-weight: 400; font-size: 14px; color: #22242B;}";
const std::string SelectedTile =
    "QPushButton {border: 1px solid #0062FF; border-radius: 6px;}"
    "QLabel {font-family: 'Melvar Group UI'; font-weight: 400; font-size: 14px; color: #0062FF;}";

// Looks a button up by its visible text, read as UTF-8. The dynamic_cast passes over a plain push
// button that happens to carry the same text, such as a tile. With no match it throws instead of
// returning null, so a caller can use the reference at once and the test fails with the missing
// text in its message.
Button& ButtonNamed(const QWidget& screen, const char* text) {
    for (QPushButton* button : screen.findChildren<QPushButton*>()) {
        if (button->text() == QString::fromUtf8(text)) {
            if (auto* branded = dynamic_cast<Button*>(button)) return *branded;
        }
    }
    throw std::runtime_error(std::string("no button ") + text);
}

// The tiles in the grid's order: every push button that is no Button.
std::vector<QPushButton*> Tiles(const QWidget& screen) {
    std::vector<QPushButton*> tiles;
    const auto* grid = screen.findChild<QGridLayout*>();
    // A screen with no offered browser has no grid. Testing the pointer before count() makes that
    // case an empty list instead of a null access.
    for (int index = 0; grid && index < grid->count(); ++index) {
        // The cast gives null for a cell that holds something other than a push button, and the
        // callers dereference what they get, so the grid must hold nothing but tiles.
        tiles.push_back(qobject_cast<QPushButton*>(grid->itemAt(index)->widget()));
    }
    return tiles;
}

// A tile's name, its second label.
std::string TileName(const QPushButton& tile) {
    const auto labels = tile.findChildren<QLabel*>();
    // Guards the index below. The labels come in the order they were added to the tile: the icon
    // at 0, the name at 1.
    if (labels.size() != 2) throw std::runtime_error("a tile without its two labels");
    return labels[1]->text().toStdString();
}

std::vector<std::string> TileNames(const QWidget& screen) {
    std::vector<std::string> names;
    for (const QPushButton* tile : Tiles(screen)) names.push_back(TileName(*tile));
    return names;
}

std::vector<std::string> TileStyles(const QWidget& screen) {
    std::vector<std::string> styles;
    for (const QPushButton* tile : Tiles(screen)) {
        // Turns the sheet into a word so that a failed match is readable. A sheet equal to neither
        // constant gives "other", which no expectation accepts, so a half-applied style cannot
        // pass as unselected.
        styles.push_back(tile->styleSheet() == QString::fromStdString(SelectedTile) ? "selected"
                         : tile->styleSheet() == QString::fromStdString(UnselectedTile)
                             ? "unselected"
                             : "other");
    }
    return styles;
}

// The chosen browser belongs to the application-wide context, so a test that sets it would affect
// the next one. The value found at construction is kept in previous_ and put back in TearDown,
// which runs before the members are destroyed and so while the staged registry still exists.
class BrowserSelectionScreenTest : public testing::Test {
protected:
    void SetUp() override { Resources::InitBranchResources(); }
    void TearDown() override { Core::AppContext::Instance().SetChosenBrowser(previous_); }

    void Install(const std::vector<const char*>& clients) {
        for (const char* client : clients) {
            InstallBrowser(staging_, HKEY_CURRENT_USER, client, client, "120.0");
        }
    }

    // The kind must be installed in the staged registry first, because Init has to succeed before
    // the browser becomes the chosen one. A failed assertion leaves this helper but not the test
    // that called it, which then goes on with the earlier choice.
    static void Choose(Kind kind) {
        std::shared_ptr<Core::WebBrowser> browser = Core::Factory<Core::WebBrowser>::Make();
        ASSERT_TRUE(browser && browser->Init(kind));
        Core::AppContext::Instance().SetChosenBrowser(std::move(browser));
    }

    TestSupport::RegistryStaging staging_;

private:
    const std::shared_ptr<Core::WebBrowser> previous_ =
        Core::AppContext::Instance().ChosenBrowser();
};

TEST_F(BrowserSelectionScreenTest, ATileForEachOfferedBrowserTheChosenOneSelected) {
    // Four browsers are listed and two are offered: Edge and Firefox get no tile. The tiles also
    // come out as Yandex, Chrome, although Chrome is staged first, so the order is not that of the
    // calls to Install. Chrome is the chosen one, hence "selected" in second place.
    Install({"Microsoft Edge", "Google Chrome", "Firefox-308046B0AF4A39CB", "Yandex"});
    Choose(Kind::GoogleChrome);
    BrowserSelectionScreen screen;
    EXPECT_THAT(TileNames(screen), ElementsAre("Яндекс Браузер", "Google Chrome"));
    EXPECT_THAT(TileStyles(screen), ElementsAre("unselected", "selected"));
    EXPECT_TRUE(ButtonNamed(screen, "Выбрать").isEnabled());
    // isHidden asks whether the button itself was hidden. isVisible would be false for both
    // buttons here, since the screen is not shown.
    EXPECT_FALSE(ButtonNamed(screen, "Отменить").isHidden());

    const QGridLayout& grid = *screen.findChild<QGridLayout*>();
    EXPECT_EQ(grid.spacing(), 24);
    EXPECT_EQ(grid.contentsMargins(), QMargins());
    for (int index = 0; index < grid.count(); ++index) {
        // The row and column start at -1, which no cell has, so a call that fills nothing in
        // cannot pass. The tiles form one row: tile 0 in column 0, tile 1 in column 1.
        int row = -1, column = -1, rows = 0, columns = 0;
        grid.getItemPosition(index, &row, &column, &rows, &columns);
        EXPECT_EQ(row, 0) << index;
        EXPECT_EQ(column, index);
    }
    for (const QPushButton* tile : Tiles(screen)) {
        SCOPED_TRACE(TileName(*tile));
        EXPECT_EQ(tile->minimumSize(), QSize(140, 90));
        EXPECT_EQ(tile->maximumSize(), QSize(140, 90));
        EXPECT_EQ(tile->layout()->contentsMargins(), QMargins(12, 12, 12, 12));
        EXPECT_EQ(tile->layout()->spacing(), 16);
        const QLabel& icon = *tile->findChildren<QLabel*>().at(0);
        EXPECT_EQ(icon.minimumSize(), QSize(30, 30));
        EXPECT_EQ(icon.maximumSize(), QSize(30, 30));
        EXPECT_EQ(icon.pixmap(Qt::ReturnByValue).size(), QSize(30, 30));
        for (int index = 0; index < 2; ++index) {
            EXPECT_EQ(tile->layout()->itemAt(index)->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        }
    }
}

// Tiles follow the order Installed() gives, whatever it is, and skip the kinds not offered.
TEST_F(BrowserSelectionScreenTest, TilesFollowTheInstalledOrder) {
    class Browsers final : public Core::WebBrowser {
    public:
        // Chrome comes before Yandex here, the reverse of what the simulated registry gives in the
        // test above, so a screen that sorted its tiles would fail one of the two tests. Edge and
        // Opera are there to be skipped.
        std::vector<Type> Installed() override {
            return {Type::MicrosoftEdge, Type::GoogleChrome, Type::Opera, Type::Yandex};
        }
        Type Default() override { return Type::None; }
        bool InitByName(const std::string&) override { return false; }
        bool Init(Type) override { return false; }
        Core::VersionNumbers Version() override { return {}; }
        bool Open(const std::string&) override { return false; }
    };
    // The maker has to be in place before the screen is built, because the tiles are read straight
    // after construction with no further step.
    TestSupport::ScopedMaker<Core::WebBrowser> maker([] { return std::make_unique<Browsers>(); });
    Core::AppContext::Instance().SetChosenBrowser(nullptr);
    BrowserSelectionScreen screen;
    EXPECT_THAT(TileNames(screen), ElementsAre("Google Chrome", "Яндекс Браузер"));
}

TEST_F(BrowserSelectionScreenTest, WithoutAnOfferedBrowserThereIsNothingToSelect) {
    Install({"Microsoft Edge"});
    Choose(Kind::MicrosoftEdge);
    BrowserSelectionScreen screen;
    EXPECT_EQ(screen.findChild<QGridLayout*>(), nullptr);
    // Tiles are push buttons too, so a count of two leaves room for the two action buttons and
    // nothing else.
    EXPECT_EQ(screen.findChildren<QPushButton*>().size(), 2);
    EXPECT_FALSE(ButtonNamed(screen, "Выбрать").isEnabled());
    EXPECT_TRUE(ButtonNamed(screen, "Отменить").isHidden());
    QSignalSpy selected(&screen, &BrowserSelectionScreen::BrowserSelected);
    // The slot is called directly because a click on the disabled button would not reach it. Even
    // so it must send no signal and keep Edge, which is chosen although it has no tile.
    screen.OnSelectedButtonClicked();
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(ChosenKind(), Kind::MicrosoftEdge);
}

TEST_F(BrowserSelectionScreenTest, AClickedTileIsSelectedAndChosenBySelect) {
    Install({"Yandex", "Google Chrome"});
    Core::AppContext::Instance().SetChosenBrowser(nullptr);
    BrowserSelectionScreen screen;
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    EXPECT_THAT(TileStyles(screen), ElementsAre("unselected", "unselected"));
    EXPECT_FALSE(ButtonNamed(screen, "Выбрать").isEnabled());
    EXPECT_TRUE(ButtonNamed(screen, "Отменить").isHidden());

    // The clicks go to the second tile, then to the first. The second click must also clear the
    // earlier selection, so the styles go from unselected, selected to selected, unselected, and
    // Yandex, the last one clicked, is what the select button binds.
    QTest::mouseClick(Tiles(screen)[1], Qt::LeftButton);
    EXPECT_THAT(TileStyles(screen), ElementsAre("unselected", "selected"));
    EXPECT_TRUE(ButtonNamed(screen, "Выбрать").isEnabled());
    EXPECT_FALSE(ButtonNamed(screen, "Отменить").isHidden());
    QTest::mouseClick(Tiles(screen)[0], Qt::LeftButton);
    EXPECT_THAT(TileStyles(screen), ElementsAre("selected", "unselected"));

    QSignalSpy selected(&screen, &BrowserSelectionScreen::BrowserSelected);
    QTest::mouseClick(&ButtonNamed(screen, "Выбрать"), Qt::LeftButton);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(ChosenKind(), Kind::Yandex);
}

TEST_F(BrowserSelectionScreenTest, CancelAndAFailedBindingLeaveTheChosenBrowser) {
    // Yandex is listed but has no open command, so it cannot be bound.
    Install({"Google Chrome"});
    TestSupport::AddBrowserClient(staging_, HKEY_CURRENT_USER, "Yandex", nullptr);
    Choose(Kind::GoogleChrome);
    // Keeps the object itself, not its kind. The comparison below is of pointers, so binding a new
    // Chrome object in place of this one would fail as well.
    const auto chosen = Core::AppContext::Instance().ChosenBrowser();
    for (const char* button : {"Отменить", "Выбрать"}) {
        SCOPED_TRACE(button);
        BrowserSelectionScreen screen;
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
        ASSERT_THAT(TileNames(screen), ElementsAre("Яндекс Браузер", "Google Chrome"));
        QTest::mouseClick(Tiles(screen)[0], Qt::LeftButton);
        QSignalSpy selected(&screen, &BrowserSelectionScreen::BrowserSelected);
        QTest::mouseClick(&ButtonNamed(screen, button), Qt::LeftButton);
        // Both buttons report once, even when the binding fails. A receiver of the signal
        // therefore cannot take it as proof that the chosen browser has changed.
        EXPECT_EQ(selected.count(), 1);
        EXPECT_EQ(Core::AppContext::Instance().ChosenBrowser(), chosen);
    }
}

TEST(BrowserSelectionScreenLookTest, PromptTilesAndButtonsInTheirOrder) {
    TestSupport::RegistryStaging staging;
    // One offered browser is needed for the grid to exist; without it the second item checked
    // below would have no grid to compare with.
    InstallBrowser(staging, HKEY_CURRENT_USER, "Yandex", "Yandex", "24.1");
    const BrowserSelectionScreen screen;
    const QVBoxLayout& main = *qobject_cast<QVBoxLayout*>(screen.layout());
    EXPECT_EQ(main.contentsMargins(), QMargins());
    EXPECT_EQ(main.spacing(), 32);
    EXPECT_EQ(main.alignment(), Qt::AlignTop);
    // The checks below use items 0 to 3 without testing each for null, so a different count has to
    // end the test here.
    ASSERT_EQ(main.count(), 4);

    const auto* prompt = qobject_cast<QLabel*>(main.itemAt(0)->widget());
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->text().toStdString(), "Выберите браузер для проверки и установки расширений");
    EXPECT_EQ(prompt->styleSheet().toStdString(),
              "font-family: 'Melvar Group UI'; font-weight: 400; font-size: 16px; color: #22242B;");
    EXPECT_EQ(main.itemAt(0)->alignment(), Qt::AlignLeft | Qt::AlignTop);

    ASSERT_NE(main.itemAt(1)->widget(), nullptr);
    EXPECT_EQ(main.itemAt(1)->widget()->layout(), screen.findChild<QGridLayout*>());
    EXPECT_EQ(main.itemAt(1)->alignment(), Qt::AlignLeft | Qt::AlignTop);

    ASSERT_NE(main.itemAt(2)->spacerItem(), nullptr);
    EXPECT_EQ(main.itemAt(2)->sizeHint().height(), 8);

    const QLayout& row = *main.itemAt(3)->layout();
    EXPECT_EQ(main.itemAt(3)->alignment(), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(row.contentsMargins(), QMargins());
    EXPECT_EQ(row.spacing(), 28);
    ASSERT_EQ(row.count(), 2);
    struct Expected {
        const char* text;
        int look;
    };
    const Expected buttons[] = {{"Выбрать", Button::Filled}, {"Отменить", Button::TextLink}};
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(buttons[index].text);
        const Button& button = ButtonNamed(screen, buttons[index].text);
        EXPECT_EQ(row.itemAt(index)->widget(), &button);
        EXPECT_EQ(row.itemAt(index)->alignment(), Qt::AlignLeft);
        EXPECT_EQ(button.minimumSize(), QSize(91, 40));
        EXPECT_EQ(button.maximumSize(), QSize(91, 40));
        // The expected sheet is taken from a fresh Button given the same look. This test thus
        // fixes which look each button has and leaves the wording of the sheets to Button.
        Button reference;
        reference.SetStyle(buttons[index].look);
        EXPECT_EQ(button.styleSheet(), reference.styleSheet());
    }
}

}  // namespace
}  // namespace Varnex::Branch
