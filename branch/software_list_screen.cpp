#include "branch/software_list_screen.h"

#include "ui_software_list_screen.h"

namespace Varnex::Branch {

SoftwareListScreen::SoftwareListScreen(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SoftwareListScreen>()) {
    ui_->setupUi(this);
}

SoftwareListScreen::~SoftwareListScreen() = default;

}  // namespace Varnex::Branch
