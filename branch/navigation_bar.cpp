#include "branch/navigation_bar.h"

#include <QLabel>
#include <QString>
#include <algorithm>
#include <array>

#include "branch/button.h"
#include "ui_navigation_bar.h"

namespace Varnex::Branch {
namespace {

constexpr int StepCount = 3;
constexpr int AllStepsDone = StepCount + 1;

QString StepStyle(const char* colour) {
    return QStringLiteral(
               "font-family: 'Melvar Group UI';font-style: normal;font-weight: 400;"
               "font-size: 14px;line-height: 20px;color: %1;")
        .arg(QLatin1String(colour));
}

const char* const Grey = "#7B7E86";
const char* const Blue = "#0062FF";

struct StepWidgets {
    QLabel* label;
    QLabel* doneMark;
};

std::array<StepWidgets, StepCount> Steps(const Ui::NavigationBar& ui) {
    return {{{ui.checkComputerLabel, ui.checkComputerDoneLabel},
             {ui.configComputerLabel, ui.configComputerDoneLabel},
             {ui.activateExtensionLabel, ui.activateExtensionDoneLabel}}};
}

}  // namespace

NavigationBar::NavigationBar(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::NavigationBar>()) {
    ui_->setupUi(this);
    ui_->stepLabel->setStyleSheet(StepStyle(Grey));
    ui_->continueButton->SetStyle(Button::Filled);
    ui_->reCheckBrowserButton->SetStyle(Button::Filled);
    ui_->reCheckBrowserButton->hide();
    ui_->repeatCheckingButton->SetStyle(Button::GreyTextLink);
    SetStep(0);
    connect(ui_->continueButton, &QPushButton::clicked, this,
            &NavigationBar::OnContinueButtonClicked);
    connect(ui_->repeatCheckingButton, &QPushButton::clicked, this,
            &NavigationBar::OnRepeatCheckingButtonClicked);
    connect(ui_->reCheckBrowserButton, &QPushButton::clicked, this,
            &NavigationBar::OnReCheckingButtonClicked);
}

NavigationBar::~NavigationBar() = default;

// The running step is blue and the steps before it are marked done. The counter stops at
// the last step: the final screen runs no step of its own.
void NavigationBar::SetStep(int step) {
    if (step < 0 || step > AllStepsDone) return;
    ui_->stepLabel->setText(
        QStringLiteral("Шаг %1 из %2").arg(std::min(step, StepCount)).arg(StepCount));
    const int running = step - 1;
    const auto steps = Steps(*ui_);
    for (int index = 0; index < StepCount; ++index) {
        steps[index].label->setStyleSheet(StepStyle(index == running ? Blue : Grey));
        steps[index].doneMark->setHidden(index >= running);
    }
}

void NavigationBar::DisableContinueButton(bool disable) {
    ui_->continueButton->setDisabled(disable);
}

void NavigationBar::HideContinueButton(bool hide) { ui_->continueButton->setHidden(hide); }

void NavigationBar::HideRepeatCheckingButton(bool hide) {
    ui_->repeatCheckingButton->setHidden(hide);
}

void NavigationBar::SetRepeatCheckingButtonStyle(int style) {
    ui_->repeatCheckingButton->SetStyle(style);
}

void NavigationBar::HideReCheckingButton(bool hide) { ui_->reCheckBrowserButton->setHidden(hide); }

void NavigationBar::OnContinueButtonClicked() { emit ContinueButtonClicked(); }

void NavigationBar::OnRepeatCheckingButtonClicked() { emit RepeatCheckingButtonClicked(); }

void NavigationBar::OnReCheckingButtonClicked() { emit ReCheckingButtonClicked(); }

}  // namespace Varnex::Branch
