// The wizard's last step: everything is installed; the user can open the internet bank
// in the browser the wizard settled on, or run the assistant again from the check.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class FinalScreen;
}

namespace Varnex::Branch {

class FinalScreen : public QWidget {
    Q_OBJECT

public:
    explicit FinalScreen(QWidget* parent = nullptr);
    ~FinalScreen() override;

signals:
    void OnRestartClicked();

public slots:
    void OnGoToBankClicked();
    void OnRestartButtonClicked();

private:
    std::unique_ptr<Ui::FinalScreen> ui_;
};

}  // namespace Varnex::Branch
