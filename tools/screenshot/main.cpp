// Starts the wizard exactly as the program does, on the simulated machine and with the
// settings of the environment, walks it as far as the machine and the configuration let
// it, and writes each screen it passes to PNG (800×500) for review:
//
//   varnex-screenshot OUTPUT_FOLDER
//
// The road: welcome, the computer check; after missing programs the configure screen,
// the software list and back, configuring everything (the registration form, when it
// comes, is filled in with a demo record; the screen is pictured at the first line of a
// package's progress); the extension screen, the browser selection and back when the browser
// may be changed, installing the extension, the final screen. A screen that shows a
// failure has its report for support saved, and is pictured once more with the report's
// path ("<screen>-report").
// It prints one line per screen ("<screen>: <file>", the check and the configuring with
// their result), "report: <file>" for each report saved, then "log: <file>", the run's log,
// and exits 0 when the road ended where the wizard's state sent it, or 1 with the reason
// on standard error when a screen did not behave.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "branch/browser_selection_screen.h"
#include "branch/check_pc_screen.h"
#include "branch/configure_computer_screen.h"
#include "branch/factories.h"
#include "branch/final_screen.h"
#include "branch/install_extension_screen.h"
#include "branch/software_list_screen.h"
#include "core/log.h"
#include "qdependent/application.h"
#include "qdependent/crypto_pro_form.h"

namespace {

using namespace Varnex::Branch;
using Varnex::QDependent::CryptoProForm;

constexpr int Patience = 120000;  // milliseconds for any one step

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

// Lets queued results and the screens' short delays land.
void Settle(int milliseconds) {
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(milliseconds);
    while (pause.isActive()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// Thrown when a screen did not behave; the walk ends with its reason.
struct Misbehaved {};

class Walker {
public:
    Walker(QWidget* window, QDir folder) : window_(window), folder_(std::move(folder)) {}

    int Walk() {
        try {
            Save("welcome", "welcome");
            Click(Find<QPushButton>(window_, "startButton"));
            const CheckPCScreen::Status result = Check();
            if (result == CheckPCScreen::NoConnection) {
                SaveReport("check");
                return 0;
            }
            if (result == CheckPCScreen::ProgramsMissing) {
                ClickContinue();
                if (!Configure()) return 0;
            }
            ClickContinue();
            Extension();
            return 0;
        } catch (const Misbehaved&) {
            return 1;
        }
    }

private:
    template <class Widget>
    Widget* Find(QWidget* parent, const char* name) {
        auto* widget = parent->findChild<Widget*>(name);
        if (!widget) Abort(QString("no ") + name);
        return widget;
    }

    // The screen the window shows now, once it is of this kind.
    template <class Screen>
    Screen* Current(const char* what) {
        Screen* screen = nullptr;
        const bool shown = WaitFor([&] {
            screen = nullptr;
            for (Screen* candidate : window_->findChildren<Screen*>()) {
                if (candidate->isVisible()) screen = candidate;
            }
            return screen != nullptr;
        });
        if (!shown) Abort(QString("the ") + what + " did not open");
        return screen;
    }

    void Click(QPushButton* button) {
        if (!button->isVisible() || !button->isEnabled()) {
            Abort("\"" + button->text() + "\" cannot be pressed");
        }
        button->click();
    }

    void ClickContinue() { Click(Find<QPushButton>(window_, "continueButton")); }
    void ClickClose() { Click(Find<QPushButton>(window_, "closeButton")); }

    [[noreturn]] void Abort(const QString& reason) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        throw Misbehaved{};
    }

    void Save(const char* name, const QString& label) {
        Settle(100);
        const QString path = folder_.filePath(QString(name) + ".png");
        if (!window_->grab().save(path)) Abort("cannot write " + path);
        std::printf("%s: %s\n", qPrintable(label), qPrintable(path));
        std::fflush(stdout);
    }

    CheckPCScreen::Status Check() {
        auto* check = Current<CheckPCScreen>("computer check");
        std::optional<CheckPCScreen::Status> result;
        QObject::connect(check, &CheckPCScreen::Checked,
                         [&result](CheckPCScreen::Status status) { result = status; });
        if (!WaitFor([&] { return result.has_value(); })) Abort("the check gave no result");
        const char* name = QMetaEnum::fromType<CheckPCScreen::Status>().valueToKey(*result);
        Save("check", QString("check ") + name);
        return *result;
    }

    // The software list and back, then everything configured. True when it succeeded.
    bool Configure() {
        auto* screen = Current<ConfigureComputerScreen>("configure screen");
        auto* start = Find<QPushButton>(screen, "startConfigureButton");
        if (start->isVisible()) {
            Save("configure", "configure");
            Click(Find<QPushButton>(screen, "listOfSoftwareButton"));
            Current<SoftwareListScreen>("software list");
            Save("software-list", "software-list");
            ClickClose();
            screen = Current<ConfigureComputerScreen>("configure screen");
            Click(Find<QPushButton>(screen, "startConfigureButton"));
        }
        std::optional<bool> configured;
        QObject::connect(screen, &ConfigureComputerScreen::Configured,
                         [&configured](bool ok) { configured = ok; });
        // Pictured at the first line of a package's progress: each stays at least until its
        // group's result is shown, which the polling here cannot miss.
        bool configuringSaved = false;
        if (!WaitFor([&] {
                AnswerRegistrationForm();
                if (!configuringSaved && (ShowsProgress(screen) || configured.has_value())) {
                    configuringSaved = true;
                    Save("configuring", "configuring");
                }
                return configured.has_value();
            })) {
            Abort("configuring gave no result");
        }
        Save("configured", QString("configured ") + (*configured ? "Succeeded" : "Failed"));
        if (!*configured) SaveReport("configured");
        return *configured;
    }

    // Whether a line under a group's row tells of a package at work.
    static bool ShowsProgress(QWidget* screen) {
        for (QLabel* line : screen->findChildren<QLabel*>("statusDetailLabel")) {
            if (line->isVisible()) return true;
        }
        return false;
    }

    // On a screen that offers the report for support: saves it, as the user would, and
    // pictures the screen with the report's path.
    void SaveReport(const char* screenName) {
        QWidget* screen = nullptr;
        for (QWidget* link : window_->findChildren<QWidget*>("supportReportLink")) {
            if (link->isVisible()) screen = link;
        }
        if (!screen) return;
        auto* result = Find<QLabel>(screen, "reportResultLabel");
        Click(Find<QPushButton>(screen, "saveReportButton"));
        if (!WaitFor([&] { return result->isVisible(); })) Abort("the report was not saved");
        const QString saved = QStringLiteral("Отчёт сохранён: ");
        if (!result->text().startsWith(saved)) Abort(result->text());
        std::printf("report: %s\n", qPrintable(result->text().mid(saved.size())));
        Save((QString(screenName) + "-report").toUtf8().constData(),
             QString(screenName) + "-report");
    }

    // The vendor's registration form, filled in as a user would type it.
    void AnswerRegistrationForm() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<CryptoProForm*>(window);
            if (!form || !form->isVisible() || answered_.contains(form)) continue;
            answered_.append(form);
            Settle(200);
            form->grab().save(folder_.filePath("registration-form.png"));
            std::printf("registration-form: %s\n",
                        qPrintable(folder_.filePath("registration-form.png")));
            Find<QLineEdit>(form, "fullNameLineEdit")->insert("Иванов Иван Иванович");
            Find<QLineEdit>(form, "emailLineEdit")->insert("ivanov@example.ru");
            Find<QLineEdit>(form, "companyLineEdit")->insert("ООО «Ромашка»");
            Find<QCheckBox>(form, "licenseCheckBox")->click();
            Click(Find<QPushButton>(form, "continueButton"));
        }
    }

