#include "qdependent/application.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/app_context.h"
#include "core/factory.h"
#include "core/file_system.h"
#include "core/log.h"
#include "core/system_info_collector.h"
#include "core/web_browser.h"
#include "core/worker.h"
#include "platform/text_conversion.h"
#include "qdependent/meta_types.h"

namespace Varnex::QDependent {
namespace {

// Names the wizard in the user's session.
std::string WizardMutexName() { return std::string("Varnex.") + ApplicationName; }

std::unique_ptr<Core::SystemInfoCollector> SystemInfo() {
    auto collector = Core::Factory<Core::SystemInfoCollector>::Make();
    if (!collector) throw std::runtime_error("no realization of SystemInfoCollector");
    return collector;
}

// The data folder, made when missing.
std::filesystem::path DataFolder(Core::SystemInfoCollector& collector) {
    std::filesystem::path folder = Platform::PathFromWide(collector.AppDataPath()) / "Varnex";
    Core::EnsureDirectory(folder);
    return folder;
}

// The machine facts and the per-user folders. The collector lives only for this step.
void FillContext(Core::AppContext& context) {
    const auto collector = SystemInfo();
    context.elevated = collector->IsElevated();
    context.runGuid = collector->NewGuid();
    context.fingerprint = collector->Fingerprint();
    context.dataFolder = DataFolder(*collector);
    context.downloadsFolder = context.dataFolder / "Downloads";
    Core::EnsureDirectory(context.downloadsFolder);
}

// The system's default browser, when there is one, is the browser the wizard works with.
void ChooseDefaultBrowser(Core::AppContext& context) {
    std::shared_ptr<Core::WebBrowser> browser = Core::Factory<Core::WebBrowser>::Make();
    if (browser && browser->Init(Core::WebBrowser::Type::None)) {
        context.SetChosenBrowser(std::move(browser));
    }
}

// A second start leaves the run to the wizard already running: one line in its own log,
// and that wizard's window in front.
void GiveWay(Core::AppContext& context) {
    context.dataFolder = DataFolder(*SystemInfo());
    Core::Log::OpenFile();
    Core::Log::Write("Varnex::QDependent::Application::Start: another wizard is running",
                     Core::Log::LogLevel::Info);
    Platform::ShowWindowInFront(MainWindowTitle);
}

}  // namespace

int& Application::ChooseHighDpiScaling(int& argc) {
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#ifdef Q_OS_WIN
    // Windows scales by the user's choice, 125, 150, 175 %...: taken as it is. Rounded,
    // 150 % would draw the window at 200 %, too large for the screens that run at 150 %.
    // (Elsewhere the screens are the tests' and the demo's, whose densities, such as 100
    // dots an inch, Qt's rounding keeps at 100 %.)
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
#endif
    return argc;
}

Application::Application(int& argc, char** argv) : QApplication(ChooseHighDpiScaling(argc), argv) {
    Core::AppContext::Instance().worker()->Start();
}

Application::~Application() {
    Core::AppContext::Instance().worker()->Stop();
    mainWindow_.reset();
}

bool Application::Start() {
    Core::AppContext& context = Core::AppContext::Instance();
    // Before anything else, so that a second start neither queries the machine nor
    // writes more than its one line.
    wizardMutex_ = std::make_unique<Platform::SessionMutex>(WizardMutexName());
    if (wizardMutex_->AlreadyExisted()) {
        GiveWay(context);
        return true;
    }
    FillContext(context);
    MetaTypes::Register();
    context.application = this;
    Core::Log::OpenFile();
    Core::Log::Write("Guid: " + context.runGuid + " Fingerprint: " + context.fingerprint,
                     Core::Log::LogLevel::Trace);
    ChooseDefaultBrowser(context);

    mainWindow_ = Core::Factory<MainWindow>::Make();
    if (!mainWindow_) return true;
    mainWindow_->setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    if (!mainWindow_->Init()) return true;
    mainWindow_->show();
    return false;
}

}  // namespace Varnex::QDependent
