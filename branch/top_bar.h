// The strip above the screen area with the wizard's back and close buttons. Which of the
// two is shown is the main window's choice for each screen.
#pragma once

#include <QWidget>

class QHBoxLayout;
class QPushButton;

namespace Varnex::Branch {

class TopBar : public QWidget {
    Q_OBJECT

public:
    explicit TopBar(QWidget* parent = nullptr);

    void HideBackButton(bool hide);
    void HideCloseButton(bool hide);

signals:
    void BackButtonClicked();
    void CloseButtonClicked();

public slots:
    void OnBackButtonClicked();
    void OnCloseButtonClicked();

private:
    QHBoxLayout* layout_;
    QPushButton* backButton_;
    QPushButton* closeButton_;
};

}  // namespace Varnex::Branch
