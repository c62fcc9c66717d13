#pragma once

#include <QApplication>
#include <memory>

#include "qdependent/main_window.h"

namespace Varnex::QDependent {

inline constexpr const char* ApplicationName = "reruradoro-zareruver";
inline constexpr const char* ApplicationVersion = "1.5.5";

// The Qt application of the wizard. Owns the main window and runs the worker thread
// for its whole life.
class Application : public QApplication {
    Q_OBJECT

public:
    // Starts the worker; an exception from it leaves the constructor.
    Application(int& argc, char** argv);
    // Stops the worker (a running job finishes, queued ones are dropped), then deletes
    // the window.
    ~Application() override;

    // Fills the context, opens the log and creates the main window. True means start-up
    // failed and the event loop must not run.
    bool Start();

private:
    std::unique_ptr<MainWindow> mainWindow_;
};

}  // namespace Varnex::QDependent
