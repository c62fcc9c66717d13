#include "branch/statuses_widget.h"

#include <QLabel>
#include <QVBoxLayout>

#include "branch/status_widget.h"

namespace Varnex::Branch {
namespace {

const QString DetailStyle =
    QStringLiteral("font-size: 13px; font-weight: 400; line-height: 16px; color: #7A7E89;");
// A row's icon and the spacing after it.
constexpr int DetailIndent = 16 + 12;

}  // namespace

StatusesWidget::StatusesWidget(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
}

void StatusesWidget::AddStatus(const QString& name) {
    if (rows_.contains(name)) return;
    auto* row = new StatusWidget(name, this);
    layout_->addWidget(row, 0, Qt::AlignLeft | Qt::AlignTop);
    rows_.insert(name, row);
}

void StatusesWidget::HideStatus(const QString& name, bool hide) {
    if (StatusWidget* row = Find(name)) row->setHidden(hide);
}

void StatusesWidget::SetStatus(const QString& name, int state) {
    if (StatusWidget* row = Find(name)) row->SetStatus(state);
}

void StatusesWidget::SetStatusText(const QString& name, int state, const QString& text) {
    if (StatusWidget* row = Find(name)) row->SetText(state, text);
}

void StatusesWidget::SetStatusDetail(const QString& name, const QString& text) {
    StatusWidget* row = Find(name);
    if (!row) return;
    QLabel* line = details_.value(name);
    if (text.isEmpty()) {
        // Out of the list with the line, so that the rows close up again.
        delete line;
        details_.remove(name);
        return;
    }
    if (!line) {
        line = new QLabel(this);
        line->setObjectName(QStringLiteral("statusDetailLabel"));
        line->setStyleSheet(DetailStyle);
        // Under the row's text, past its icon and the gap after it.
        line->setIndent(DetailIndent);
        layout_->insertWidget(layout_->indexOf(row) + 1, line, 0, Qt::AlignLeft | Qt::AlignTop);
        details_.insert(name, line);
    }
    line->setText(text);
}

StatusWidget* StatusesWidget::Find(const QString& name) const { return rows_.value(name); }

}  // namespace Varnex::Branch
