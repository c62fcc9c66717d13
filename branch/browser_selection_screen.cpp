#include "branch/browser_selection_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "branch/browser_kinds.h"
#include "branch/button.h"
#include "branch/sharp_pixmap.h"
#include "core/app_context.h"

namespace Varnex::Branch {
namespace {

constexpr int TilesPerRow = 3;
const QSize TileSize(140, 90);
const QSize TileIconSize(30, 30);
const QSize ButtonSize(91, 40);

const char* const UnselectedTile =
    "QPushButton {border: 1px solid #D5D8DE; border-radius: 6px;}"
    "QLabel {font-family: 'Melvar Group UI'; font-weight: 400; font-size: 14px; color: #22242B;}";
const char* const SelectedTile =
    "QPushButton {border: 1px solid #0062FF; border-radius: 6px;}"
    "QLabel {font-family: 'Melvar Group UI'; font-weight: 400; font-size: 14px; color: #0062FF;}";

// The tiles' own style sheets are their two forms; the mark of the tile with the
// keyboard's focus comes from their frame, in the palette's light blue.
const char* const TileFocusMark = "QPushButton:focus {background: #EDF5FF;}";

// A button showing the kind's icon above its name.
QPushButton* MakeTile(Core::WebBrowser::Type kind) {
    auto* tile = new QPushButton;
    tile->setFixedSize(TileSize);
    tile->setStyleSheet(UnselectedTile);
    // Its name is a label of its own, which the button does not know.
    tile->setAccessibleName(BrowserKinds::DisplayName(kind));
    tile->setAccessibleDescription(QStringLiteral("Выбрать этот браузер для расширения"));
    tile->setAutoDefault(true);  // Enter presses it, as Space does
    auto* face = new QVBoxLayout(tile);
    face->setContentsMargins(12, 12, 12, 12);
    face->setSpacing(16);
    auto* icon = new QLabel;
    icon->setFixedSize(TileIconSize);
    icon->setPixmap(SharpScaled(QPixmap(BrowserKinds::IconPath(kind)), TileIconSize,
                                icon->devicePixelRatioF()));
    face->addWidget(icon, 0, Qt::AlignHCenter | Qt::AlignTop);
    face->addWidget(new QLabel(BrowserKinds::DisplayName(kind)), 0,
                    Qt::AlignHCenter | Qt::AlignTop);
    return tile;
}

Button* MakeButton(const QString& text, Button::Look look) {
    auto* button = new Button;
    button->SetStyle(look);
    button->setFixedSize(ButtonSize);
    button->setText(text);
    return button;
}

}  // namespace

BrowserSelectionScreen::BrowserSelectionScreen(QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(32);
    layout_->setAlignment(Qt::AlignTop);
    AddPrompt();
    AddTiles();
    layout_->addSpacing(8);
    AddButtons();

    const Kind chosen = BrowserKinds::ChosenKind();
    for (std::size_t index = 0; index < tiles_.size(); ++index) {
        if (tiles_[index].first == chosen) SelectTile(index);
    }
    if (!selected_) {
        selectButton_->setEnabled(false);
        cancelButton_->hide();
    }
}

BrowserSelectionScreen::~BrowserSelectionScreen() = default;

void BrowserSelectionScreen::AddPrompt() {
    auto* prompt =
        new QLabel(QStringLiteral("Выберите браузер для проверки и установки расширений"));
    prompt->setStyleSheet(
        "font-family: 'Melvar Group UI'; font-weight: 400; font-size: 16px; color: #22242B;");
    layout_->addWidget(prompt, 0, Qt::AlignLeft | Qt::AlignTop);
}

void BrowserSelectionScreen::AddTiles() {
    for (const Kind kind : BrowserKinds::Installed(nullptr)) {
        if (!BrowserKinds::IsOffered(kind)) continue;
        QPushButton* tile = MakeTile(kind);
        const std::size_t index = tiles_.size();
        connect(tile, &QPushButton::clicked, this, [this, index] { SelectTile(index); });
        tiles_.emplace_back(kind, tile);
    }
    if (tiles_.empty()) return;
    auto* frame = new QFrame;
    frame->setStyleSheet(TileFocusMark);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(24);
    for (std::size_t index = 0; index < tiles_.size(); ++index) {
        grid->addWidget(tiles_[index].second, static_cast<int>(index) / TilesPerRow,
                        static_cast<int>(index) % TilesPerRow);
    }
    layout_->addWidget(frame, 0, Qt::AlignLeft | Qt::AlignTop);
}

void BrowserSelectionScreen::AddButtons() {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(28);
    selectButton_ = MakeButton(QStringLiteral("Выбрать"), Button::Filled);
    cancelButton_ = MakeButton(QStringLiteral("Отменить"), Button::TextLink);
    row->addWidget(selectButton_, 0, Qt::AlignLeft);
    row->addWidget(cancelButton_, 0, Qt::AlignLeft);
    layout_->addLayout(row);
    layout_->setAlignment(row, Qt::AlignLeft | Qt::AlignTop);
    connect(selectButton_, &QPushButton::clicked, this,
            &BrowserSelectionScreen::OnSelectedButtonClicked);
    connect(cancelButton_, &QPushButton::clicked, this,
            &BrowserSelectionScreen::OnCancelButtonClicked);
}

void BrowserSelectionScreen::SelectTile(std::size_t index) {
    if (selected_) tiles_[*selected_].second->setStyleSheet(UnselectedTile);
    tiles_[index].second->setStyleSheet(SelectedTile);
    selected_ = index;
    selectButton_->setEnabled(true);
    cancelButton_->show();
}

void BrowserSelectionScreen::OnSelectedButtonClicked() {
    if (!selected_) return;
    BrowserKinds::Choose(tiles_[*selected_].first);
    emit BrowserSelected();
}

void BrowserSelectionScreen::OnCancelButtonClicked() { emit BrowserSelected(); }

}  // namespace Varnex::Branch
