// Where the user picks the browser of step three: one tile per supported browser installed,
// the chosen browser's tile selected at first. Either button leads back to a new extension
// screen; only "Выбрать" changes the chosen browser.
#pragma once

#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

#include "core/web_browser.h"

class QPushButton;
class QVBoxLayout;

namespace Varnex::Branch {

class Button;

class BrowserSelectionScreen : public QWidget {
    Q_OBJECT

public:
    explicit BrowserSelectionScreen(QWidget* parent = nullptr);
    ~BrowserSelectionScreen() override;

signals:
    void BrowserSelected();

public slots:
    void OnSelectedButtonClicked();
    void OnCancelButtonClicked();

private:
    using Kind = Core::WebBrowser::Type;
    using Tile = std::pair<Kind, QPushButton*>;

    void AddPrompt();
    void AddTiles();
    void AddButtons();
    void SelectTile(std::size_t index);

    QVBoxLayout* layout_ = nullptr;
    Button* selectButton_ = nullptr;
    Button* cancelButton_ = nullptr;
    std::vector<Tile> tiles_;
    std::optional<std::size_t> selected_;
};

}  // namespace Varnex::Branch
