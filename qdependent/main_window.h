#pragma once

#include <QMainWindow>

namespace Varnex::QDependent {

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
