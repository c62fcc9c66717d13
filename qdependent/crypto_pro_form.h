// The small window that collects the user's registration data before the crypto
// provider's distribution is requested from its vendor. It delivers once: the entered
// data when "Продолжить" is pressed, or an empty record when the window is closed, which
// gives the download up. Whoever shows it destroys it after the delivery.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

class QCloseEvent;

namespace Ui {
class CryptoProForm;
}

namespace Varnex::QDependent {

class CryptoProForm : public QWidget {
    Q_OBJECT

public:
    // UTF-8 texts as typed; all three empty means that the form was closed.
    struct User {
        std::string fullName;
        std::string company;
        std::string email;
    };

    explicit CryptoProForm(QWidget* parent = nullptr);
    ~CryptoProForm() override;

signals:
    // Spelled as registered, so that a queued connection finds the type.
    void UserEntered(::Varnex::QDependent::CryptoProForm::User user);

public slots:
    // Enables the button, and stores the entry, only when every text is filled in and
    // consent is given. It follows textEdited, so texts the program sets count only at the
    // user's next edit.
    void OnUserInteractionFinished();
    // Delivers the entry stored last.
    void OnContinueButtonClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetLicenceLink();

    std::unique_ptr<Ui::CryptoProForm> ui_;
    // The last valid entry; a field that turns blank later leaves it as it was.
    User user_;
};

}  // namespace Varnex::QDependent

Q_DECLARE_METATYPE(Varnex::QDependent::CryptoProForm::User)
