#pragma once

#include <QApplication>
#include <memory>

#include "platform/session_mutex.h"
#include "qdependent/application_identity.h"
#include "qdependent/main_window.h"

namespace Varnex::QDependent {

// The Qt application of the wizard. Owns the main window and runs the worker thread
// for its whole life.
class Application : public QApplication {
    Q_OBJECT

public:
    // Chooses Qt's high-DPI scaling before the QApplication part exists, as Qt requires,
    // so that every program that starts the wizard this way (the program, the screenshot
    // tool, the start-up probe) scales alike; then starts the worker. An exception from it
    // leaves the constructor.
    Application(int& argc, char** argv);
    // Stops the worker (a running job finishes, queued ones are dropped), then deletes
    // the window.
    ~Application() override;

    // Fills the context, opens the log and creates the main window. True means that the
    // event loop must not run: start-up failed, or another wizard runs in this session
    // (AnotherWizardRuns), which then has its window brought to the front.
    bool Start();

    bool AnotherWizardRuns() const { return wizardMutex_ && wizardMutex_->AlreadyExisted(); }

private:
    // Laptops run Windows at 125 to 200 %: the window, its texts and its pictures are
    // scaled by the screen's factor. Returns `argc`.
    static int& ChooseHighDpiScaling(int& argc);

    // Held for the whole run: two wizards would share the downloads, the installers and
    // the log.
    std::unique_ptr<Platform::SessionMutex> wizardMutex_;
    std::unique_ptr<MainWindow> mainWindow_;
};

}  // namespace Varnex::QDependent
