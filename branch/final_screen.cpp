#include "branch/final_screen.h"

#include "branch/button.h"
#include "core/app_context.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/web_browser.h"
#include "ui_final_screen.h"

namespace Varnex::Branch {

FinalScreen::FinalScreen(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::FinalScreen>()) {
    ui_->setupUi(this);
    ui_->goToBankButton->SetStyle(Button::Filled);
    ui_->restartButton->SetStyle(Button::Outlined);
    connect(ui_->goToBankButton, &QPushButton::clicked, this, &FinalScreen::OnGoToBankClicked);
    connect(ui_->restartButton, &QPushButton::clicked, this, &FinalScreen::OnRestartButtonClicked);
}

FinalScreen::~FinalScreen() = default;

void FinalScreen::OnGoToBankClicked() {
    if (const auto browser = Core::AppContext::Instance().ChosenBrowser()) {
        browser->Open(Core::WebAddress(Core::Settings::InternetBankHost()));
    }
}

void FinalScreen::OnRestartButtonClicked() { emit OnRestartClicked(); }

}  // namespace Varnex::Branch