    // Waits until the screen has settled on a browser and the check's answer is in.
    InstallExtensionScreen* SettledExtensionScreen() {
        auto* screen = Current<InstallExtensionScreen>("extension screen");
        auto* icon = Find<QLabel>(screen, "browserIconLabel");
        if (!WaitFor([&] { return !icon->pixmap(Qt::ReturnByValue).isNull(); })) {
            Abort("the extension screen settled on no browser");
        }
        Settle(1000);
        return screen;
    }

    // Ends on the final screen, or on the extension screen when no browser can take the
    // extension.
    void Extension() {
        InstallExtensionScreen* screen = SettledExtensionScreen();
        Save("extension", "extension");
        SaveReport("extension");
        if (Find<QPushButton>(screen, "browserChangeButton")->isVisible()) {
            Click(Find<QPushButton>(screen, "browserChangeButton"));
            auto* selection = Current<BrowserSelectionScreen>("browser selection");
            Save("browser-selection", "browser-selection");
            Click(CancelButton(selection));
            screen = SettledExtensionScreen();
        }
        auto* install = Find<QPushButton>(screen, "installExtensionsButton");
        if (!install->isVisible() || !install->isEnabled()) return;
        Click(install);
        Settle(300);
        Save("installing", "installing");
        Current<FinalScreen>("final screen");
        Save("final", "final");
    }

    QPushButton* CancelButton(QWidget* selection) {
        for (QPushButton* button : selection->findChildren<QPushButton*>()) {
            if (button->text() == "Отменить") return button;
        }
        Abort("the browser selection has no \"Отменить\"");
    }

    QWidget* window_;
    QDir folder_;
    QList<QWidget*> answered_;
};

int Fail(const char* reason) {
    std::fprintf(stderr, "%s\n", reason);
    return 1;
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
        QWidget* window = MainWindow();
        if (!window) return Fail("the wizard shows no window");
        const int result = Walker(window, folder).Walk();
        std::printf("log: %s\n", Varnex::Core::Log::FilePath().u8string().c_str());
        return result;
    } catch (...) {
        return Fail("start-up failed");
    }
}
