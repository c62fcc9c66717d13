#include "branch/statuses_widget.h"

#include <QVBoxLayout>

#include "branch/status_widget.h"

namespace Varnex::Branch {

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

StatusWidget* StatusesWidget::Find(const QString& name) const { return rows_.value(name); }

}  // namespace Varnex::Branch
