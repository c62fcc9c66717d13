// One status row of the wizard: a small icon (the loader, a success or a failure mark)
// followed by a line of text, the current state's prefix directly followed by the row's
// name.
#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace Varnex::Branch {

class MovieLabel;

class StatusWidget : public QWidget {
    Q_OBJECT

public:
    enum State { Idle = 0, Checking = 1, Ready = 2, NotReady = 3 };

    // The row starts Idle: no icon, the idle prefix and a disabled text.
    explicit StatusWidget(const QString& name, QWidget* parent = nullptr);

    // Shows `state` (a State); any other value changes nothing.
    void SetStatus(int state);
    // Replaces the prefix of `state` (a State); the text shown changes at the next
    // SetStatus. Any other value is ignored.
    void SetText(int state, const QString& text);

private:
    QString* PrefixOf(int state);
    void ShowLoader();
    void ShowMark(const QString& path);

    QHBoxLayout* layout_;
    MovieLabel* iconLabel_;
    QLabel* textLabel_;
    QString idlePrefix_;
    QString name_;
    QString checkingPrefix_;
    QString readyPrefix_;
    QString notReadyPrefix_;
};

}  // namespace Varnex::Branch
