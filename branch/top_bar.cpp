#include "branch/top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QString>

namespace Varnex::Branch {
namespace {

struct LabelledButton {
    const char* name;
    const char* icon;
    QSize iconSize;
    const char* text;
    QSize size;
    const char* description;  // for those who hear the button rather than see it
};

const LabelledButton Back{"backButton", ":/branch/icons/back-arrow.png", {16, 16}, "Назад",
                          {70, 20},     "Вернуться к предыдущему шагу"};
const LabelledButton Close{"closeButton", ":/branch/icons/close.png",
                           {10, 10},      "Закрыть",
                           {90, 20},      "Закрыть этот экран и вернуться к шагу"};

// The buttons' own style sheets only take their borders away; the mark of the one with
// the keyboard's focus comes from the bar, in the palette's grey.
const char* const FocusMark = "QPushButton:focus {background: #E5E7EB; border-radius: 4px;}";

// The icon is scaled by the label, so a missing image leaves an empty square of the
// icon's size instead of a warning.
QLabel* IconLabel(const LabelledButton& look, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(look.iconSize);
    label->setScaledContents(true);
    label->setPixmap(QPixmap(QString::fromLatin1(look.icon)));
    return label;
}

QLabel* TextLabel(const LabelledButton& look, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(look.text), parent);
    label->setStyleSheet(QStringLiteral(
        "font-style: normal;font-weight: 400;font-size: 14px;line-height: 20px;color: #22242B;"));
    return label;
}

// A flat button whose face is an icon and a text side by side, as QPushButton alone
// cannot space them.
QPushButton* MakeButton(const LabelledButton& look, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(look.name));
    button->setFixedSize(look.size);
    button->setStyleSheet(QStringLiteral("QPushButton {border: none;}"));
    button->setCursor(Qt::PointingHandCursor);
    // Its text is a label of its own, which the button does not know.
    button->setAccessibleName(QString::fromUtf8(look.text));
    button->setAccessibleDescription(QString::fromUtf8(look.description));
    button->setAutoDefault(true);  // Enter presses it, as Space does
    auto* face = new QHBoxLayout(button);
    face->setContentsMargins(0, 0, 0, 0);
    face->setSpacing(8);
    face->setAlignment(Qt::AlignLeft);
    face->addWidget(IconLabel(look, button));
    face->addWidget(TextLabel(look, button));
    return button;
}

}  // namespace

TopBar::TopBar(QWidget* parent)
    : QWidget(parent),
      layout_(new QHBoxLayout(this)),
      backButton_(MakeButton(Back, this)),
      closeButton_(MakeButton(Close, this)) {
    setStyleSheet(QString::fromLatin1(FocusMark));
    layout_->setContentsMargins(10, 0, 0, 0);
    layout_->addWidget(backButton_, 0, Qt::AlignLeft);
    layout_->addWidget(closeButton_, 0, Qt::AlignLeft);
    connect(backButton_, &QPushButton::clicked, this, &TopBar::OnBackButtonClicked);
    connect(closeButton_, &QPushButton::clicked, this, &TopBar::OnCloseButtonClicked);
}

void TopBar::HideBackButton(bool hide) { backButton_->setHidden(hide); }

void TopBar::HideCloseButton(bool hide) { closeButton_->setHidden(hide); }

void TopBar::OnBackButtonClicked() { emit BackButtonClicked(); }

void TopBar::OnCloseButtonClicked() { emit CloseButtonClicked(); }

}  // namespace Varnex::Branch
