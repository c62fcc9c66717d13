// A status row through its four states and its prefixes, and the named list of rows.
#include "branch/status_widget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMovie>
#include <QPointer>
#include <string>

#include "branch/statuses_widget.h"
#include "tests/branch/form_reading.h"
#include "tests/branch/status_rows.h"

namespace Varnex::Branch {
namespace {

using BranchTests::Icon;
using BranchTests::LabelAt;
using BranchTests::RowTexts;
using BranchTests::View;
using testing::ElementsAre;

struct Shown {
    int state;
    std::string text;
    bool enabled;
    Icon icon;
};

const Shown Defaults[] = {
    {StatusWidget::Idle, "Готовность к работе с КриптоПро", false, Icon::None},
    {StatusWidget::Checking, "Проверяем готовность к работе с КриптоПро", true, Icon::Loader},
    {StatusWidget::Ready, "Компьютер готов к работе с КриптоПро", true, Icon::Mark},
    {StatusWidget::NotReady, "Компьютер не готов к работе с КриптоПро", true, Icon::Mark},
};

void ExpectShows(const StatusWidget& row, const Shown& expected) {
    const BranchTests::RowView seen = View(row);
    EXPECT_EQ(seen.text, expected.text);
    EXPECT_EQ(seen.enabled, expected.enabled);
    EXPECT_EQ(seen.icon, expected.icon);
}

TEST(StatusWidgetTest, ANewRowIsIdleWithASmallIconPlace) {
    const StatusWidget row("КриптоПро");
    ExpectShows(row, Defaults[StatusWidget::Idle]);
    EXPECT_EQ(LabelAt(row, 0).size(), QSize(16, 16));
}

TEST(StatusWidgetTest, EachStateShowsItsPrefixIconAndEnabling) {
    // Every state entered from each other one, so that nothing of the previous state stays.
    const int steps[] = {StatusWidget::Checking, StatusWidget::Ready,    StatusWidget::NotReady,
                         StatusWidget::Idle,     StatusWidget::Ready,    StatusWidget::Checking,
                         StatusWidget::NotReady, StatusWidget::Checking, StatusWidget::Idle,
                         StatusWidget::NotReady, StatusWidget::Ready,    StatusWidget::Idle};
    StatusWidget row("КриптоПро");
    int previous = StatusWidget::Idle;
    for (const int state : steps) {
        SCOPED_TRACE(std::to_string(previous) + " -> " + std::to_string(state));
        row.SetStatus(state);
        ExpectShows(row, Defaults[state]);
        previous = state;
    }
}

TEST(StatusWidgetTest, EachCheckingGetsANewLoaderAndTheOldOneGoes) {
    StatusWidget row("КриптоПро");
    row.SetStatus(StatusWidget::Checking);
    const QPointer<QMovie> first = LabelAt(row, 0).movie();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->parent(), &LabelAt(row, 0));
    EXPECT_EQ(first->scaledSize(), QSize(16, 16));

