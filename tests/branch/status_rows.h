// What status rows show, read through their layouts as a user sees them: a row's icon
// label comes first, its text label second; a list's rows come in the order shown, each
// with the detail line under it when it has one.
#pragma once

#include <QLabel>
#include <QLayout>
#include <QMovie>
#include <QtGlobal>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "branch/status_widget.h"
#include "branch/statuses_widget.h"

namespace Varnex::BranchTests {

enum class Icon { None, Loader, Mark };

inline std::ostream& operator<<(std::ostream& out, Icon icon) {
    const char* const names[] = {"None", "Loader", "Mark"};
    return out << names[static_cast<int>(icon)];
}

struct RowView {
    std::string text;
    bool enabled = false;
    Icon icon = Icon::None;
};

inline QLabel& LabelAt(const Branch::StatusWidget& row, int index) {
    QLayoutItem* item = row.layout() ? row.layout()->itemAt(index) : nullptr;
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    if (!label) throw std::runtime_error("a status row without its labels");
    return *label;
}

// The loader is recognised by its file, a mark by being there at all: the pictures'
// content may not exist yet.
inline Icon IconOf(const QLabel& label) {
    if (label.movie()) {
        return label.movie()->fileName() == ":/branch/gifs/loader.gif" ? Icon::Loader : Icon::None;
    }
    // Only the pointer overload tells a label without a picture from one with an empty
    // picture, which is what a mark is until its file exists.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const bool hasPixmap = label.pixmap() != nullptr;
    QT_WARNING_POP
    return hasPixmap ? Icon::Mark : Icon::None;
}

inline RowView View(const Branch::StatusWidget& row) {
    const QLabel& text = LabelAt(row, 1);
    return {text.text().toStdString(), text.isEnabled(), IconOf(LabelAt(row, 0))};
}

// A row's detail line.
inline const QLabel* DetailLine(const QWidget* item) {
    const auto* line = qobject_cast<const QLabel*>(item);
    return line && line->objectName() == "statusDetailLabel" ? line : nullptr;
}

inline std::vector<const Branch::StatusWidget*> Rows(const Branch::StatusesWidget& list) {
    std::vector<const Branch::StatusWidget*> rows;
    for (int i = 0; list.layout() && i < list.layout()->count(); ++i) {
        const QWidget* item = list.layout()->itemAt(i)->widget();
        const auto* row = qobject_cast<const Branch::StatusWidget*>(item);
        if (!row && (rows.empty() || !DetailLine(item))) {
            throw std::runtime_error("a status list item that is neither a row nor its line");
        }
        if (row) rows.push_back(row);
    }
    return rows;
}

// The detail line under the row whose text ends with `name`; empty when it has none.
inline std::string DetailUnder(const Branch::StatusesWidget& list, const std::string& name) {
    const QLayout* layout = list.layout();
    for (int i = 0; layout && i + 1 < layout->count(); ++i) {
        const auto* row = qobject_cast<const Branch::StatusWidget*>(layout->itemAt(i)->widget());
        if (!row) continue;
        const std::string text = LabelAt(*row, 1).text().toStdString();
        if (text.size() < name.size() || text.compare(text.size() - name.size(), name.size(), name))
            continue;
        const QLabel* line = DetailLine(layout->itemAt(i + 1)->widget());
        return line ? line->text().toStdString() : "";
    }
    return "";
}

inline std::vector<std::string> RowTexts(const Branch::StatusesWidget& list) {
    std::vector<std::string> texts;
    for (const Branch::StatusWidget* row : Rows(list)) texts.push_back(View(*row).text);
    return texts;
}

}  // namespace Varnex::BranchTests
