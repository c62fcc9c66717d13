// The wizard's bar on the right: the step counter, the three steps with their done marks,
// the action buttons the main window shows per screen, and the bank's rights notice.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class NavigationBar;
}

namespace Varnex::Branch {

class NavigationBar : public QWidget {
    Q_OBJECT

public:
    explicit NavigationBar(QWidget* parent = nullptr);
    ~NavigationBar() override;

    // 0 before the first step, 1 to 3 while that step runs, 4 when all three are done;
    // any other value changes nothing.
    void SetStep(int step);
    void DisableContinueButton(bool disable);
    void HideContinueButton(bool hide);
    void HideRepeatCheckingButton(bool hide);
    // A Branch::Button look.
    void SetRepeatCheckingButtonStyle(int style);

signals:
    void ContinueButtonClicked();
    void RepeatCheckingButtonClicked();
    void ReCheckingButtonClicked();

public slots:
    // A slot, as the extension screen decides when the user may ask for a new look.
    void HideReCheckingButton(bool hide);
    void OnContinueButtonClicked();
    void OnRepeatCheckingButtonClicked();
    void OnReCheckingButtonClicked();

private:
    std::unique_ptr<Ui::NavigationBar> ui_;
};

}  // namespace Varnex::Branch
