// Starts the wizard exactly as the program does, on the simulated machine and with the
// settings of the environment, walks it from the welcome screen to the computer check's
// result, and writes each screen it passes to PNG (800×500) for review:
//
//   varnex-screenshot OUTPUT_FOLDER
//
// It prints one line per screen ("welcome: <file>", "check <Result>: <file>") and exits
// 0, or 1 with the reason on standard error. Which result the check reaches is up to the
// machine and the configuration it is pointed at (VARNEX_MACHINE, VARNEX_CONFIG_URL).
#include <QApplication>
#include <QDir>
#include <QMetaEnum>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "branch/check_pc_screen.h"
#include "branch/factories.h"
#include "qdependent/application.h"

namespace {

using Varnex::Branch::CheckPCScreen;

constexpr int Patience = 60000;  // milliseconds for any one step

QWidget* MainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("Varnex::QDependent::MainWindow") && window->isVisible())
            return window;
    }
    return nullptr;
}

// Runs the event loop until `done` holds or the patience runs out.
template <class Condition>
bool WaitFor(Condition done) {
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(Patience);
    while (!done()) {
        if (!deadline.isActive()) return false;
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

bool Save(QWidget* window, const QDir& folder, const char* name, const QString& label) {
    const QString path = folder.filePath(QString(name) + ".png");
    if (!window->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s: %s\n", qPrintable(label), qPrintable(path));
    std::fflush(stdout);
    return true;
}

int Fail(const char* reason) {
    std::fprintf(stderr, "%s\n", reason);
    return 1;
}

int Walk(const QDir& folder) {
    QWidget* window = MainWindow();
    if (!window) return Fail("the wizard shows no window");
    if (!Save(window, folder, "welcome", "welcome")) return 1;

    auto* start = window->findChild<QPushButton*>("startButton");
    if (!start) return Fail("the welcome screen has no start button");
    start->click();

    CheckPCScreen* check = nullptr;
    if (!WaitFor([&] { return (check = window->findChild<CheckPCScreen*>()) != nullptr; })) {
        return Fail("the computer check did not open");
    }
    std::optional<CheckPCScreen::Status> result;
    QObject::connect(check, &CheckPCScreen::Checked,
                     [&result](CheckPCScreen::Status status) { result = status; });
    if (!WaitFor([&] { return result.has_value(); }))
        return Fail("the computer check gave no result");
    const char* name = QMetaEnum::fromType<CheckPCScreen::Status>().valueToKey(*result);
    return Save(window, folder, "check", QString("check ") + name) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: varnex-screenshot OUTPUT_FOLDER\n");
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(".")) return Fail("cannot make the output folder");
    try {
        Varnex::Branch::InstallFactories();
        Varnex::QDependent::Application application(argc, argv);
        if (application.Start()) return Fail("the wizard did not start");
        return Walk(folder);
    } catch (...) {
        return Fail("start-up failed");
    }
}
