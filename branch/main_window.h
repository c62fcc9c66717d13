// The wizard's one window: the top bar, the navigation bar, the bottom strip and the
// screen area with exactly one screen, and the transitions between the screens.
#pragma once

#include <memory>

#include "branch/check_pc_screen.h"
#include "qdependent/main_window.h"

namespace Ui {
class MainWindow;
}

namespace Varnex::QDependent {
class CoreConnector;
}

namespace Varnex::Branch {

class MainWindow final : public QDependent::MainWindow {
public:
    explicit MainWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~MainWindow() override;

    bool Init() override;

    // Replaces the current screen; the bars go back to their defaults (back shown, close
    // and the navigation buttons hidden, no connections from either bar).
    void SetScreen(QWidget* screen);

    void ShowWelcomeScreen();
    void ShowCheckPCScreen();
    void ShowConfigureComputerScreen();
    void ShowSoftwareListScreen();
    void ShowInstallExtensionScreen();
    void ShowBrowserSelectionScreen();
    void ShowFinalScreen();

    void OnCheckingStarted();
    void OnChecked(CheckPCScreen::Status status);
    void OnConfiguringStarted();
    void OnConfigured(bool ok);

private:
    // Makes `signal` of `sender` lead to `transition`.
    template <class Sender, class Signal>
    void Lead(Sender* sender, Signal signal, void (MainWindow::*transition)()) {
        connect(sender, signal, this, [this, transition] { (this->*transition)(); });
    }

    std::unique_ptr<Ui::MainWindow> ui_;
    QWidget* currentScreen_ = nullptr;
    std::shared_ptr<QDependent::CoreConnector> connector_;
};

}  // namespace Varnex::Branch
