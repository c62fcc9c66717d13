// A named list of status rows, one under another in the order they were added. Each
// operation addresses a row by its name; a name that has no row changes nothing. A row
// may have a detail line under it, a small grey text, while there is one to show.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QLabel;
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
    // Shows `text` under the row; an empty text removes the line.
    void SetStatusDetail(const QString& name, const QString& text);

private:
    StatusWidget* Find(const QString& name) const;

    QVBoxLayout* layout_;
    // The rows and the lines are the list's children; the maps only find them.
    QMap<QString, StatusWidget*> rows_;
    QMap<QString, QLabel*> details_;
};

}  // namespace Varnex::Branch
