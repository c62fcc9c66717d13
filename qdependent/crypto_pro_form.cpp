#include "qdependent/crypto_pro_form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QString>

#include "core/settings.h"
#include "ui_crypto_pro_form.h"

namespace Varnex::QDependent {
namespace {

// Only the six ASCII white-space characters make a text blank; any other space, such as
// the no-break space, counts as text.
bool IsBlank(const QString& text) {
    const QString blanks = QStringLiteral(" \t\n\v\f\r");
    for (const QChar character : text) {
        if (!blanks.contains(character)) return false;
    }
    return true;
}

}  // namespace

CryptoProForm::CryptoProForm(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::CryptoProForm>()) {
    ui_->setupUi(this);
    SetLicenceLink();
    ui_->continueButton->setEnabled(false);
    for (QLineEdit* field : {ui_->fullNameLineEdit, ui_->emailLineEdit, ui_->companyLineEdit}) {
        connect(field, &QLineEdit::textEdited, this, &CryptoProForm::OnUserInteractionFinished);
    }
    connect(ui_->licenseCheckBox, &QCheckBox::stateChanged, this,
            &CryptoProForm::OnUserInteractionFinished);
    connect(ui_->continueButton, &QPushButton::clicked, this,
            &CryptoProForm::OnContinueButtonClicked);
}

CryptoProForm::~CryptoProForm() = default;

// The form's text names the link's address as %1; the vendor's site is a setting.
void CryptoProForm::SetLicenceLink() {
    const QString address = QString::fromStdString(Core::Settings::VendorLicenceUrl());
    ui_->licenseLabel->setText(ui_->licenseLabel->text().arg(address.toHtmlEscaped()));
}

void CryptoProForm::OnUserInteractionFinished() {
    const bool valid =
        !IsBlank(ui_->fullNameLineEdit->text()) && !IsBlank(ui_->emailLineEdit->text()) &&
        !IsBlank(ui_->companyLineEdit->text()) && ui_->licenseCheckBox->checkState() == Qt::Checked;
    ui_->continueButton->setEnabled(valid);
    if (!valid) return;
    user_.fullName = ui_->fullNameLineEdit->text().toStdString();
    user_.company = ui_->companyLineEdit->text().toStdString();
    user_.email = ui_->emailLineEdit->text().toStdString();
}

void CryptoProForm::OnContinueButtonClicked() { emit UserEntered(user_); }

void CryptoProForm::closeEvent(QCloseEvent* event) {
    emit UserEntered(User{});
    event->accept();
}

}  // namespace Varnex::QDependent
