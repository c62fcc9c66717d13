// The list of what each choice of the configure-computer screen installs: fixed texts,
// with a warning about the CryptoPro crypto provider. The main window's "Закрыть" leaves it.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class SoftwareListScreen;
}

namespace Varnex::Branch {

class SoftwareListScreen : public QWidget {
    Q_OBJECT

public:
    explicit SoftwareListScreen(QWidget* parent = nullptr);
    ~SoftwareListScreen() override;

private:
    std::unique_ptr<Ui::SoftwareListScreen> ui_;
};

}  // namespace Varnex::Branch
