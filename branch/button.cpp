#include "branch/button.h"

namespace Varnex::Branch {
namespace {

// The focus marks are the looks' own, as their borders hide the style's focus frame: a
// dark ring round a filled button, a thicker border round an outlined one, an underline
// under a link.
const char* const Looks[] = {
    // Filled
    "QPushButton {background: #0062FF; border-style: outset; border-radius: 4px; "
    "font-family: 'Melvar Group UI'; font-size: 14px; font-weight: 450; color: white;}"
    "QPushButton:hover {background: rgb(84, 170, 255); border-style: inset;}"
    "QPushButton:disabled {background: #E5E7EB; color: #989DA7;}"
    "QPushButton:focus {border: 2px solid #22242B;}",
    // Outlined
    "QPushButton {border: 1px solid #0062FF; border-radius: 4px; "
    "font-family: 'Melvar Group UI'; font-size: 14px; font-weight: 450; color: #0062FF;}"
    "QPushButton:hover {border-style: inset;}"
    "QPushButton:disabled {background: grey;}"
    "QPushButton:focus {border-width: 2px;}",
    // Text link
    "QPushButton {border-style: inset; padding: 0px; font-family: 'Melvar Group UI'; "
    "font-style: normal; font-weight: 400; font-size: 14px; line-height: 20px; color: #0062FF;}"
    "QPushButton:disabled {color: grey;}"
    "QPushButton:focus {text-decoration: underline;}",
    // Grey text link
    "QPushButton {border-style: inset; color: #7B7E86; padding: 0px; "
    "font-family: 'Melvar Group UI'; font-style: normal; font-weight: 450; font-size: 14px; "
    "line-height: 20px;}"
    "QPushButton:hover {color: #0062FF;}"
    "QPushButton:disabled {color: grey;}"
    "QPushButton:focus {text-decoration: underline;}",
};

}  // namespace

// Outside a dialog a push button takes Enter only when it is an auto-default one.
Button::Button(QWidget* parent) : QPushButton(parent) { setAutoDefault(true); }

Button::~Button() = default;

void Button::SetStyle(int style) {
    if (style < Filled || style > GreyTextLink) return;
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(Looks[style]);
}

}  // namespace Varnex::Branch
