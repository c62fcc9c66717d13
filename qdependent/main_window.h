#pragma once

#include <QMainWindow>

namespace Varnex::QDependent {

// The wizard's window's title, by which a second start finds the wizard already running.
inline constexpr const char* MainWindowTitle = "Помощник установки ПО Бизнес-платформа Мелвар";

// The wizard's window as start-up sees it; the screens' layer supplies the real one
// through Core::Factory<MainWindow>.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    using QMainWindow::QMainWindow;

    // Sets the configuration address, writes the identity line, loads the fonts and
    // builds the first screen. False when the window cannot be used.
    virtual bool Init() = 0;
};

}  // namespace Varnex::QDependent
