#include "branch/welcome_screen.h"

#include "branch/button.h"
#include "ui_welcome_screen.h"

namespace Varnex::Branch {

WelcomeScreen::WelcomeScreen(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::WelcomeScreen>()) {
    ui_->setupUi(this);
    ui_->startButton->SetStyle(Button::Filled);
    connect(ui_->startButton, &QPushButton::clicked, this, &WelcomeScreen::OnStartButtonClicked);
}

WelcomeScreen::~WelcomeScreen() = default;

void WelcomeScreen::OnStartButtonClicked() { emit StartButtonClicked(); }

}  // namespace Varnex::Branch
