// A named list of status rows, one under another in the order they were added. Each
// operation addresses a row by its name; a name that has no row changes nothing.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace Varnex::Branch {

class StatusWidget;

class StatusesWidget : public QWidget {
    Q_OBJECT

public:
    explicit StatusesWidget(QWidget* parent = nullptr);

    // Appends an Idle row named `name` unless one exists already.
    void AddStatus(const QString& name);
    void HideStatus(const QString& name, bool hide);
    // `state` and `text` as StatusWidget::SetStatus and StatusWidget::SetText take them.
    void SetStatus(const QString& name, int state);
    void SetStatusText(const QString& name, int state, const QString& text);

private:
    StatusWidget* Find(const QString& name) const;

    QVBoxLayout* layout_;
    // The rows are the list's children; the map only finds them.
    QMap<QString, StatusWidget*> rows_;
};

}  // namespace Varnex::Branch
