#include "branch/reading_order.h"

#include <QWidget>
#include <vector>

namespace Varnex::Branch {
namespace {

void CollectFocusable(QWidget* parent, std::vector<QWidget*>& found) {
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Another window has a chain of its own.
        if (!widget || widget->isWindow()) continue;
        if (widget->focusPolicy() & Qt::TabFocus) found.push_back(widget);
        CollectFocusable(widget, found);
    }
}

}  // namespace

void FocusInReadingOrder(QWidget* window) {
    std::vector<QWidget*> order;
    CollectFocusable(window, order);
    for (std::size_t index = 1; index < order.size(); ++index) {
        QWidget::setTabOrder(order[index - 1], order[index]);
    }
}

}  // namespace Varnex::Branch
