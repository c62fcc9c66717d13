// The wizard's push button with the bank's four looks. Each look marks the button that
// has the keyboard's focus, and Enter presses it as Space does.
#pragma once

#include <QPushButton>

namespace Varnex::Branch {

class Button : public QPushButton {
public:
    enum Look { Filled = 0, Outlined = 1, TextLink = 2, GreyTextLink = 3 };

    explicit Button(QWidget* parent = nullptr);
    ~Button() override;

    // Gives the button the look `style` (a Look) and the pointing-hand cursor; any other
    // value changes nothing.
    void SetStyle(int style);
};

}  // namespace Varnex::Branch
