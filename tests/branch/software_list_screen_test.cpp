// The software list's form and its fixed texts.
#include "branch/software_list_screen.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <stdexcept>
#include <string>

#include "resources/branch_resources.h"
#include "tests/branch/form_reading.h"
#include "tests/branch/rich_text.h"

namespace Varnex::Branch {
namespace {

using BranchTests::Find;
using BranchTests::PlainText;

TEST(SoftwareListScreenTest, FormByName) {
    const std::vector<BranchTests::NamedObject> objects = {
        {"verticalLayout", "QVBoxLayout"},
        {"mainFrame", "QFrame"},
        {"verticalLayout_2", "QVBoxLayout"},
        {"scrollArea", "QScrollArea"},
        {"scrollAreaWidgetContents", "QWidget"},
        {"verticalLayout_3", "QVBoxLayout"},
        {"cryptoProWarningFrame", "QFrame"},
        {"verticalLayout_4", "QVBoxLayout"},
        {"lightBlueBackgroundFrame", "QFrame"},
        {"horizontalLayout", "QHBoxLayout"},
        {"blueLeftBorderLabel", "QLabel"},
        {"cryptoProWarningContentFrame", "QFrame"},
        {"gridLayout", "QGridLayout"},
        {"infoIconLabel", "QLabel"},
        {"cryptoProDescriptionLabel", "QLabel"},
        {"cryptoProTipLabel", "QLabel"},
        {"listOfSoftwareFrame", "QFrame"},
        {"verticalLayout_5", "QVBoxLayout"},
        {"listOfAllSoftwareFrame", "QFrame"},
        {"verticalLayout_6", "QVBoxLayout"},
        {"listOfCryptoProSoftwareFrame", "QFrame"},
        {"verticalLayout_7", "QVBoxLayout"},
        {"listOfSignalComSoftwareFrame", "QFrame"},
        {"verticalLayout_8", "QVBoxLayout"},
    };
    const SoftwareListScreen screen;
    EXPECT_EQ(screen.objectName(), "SoftwareListScreen");
    const QMetaObject& meta = SoftwareListScreen::staticMetaObject;
    EXPECT_EQ(meta.methodCount(), meta.methodOffset());
    BranchTests::ExpectObjects(screen, objects);
    BranchTests::ExpectFramesRaised(screen);
    const auto& scrollArea = Find<QScrollArea>(screen, "scrollArea");
    EXPECT_TRUE(scrollArea.widgetResizable());
    EXPECT_EQ(scrollArea.widget()->objectName(), "scrollAreaWidgetContents");

    struct Layout {
        const char* name;
        int spacing;
    };
    const Layout layouts[] = {
        {"verticalLayout", 0},    {"verticalLayout_2", 0}, {"verticalLayout_3", 26},
        {"verticalLayout_4", 0},  {"horizontalLayout", 0}, {"gridLayout", 15},
        {"verticalLayout_5", 24}, {"verticalLayout_6", 2}, {"verticalLayout_7", 2},
        {"verticalLayout_8", 2},
    };
    for (const Layout& layout : layouts) {
        EXPECT_EQ(Find<QLayout>(screen, layout.name).spacing(), layout.spacing) << layout.name;
    }
    EXPECT_EQ(Find<QLayout>(screen, "gridLayout").contentsMargins(), QMargins(15, 14, 16, 0));
    EXPECT_EQ(Find<QLayout>(screen, "verticalLayout_5").contentsMargins(), QMargins());

    const auto& grid = Find<QGridLayout>(screen, "gridLayout");
    struct Cell {
        const char* name;
        int row;
        int column;
    };
    for (const Cell& cell : {Cell{"infoIconLabel", 0, 0}, Cell{"cryptoProDescriptionLabel", 0, 1},
                             Cell{"cryptoProTipLabel", 1, 1}}) {
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid.getItemPosition(grid.indexOf(&Find(screen, cell.name)), &row, &column, &rowSpan,
                             &columnSpan);
        EXPECT_EQ(row, cell.row) << cell.name;
        EXPECT_EQ(column, cell.column) << cell.name;
    }
}

TEST(SoftwareListScreenTest, FixedSizesAndTheInfoIcon) {
    struct Case {
        const char* name;
        QSize size;
    };
    const Case cases[] = {
        {"lightBlueBackgroundFrame", {497, 148}},
        {"blueLeftBorderLabel", {4, 148}},
        {"infoIconLabel", {18, 18}},
    };
    const SoftwareListScreen screen;
    for (const Case& c : cases) {
        EXPECT_EQ(Find(screen, c.name).minimumSize(), c.size) << c.name;
        EXPECT_EQ(Find(screen, c.name).maximumSize(), c.size) << c.name;
    }
    Resources::InitBranchResources();
    const SoftwareListScreen withResources;
    const auto& icon = Find<QLabel>(withResources, "infoIconLabel");
    EXPECT_TRUE(icon.hasScaledContents());
    EXPECT_EQ(icon.pixmap(Qt::ReturnByValue).toImage(),
              QPixmap(":/branch/icons/info.png").toImage());
    EXPECT_FALSE(icon.pixmap(Qt::ReturnByValue).isNull());
}

TEST(SoftwareListScreenTest, TextsReadAsWritten) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"cryptoProDescriptionLabel",
         "В результате установки возможен конфликт\n"
         "КриптоПро CSP 5 с другими средствами криптографической\n"
         "защиты информации на устройстве"},
        {"cryptoProTipLabel",
         "При возникновении проблем обратитесь к своему\nсистемному администратору "},
        {"listOfAllSoftwareTitleLabel", "Перечень ПО варианта «Выбрать Всё»:"},
        {"listOfAllSoftwareLabel",
         "- КриптоПро CSP не ниже версии 5.0.12000\n"
         "- КриптоПро CSP Плагин не ниже версии 2.0.14530\n"
         "- Драйверы Рутокен не ниже версии 4.13.00.0000\n"
         "- Плагин Инфотекс Интернет Траст не ниже версии 1.3.26.0\n"
         "- Сертификаты НУЦ Минцифры России"},
        {"listOfCryptoProSoftwareTitleLabel", "Перечень ПО варианта «КриптоПро»:"},
        {"listOfCryptoProSoftwareLabel",
         "- КриптоПро CSP не ниже версии 5.0.12000\n"
         "- КриптоПро CSP Плагин не ниже версии 2.0.14530\n"
         "- Сертификаты НУЦ Минцифры России"},
        {"listOfSignalComSoftwareTitleLabel",
         "Перечень ПО варианта «Плагин Инфотекс Интернет Траст»:"},
        {"listOfSignalComSoftwareLabel",
         "- Драйверы Рутокен не ниже версии 4.13.00.0000\n"
         "- Плагин Инфотекс Интернет Траст не ниже версии 1.3.26.0\n"
         "- Сертификаты НУЦ Минцифры России "},
    };
    const SoftwareListScreen screen;
    for (const Case& c : cases) {
        EXPECT_EQ(PlainText(Find<QLabel>(screen, c.name).text()), c.text) << c.name;
    }
}

}  // namespace
}  // namespace Varnex::Branch
