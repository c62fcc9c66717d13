#include "branch/main_window.h"

#include <QCoreApplication>

#include "branch/navigation_bar.h"
#include "branch/top_bar.h"
#include "branch/welcome_screen.h"
#include "core/app_context.h"
#include "core/factory.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/system_info_collector.h"
#include "core/text.h"
#include "qdependent/core_connector.h"
#include "qdependent/resource_loader.h"
#include "resources/branch_resources.h"
#include "ui_main_window.h"

namespace Varnex::Branch {
namespace {

constexpr const char* ApplicationName = "reruradoro-zareruver";
constexpr const char* ApplicationVersion = "1.5.5";
constexpr const char* Title = "Помощник установки ПО Бизнес-платформа Мелвар";

// Registered in this order, so that a family's later weights never hide earlier ones.
constexpr const char* FontFiles[] = {
    ":/branch/fonts/melvar-group-ui/MelvarGroupUI-Bold.ttf",
    ":/branch/fonts/melvar-group-ui/MelvarGroupUI-DemiBold.ttf",
    ":/branch/fonts/melvar-group-ui/MelvarGroupUI-Light.ttf",
    ":/branch/fonts/melvar-group-ui/MelvarGroupUI-Medium.ttf",
    ":/branch/fonts/melvar-group-ui/MelvarGroupUI-Regular.ttf",
    ":/branch/fonts/melvar-group-ui/MelvarGroupUI-SemiBold.ttf",
};

std::string Pair(const char* key, const std::string& value) {
    return std::string(key) + ": " + Core::Quoted(value);
}

// "App: "…" Version: "…" OSName: "…" Username: "…"", the last two when the machine's
// facts can be had.
std::string IdentityLine() {
    std::string line = Pair("App", ApplicationName) + " " + Pair("Version", ApplicationVersion);
    if (const auto collector = Core::Factory<Core::SystemInfoCollector>::Make()) {
        line += " " + Pair("OSName", Core::LogSafe(collector->OsName())) + " " +
                Pair("Username", Core::LogSafe(collector->UserName()));
    }
    return line;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent, Qt::WindowFlags flags)
    : QDependent::MainWindow(parent, flags),
      ui_(std::make_unique<Ui::MainWindow>()),
      connector_(std::make_shared<QDependent::CoreConnector>()) {
    ui_->setupUi(this);
}

MainWindow::~MainWindow() = default;

bool MainWindow::Init() {
    Core::AppContext::Instance().SetConfigUrl(Core::Settings::ConfigUrl());
    Core::Log::Write(IdentityLine(), Core::Log::LogLevel::Info);
    Resources::InitBranchResources();
    for (const char* file : FontFiles) QDependent::ResourceLoader::LoadFont(file);
    setFixedSize(800, 500);
    setWindowTitle(Title);
    ui_->versionLabel->setText(QString("Версия ") + ApplicationVersion);
    ShowWelcomeScreen();
    return true;
}

void MainWindow::SetScreen(QWidget* screen) {
    ui_->topBarWidget->disconnect();
    ui_->topBarWidget->HideBackButton(false);
    ui_->topBarWidget->HideCloseButton(true);
    ui_->navigationBarWidget->disconnect();
    ui_->navigationBarWidget->HideContinueButton(true);
    ui_->navigationBarWidget->HideRepeatCheckingButton(true);
    ui_->navigationBarWidget->HideReCheckingButton(true);
    ui_->screenFrameLayout->setContentsMargins(33, 10, 30, 30);

    if (currentScreen_) {
        // Screens are mostly replaced from inside their own signals: they go when control
        // is back in the event loop, and nothing they emit meanwhile reaches the window.
        ui_->screenFrameLayout->removeWidget(currentScreen_);
        currentScreen_->hide();
        currentScreen_->blockSignals(true);
        currentScreen_->deleteLater();
        currentScreen_ = nullptr;
    }
    if (screen) {
        ui_->screenFrameLayout->addWidget(screen);
        currentScreen_ = screen;
    }
}

void MainWindow::ShowWelcomeScreen() {
    ui_->navigationBarWidget->hide();
    ui_->licenseFrame->show();
    auto* screen = new WelcomeScreen(ui_->screenFrame);
    SetScreen(screen);
    ui_->topBarWidget->HideBackButton(true);
    connect(screen, &WelcomeScreen::StartButtonClicked, this, [this] { ShowCheckPCScreen(); });
}

void MainWindow::ShowCheckPCScreen() {
    Core::AppContext::Instance().SetExtensionVariant(0);
    ui_->navigationBarWidget->SetStep(1);
    ui_->navigationBarWidget->show();
    ui_->licenseFrame->hide();
    auto* screen = new CheckPCScreen(ui_->screenFrame);
    SetScreen(screen);
    connect(ui_->topBarWidget, &TopBar::BackButtonClicked, this, [this] { ShowWelcomeScreen(); });
    connect(screen, &CheckPCScreen::CheckingStarted, this, [this] { OnCheckingStarted(); });
    connect(screen, &CheckPCScreen::Checked, this,
            [this](CheckPCScreen::Status status) { OnChecked(status); });
    screen->SetConnector(connector_);
}

void MainWindow::OnCheckingStarted() {
    ui_->topBarWidget->HideBackButton(true);
    ui_->navigationBarWidget->disconnect();
    ui_->navigationBarWidget->SetRepeatCheckingButtonStyle(3);
}

void MainWindow::OnChecked(CheckPCScreen::Status status) {
    NavigationBar* bar = ui_->navigationBarWidget;
    ui_->topBarWidget->HideBackButton(false);
    bar->SetRepeatCheckingButtonStyle(3);
    bar->HideRepeatCheckingButton(false);
    bar->HideContinueButton(false);
    connect(bar, &NavigationBar::RepeatCheckingButtonClicked, this,
            [this] { ShowCheckPCScreen(); });
    switch (status) {
        case CheckPCScreen::NoConnection:
            bar->DisableContinueButton(true);
            bar->SetRepeatCheckingButtonStyle(2);
            break;
        case CheckPCScreen::ProgramsMissing:
        case CheckPCScreen::AllInstalled:
            // Where "Далее" leads comes with the configuration and extension screens.
            bar->DisableContinueButton(false);
            break;
    }
}

}  // namespace Varnex::Branch
