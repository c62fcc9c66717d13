// The wizard's first screen: it greets the user and offers to start the check of the
// computer.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class WelcomeScreen;
}

namespace Varnex::Branch {

class WelcomeScreen : public QWidget {
    Q_OBJECT

public:
    explicit WelcomeScreen(QWidget* parent = nullptr);
    ~WelcomeScreen() override;

signals:
    void StartButtonClicked();

public slots:
    void OnStartButtonClicked();

private:
    std::unique_ptr<Ui::WelcomeScreen> ui_;
};

}  // namespace Varnex::Branch
