#include "branch/main_window.h"

#include <QCoreApplication>

#include "branch/browser_selection_screen.h"
#include "branch/button.h"
#include "branch/configure_computer_screen.h"
#include "branch/final_screen.h"
#include "branch/install_extension_screen.h"
#include "branch/navigation_bar.h"
#include "branch/reading_order.h"
#include "branch/software_list_screen.h"
#include "branch/top_bar.h"
#include "branch/welcome_screen.h"
#include "core/app_context.h"
#include "core/factory.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/system_info_collector.h"
#include "core/text.h"
#include "qdependent/application_identity.h"
#include "qdependent/core_connector.h"
#include "qdependent/resource_loader.h"
#include "resources/branch_resources.h"
#include "ui_main_window.h"

namespace Varnex::Branch {
namespace {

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
    std::string line = Pair("App", QDependent::ApplicationName) + " " +
                       Pair("Version", QDependent::ApplicationVersion);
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
    setWindowTitle(QDependent::MainWindowTitle);
    ui_->versionLabel->setText(QString("Версия ") + QDependent::ApplicationVersion);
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
        FocusInReadingOrder(this);
    }
}

void MainWindow::ShowWelcomeScreen() {
    ui_->navigationBarWidget->hide();
    ui_->licenseFrame->show();
    auto* screen = new WelcomeScreen(ui_->screenFrame);
    SetScreen(screen);
    ui_->topBarWidget->HideBackButton(true);
    Lead(screen, &WelcomeScreen::StartButtonClicked, &MainWindow::ShowCheckPCScreen);
}

void MainWindow::ShowCheckPCScreen() {
    Core::AppContext::Instance().SetExtensionVariant(Core::NoExtension);
    ui_->navigationBarWidget->SetStep(1);
    ui_->navigationBarWidget->show();
    ui_->licenseFrame->hide();
    auto* screen = new CheckPCScreen(ui_->screenFrame);
    SetScreen(screen);
    Lead(ui_->topBarWidget, &TopBar::BackButtonClicked, &MainWindow::ShowWelcomeScreen);
    Lead(screen, &CheckPCScreen::CheckingStarted, &MainWindow::OnCheckingStarted);
    connect(screen, &CheckPCScreen::Checked, this,
            [this](CheckPCScreen::Status status) { OnChecked(status); });
    screen->SetConnector(connector_);
}

void MainWindow::ShowConfigureComputerScreen() {
    ui_->navigationBarWidget->SetStep(2);
    auto* screen = new ConfigureComputerScreen(ui_->screenFrame);
    SetScreen(screen);
    Lead(ui_->topBarWidget, &TopBar::BackButtonClicked, &MainWindow::ShowCheckPCScreen);
    Lead(ui_->navigationBarWidget, &NavigationBar::ContinueButtonClicked,
         &MainWindow::ShowInstallExtensionScreen);
    Lead(screen, &ConfigureComputerScreen::ListOfSoftware, &MainWindow::ShowSoftwareListScreen);
    Lead(screen, &ConfigureComputerScreen::ConfiguringStarted, &MainWindow::OnConfiguringStarted);
    connect(screen, &ConfigureComputerScreen::Configured, this,
            [this](bool ok) { OnConfigured(ok); });
    // The screen may start configuring from inside this call.
    screen->SetConnector(connector_);
}

void MainWindow::ShowSoftwareListScreen() {
    SetScreen(new SoftwareListScreen(ui_->screenFrame));
    ui_->topBarWidget->HideBackButton(true);
    ui_->topBarWidget->HideCloseButton(false);
    // No right margin: the list's scroll bar lies at the edge.
    ui_->screenFrameLayout->setContentsMargins(33, 10, 0, 30);
    Lead(ui_->topBarWidget, &TopBar::CloseButtonClicked, &MainWindow::ShowConfigureComputerScreen);
}

void MainWindow::ShowInstallExtensionScreen() {
    ui_->navigationBarWidget->SetStep(3);
    auto* screen = new InstallExtensionScreen(ui_->screenFrame);
    SetScreen(screen);
    screen->SetConnector(connector_);
    screen->RequestMainBrowser();
    screen->StartBrowserCheck();
    Lead(ui_->topBarWidget, &TopBar::BackButtonClicked, &MainWindow::ShowCheckPCScreen);
    Lead(screen, &InstallExtensionScreen::BrowserChange, &MainWindow::ShowBrowserSelectionScreen);
    Lead(screen, &InstallExtensionScreen::ExtensionInstalled, &MainWindow::ShowFinalScreen);
    connect(ui_->navigationBarWidget, &NavigationBar::ReCheckingButtonClicked, screen,
            &InstallExtensionScreen::OnBrowserRechecked);
    connect(screen, &InstallExtensionScreen::HideReCheckingButton, ui_->navigationBarWidget,
            &NavigationBar::HideReCheckingButton);
}

void MainWindow::ShowBrowserSelectionScreen() {
    auto* screen = new BrowserSelectionScreen(ui_->screenFrame);
    SetScreen(screen);
    ui_->topBarWidget->HideBackButton(true);
    ui_->topBarWidget->HideCloseButton(false);
    Lead(ui_->topBarWidget, &TopBar::CloseButtonClicked, &MainWindow::ShowInstallExtensionScreen);
    Lead(screen, &BrowserSelectionScreen::BrowserSelected, &MainWindow::ShowInstallExtensionScreen);
}

void MainWindow::ShowFinalScreen() {
    ui_->navigationBarWidget->SetStep(4);
    auto* screen = new FinalScreen(ui_->screenFrame);
    SetScreen(screen);
    Lead(ui_->topBarWidget, &TopBar::BackButtonClicked, &MainWindow::ShowInstallExtensionScreen);
    Lead(screen, &FinalScreen::OnRestartClicked, &MainWindow::ShowCheckPCScreen);
}

void MainWindow::OnCheckingStarted() {
    ui_->topBarWidget->HideBackButton(true);
    ui_->navigationBarWidget->disconnect();
    ui_->navigationBarWidget->SetRepeatCheckingButtonStyle(Button::GreyTextLink);
}

void MainWindow::OnChecked(CheckPCScreen::Status status) {
    NavigationBar* bar = ui_->navigationBarWidget;
    ui_->topBarWidget->HideBackButton(false);
    bar->SetRepeatCheckingButtonStyle(Button::GreyTextLink);
    bar->HideRepeatCheckingButton(false);
    bar->HideContinueButton(false);
    Lead(bar, &NavigationBar::RepeatCheckingButtonClicked, &MainWindow::ShowCheckPCScreen);
    switch (status) {
        case CheckPCScreen::NoConnection:
            bar->DisableContinueButton(true);
            bar->SetRepeatCheckingButtonStyle(Button::TextLink);
            break;
        case CheckPCScreen::ProgramsMissing:
            bar->DisableContinueButton(false);
            Lead(bar, &NavigationBar::ContinueButtonClicked,
                 &MainWindow::ShowConfigureComputerScreen);
            break;
        case CheckPCScreen::AllInstalled:
            bar->DisableContinueButton(false);
            Lead(bar, &NavigationBar::ContinueButtonClicked,
                 &MainWindow::ShowInstallExtensionScreen);
            break;
    }
}

void MainWindow::OnConfiguringStarted() { ui_->topBarWidget->HideBackButton(true); }

void MainWindow::OnConfigured(bool ok) {
    ui_->topBarWidget->HideBackButton(false);
    ui_->navigationBarWidget->HideContinueButton(!ok);
}

}  // namespace Varnex::Branch