    row.SetStatus(StatusWidget::Checking);
    EXPECT_NE(LabelAt(row, 0).movie(), nullptr);
    EXPECT_NE(LabelAt(row, 0).movie(), first.data());
    EXPECT_TRUE(first.isNull());
}

TEST(StatusWidgetTest, AnUnknownStateChangesNothing) {
    StatusWidget row("КриптоПро");
    row.SetStatus(StatusWidget::Checking);
    for (const int unknown : {-1, 4}) {
        SCOPED_TRACE(unknown);
        row.SetStatus(unknown);
        row.SetText(unknown, "Не то ");
        ExpectShows(row, Defaults[StatusWidget::Checking]);
    }
    for (const Shown& state : Defaults) {
        row.SetStatus(state.state);
        ExpectShows(row, state);
    }
}

TEST(StatusWidgetTest, ANewPrefixShowsFromTheNextSetStatusOn) {
    for (const Shown& state : Defaults) {
        SCOPED_TRACE(state.state);
        StatusWidget row("КриптоПро");
        row.SetStatus(state.state);
        row.SetText(state.state, "Новое ");
        EXPECT_EQ(View(row).text, state.text);
        row.SetStatus(state.state);
        EXPECT_EQ(View(row).text, "Новое КриптоПро");
        // The other states keep theirs.
        const Shown& other = Defaults[(state.state + 1) % 4];
        row.SetStatus(other.state);
        EXPECT_EQ(View(row).text, other.text);
    }
}

TEST(StatusesWidgetTest, RowsStayInTheOrderTheyWereFirstAdded) {
    StatusesWidget list;
    list.AddStatus("соединение с интернетом");
    list.AddStatus("Инфотекс Интернет Траст");
    list.AddStatus("КриптоПро");
    list.SetStatus("соединение с интернетом", StatusWidget::Ready);
    const std::vector<const StatusWidget*> before = BranchTests::Rows(list);

    list.AddStatus("соединение с интернетом");
    EXPECT_EQ(BranchTests::Rows(list), before);
    EXPECT_THAT(RowTexts(list), ElementsAre("Компьютер готов к работе с соединение с интернетом",
                                            "Готовность к работе с Инфотекс Интернет Траст",
                                            "Готовность к работе с КриптоПро"));
}

TEST(StatusesWidgetTest, OperationsReachOnlyTheNamedRow) {
    StatusesWidget list;
    list.AddStatus("Инфотекс Интернет Траст");
    list.AddStatus("КриптоПро");
    list.SetStatusText("КриптоПро", StatusWidget::NotReady, "Нет ");
    list.SetStatus("КриптоПро", StatusWidget::NotReady);
    list.HideStatus("КриптоПро", true);
    EXPECT_THAT(RowTexts(list),
                ElementsAre("Готовность к работе с Инфотекс Интернет Траст", "Нет КриптоПро"));
    const std::vector<const StatusWidget*> rows = BranchTests::Rows(list);
    EXPECT_FALSE(rows[0]->isHidden());
    EXPECT_TRUE(rows[1]->isHidden());
    list.HideStatus("КриптоПро", false);
    EXPECT_FALSE(rows[1]->isHidden());
}

// A detail line sits under its own row while there is text for it, in the grey of the
// small texts, past the row's icon.
TEST(StatusesWidgetTest, ADetailLineComesUnderItsRowAndGoesWithAnEmptyText) {
    StatusesWidget list;
    list.AddStatus("КриптоПро");
    list.AddStatus("Инфотекс Интернет Траст");
    list.SetStatusDetail("КриптоПро", "КриптоПро CSP: загрузка 45 %");
    const auto items = [&list] {
        std::vector<std::string> texts;
        for (int i = 0; i < list.layout()->count(); ++i) {
            const auto* label = qobject_cast<QLabel*>(list.layout()->itemAt(i)->widget());
            texts.push_back(label ? label->text().toStdString() : "row");
        }
        return texts;
    };
    EXPECT_THAT(items(), ElementsAre("row", "КриптоПро CSP: загрузка 45 %", "row"));
    const auto* line = qobject_cast<QLabel*>(list.layout()->itemAt(1)->widget());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->indent(), 28);
    EXPECT_THAT(
        BranchTests::Declarations(line->styleSheet()),
        ElementsAre("font-size: 13px", "font-weight: 400", "line-height: 16px", "color: #7A7E89"));

    list.SetStatusDetail("КриптоПро", "КриптоПро CSP: установка…");
    list.SetStatusDetail("Инфотекс Интернет Траст", "Трастед Плагин: готово");
    EXPECT_THAT(items(),
                ElementsAre("row", "КриптоПро CSP: установка…", "row", "Трастед Плагин: готово"));
    EXPECT_EQ(BranchTests::DetailUnder(list, "Инфотекс Интернет Траст"), "Трастед Плагин: готово");

    list.SetStatusDetail("КриптоПро", "");
    list.SetStatusDetail("Рутокен", "Драйверы: готово");
    EXPECT_THAT(items(), ElementsAre("row", "row", "Трастед Плагин: готово"));
    EXPECT_THAT(RowTexts(list), ElementsAre("Готовность к работе с КриптоПро",
                                            "Готовность к работе с Инфотекс Интернет Траст"));
}

TEST(StatusesWidgetTest, ANameWithoutARowChangesNothing) {
    StatusesWidget list;
    list.AddStatus("КриптоПро");
    list.SetStatus("Криптопро", StatusWidget::Ready);
    list.SetStatusText("Криптопро", StatusWidget::Idle, "Нет ");
    list.HideStatus("Рутокен", true);
    list.SetStatus("КриптоПро", StatusWidget::Idle);
    ASSERT_EQ(BranchTests::Rows(list).size(), 1u);
    const StatusWidget& row = *BranchTests::Rows(list)[0];
    EXPECT_FALSE(row.isHidden());
    ExpectShows(row, Defaults[StatusWidget::Idle]);
}

}  // namespace
}  // namespace Varnex::Branch
