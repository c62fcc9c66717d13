#include "branch/button.h"

namespace Varnex::Branch {
namespace {

const char* const Looks[] = {
    // Filled
    "QPushButton {background: #0062FF; border-style: outset; border-radius: 4px; "
    "font-family: 'Melvar Group UI'; font-size: 14px; font-weight: 450; color: white;}"
    "QPushButton:hover {background: rgb(84, 170, 255); border-style: inset;}"
    "QPushButton:disabled {background: #E5E7EB; color: #989DA7;}",
    // Outlined
    "QPushButton {border: 1px solid #0062FF; border-radius: 4px; "
    "font-family: 'Melvar Group UI'; font-size: 14px; font-weight: 450; color: #0062FF;}"
    "QPushButton:hover {border-style: inset;}"
    "QPushButton:disabled {background: grey;}",
    // Text link
    "QPushButton {border-style: inset; padding: 0px; font-family: 'Melvar Group UI'; "
    "font-style: normal; font-weight: 400; font-size: 14px; line-height: 20px; color: #0062FF;}"
    "QPushButton:disabled {color: grey;}",
    // Grey text link
    "QPushButton {border-style: inset; color: #7B7E86; padding: 0px; "
    "font-family: 'Melvar Group UI'; font-style: normal; font-weight: 450; font-size: 14px; "
    "line-height: 20px;}"
    "QPushButton:hover {color: #0062FF;}"
    "QPushButton:disabled {color: grey;}",
};

}  // namespace

Button::Button(QWidget* parent) : QPushButton(parent) {}

Button::~Button() = default;

void Button::SetStyle(int style) {
    if (style < Filled || style > GreyTextLink) return;
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(Looks[style]);
}

}  // namespace Varnex::Branch
