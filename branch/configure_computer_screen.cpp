#include "branch/configure_computer_screen.h"

#include <QButtonGroup>
#include <QTimer>
#include <utility>

#include "branch/button.h"
#include "branch/description_text.h"
#include "branch/package_groups.h"
#include "branch/status_widget.h"
#include "branch/statuses_widget.h"
#include "branch/support_report_link.h"
#include "core/app_context.h"
#include "core/log.h"
#include "core/settings.h"
#include "ui_configure_computer_screen.h"

namespace Varnex::Branch {
namespace {

using QDependent::CoreConnector;

const QString CertsRow = QStringLiteral("Сертификаты Национального удостоверяющего центра");

const QString WaitingText = DescriptionText("Подождите, идёт загрузка программ...");
const QString CannotConfigureText = DescriptionText(
    "Не удаётся настроить компьютер, попробуйте перезапустить\n"
    "или настроить вручную");
const QString SuccessText = DescriptionText(
    "Программы успешно загружены. Нажмите «Далее»,\n"
    "чтобы перейти к следующему шагу или настроить вручную");

QString Link(const std::string& url, const QString& text) {
    return QStringLiteral(
               "<a href=\"%1\"><span style=\"color:#007af4; text-decoration:none;\">%2</span></a>")
        .arg(QString::fromStdString(url).toHtmlEscaped(), text);
}

// The addresses are settings, so the line is made at run time.
QString LicenceLinksText() {
    return QStringLiteral("<html><head/><body><p>") +
           Link(Core::Settings::VendorDownloadPageUrl(),
                QStringLiteral("ООО &quot;Крипто-про&quot;")) +
           QStringLiteral(", ") +
           Link(Core::Settings::TokenLicenceUrl(), QStringLiteral("АО &quot;Актив-софт&quot;")) +
           QStringLiteral(" и </p></body></html>");
}

void LogMissingConnector(const char* where) {
    Core::Log::WriteFailed(where, "CoreConnector doesn't exist");
}

}  // namespace

ConfigureComputerScreen::ConfigureComputerScreen(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::ConfigureComputerScreen>()) {
    ui_->setupUi(this);
    ui_->urlLicensesLabel->setText(LicenceLinksText());

    auto* choice = new QButtonGroup(ui_->pkgGroupChoiceFrame);
    choice->setExclusive(true);
    choice->addButton(ui_->pkgGroupAllCheckBox);
    choice->addButton(ui_->pkgGroupCryptoProCheckBox);
    choice->addButton(ui_->pkgGroupBCOCheckBox);

    AddStatusRows();
    ui_->statusesWidget->hide();

    ui_->startConfigureButton->SetStyle(Button::Filled);
    ui_->restartConfigureButton->SetStyle(Button::Filled);
    ui_->configureManuallyButton->SetStyle(Button::Outlined);
    ui_->restartConfigureButton->hide();
    ui_->configureManuallyButton->hide();

    ui_->pkgGroupAllCheckBox->setChecked(true);

    connect(ui_->startConfigureButton, &QPushButton::clicked, this,
            &ConfigureComputerScreen::OnStartConfigButtonClicked);
    connect(ui_->restartConfigureButton, &QPushButton::clicked, this,
            &ConfigureComputerScreen::OnStartConfigButtonClicked);
    connect(ui_->configureManuallyButton, &QPushButton::clicked, this,
            &ConfigureComputerScreen::OnConfigManuallyButtonClicked);
    connect(ui_->listOfSoftwareButton, &QPushButton::clicked, this,
            &ConfigureComputerScreen::ListOfSoftware);
}

ConfigureComputerScreen::~ConfigureComputerScreen() = default;

void ConfigureComputerScreen::AddStatusRows() {
    StatusesWidget& statuses = *ui_->statusesWidget;
    for (const QString& group : {CryptoProRow, BCORow}) {
        statuses.AddStatus(group);
        statuses.SetStatusText(group, StatusWidget::Checking,
                               QStringLiteral("Готовность к работе с "));
    }
    // The certificates row shows its bare name.
    statuses.AddStatus(CertsRow);
    for (const int state : {StatusWidget::Checking, StatusWidget::Ready, StatusWidget::NotReady}) {
        statuses.SetStatusText(CertsRow, state, QString());
    }
}

void ConfigureComputerScreen::SetConnector(std::shared_ptr<CoreConnector> connector) {
    if (connector == connector_) return;
    connector_ = std::move(connector);
    if (!connector_) return;
    const std::shared_ptr<Core::Configuration> configuration = connector_->GetConfiguration();
    connect(connector_.get(), &CoreConnector::CryptoProConfigured, this,
            &ConfigureComputerScreen::OnCryptoProConfigured);
    connect(connector_.get(), &CoreConnector::BCOConfigured, this,
            &ConfigureComputerScreen::OnBCOConfigured);
    connect(connector_.get(), &CoreConnector::RootCertsInstalled, this,
            &ConfigureComputerScreen::OnRootCertsInstalled);
    connect(connector_.get(), &CoreConnector::PkgStatusUpdated, this,
            [this](const QString& name, Core::CoreStatus status, int percent) {
                ShowPackage(name, status, percent);
            });
    // Without a configuration no group is known to be unusable: the user chooses.
    if (!configuration) return;
    if (!IsUsableGroup(configuration->BcoPackages())) StartWith(ui_->pkgGroupCryptoProCheckBox);
    if (!IsUsableGroup(configuration->CryptoProPackages())) StartWith(ui_->pkgGroupBCOCheckBox);
}

void ConfigureComputerScreen::StartWith(QAbstractButton* box) {
    box->setChecked(true);
    ui_->pkgGroupChoiceFrame->hide();
    OnStartConfigButtonClicked();
}

void ConfigureComputerScreen::OnStartConfigButtonClicked() {
    if (!connector_) {
        LogMissingConnector("Varnex::Branch::ConfigureComputerScreen::OnStartConfigButtonClicked");
        return;
    }
    emit ConfiguringStarted();
    ui_->descriptionLabel->setText(WaitingText);
    ui_->startConfigureButton->hide();
    ui_->restartConfigureButton->hide();
    ui_->configureManuallyButton->hide();
    ui_->statusesWidget->show();
    ui_->statusesWidget->HideStatus(CertsRow, true);
    ui_->licenseFrame->hide();
    if (reportLink_) reportLink_->hide();

    const bool cryptoPro = !ui_->pkgGroupBCOCheckBox->isChecked();
    const bool bco = !ui_->pkgGroupCryptoProCheckBox->isChecked();
    Core::AppContext::Instance().SetExtensionVariant(
        cryptoPro && bco ? Core::NoExtension
                         : (cryptoPro ? Core::CryptoProExtension : Core::InfotecsExtension));
    // A group left out counts as configured, so that only the chosen ones decide.
    if (!cryptoPro) cryptoProConfigured_ = true;
    if (!bco) bcoConfigured_ = true;
    FreezeChoice();

    groupsAtWork_.clear();
    ui_->statusesWidget->HideStatus(CryptoProRow, !cryptoPro);
    if (cryptoPro) RunGroup(CryptoProRow, &CoreConnector::ConfigureCryptoPro);
    ui_->statusesWidget->HideStatus(BCORow, !bco);
    if (bco) RunGroup(BCORow, &CoreConnector::ConfigureBCO);
    // Last, so that its result comes after both groups'.
    Run(CertsRow, &CoreConnector::InstallRootCerts);
}

void ConfigureComputerScreen::FreezeChoice() {
    for (QAbstractButton* box : ui_->pkgGroupAllCheckBox->group()->buttons()) {
        box->setEnabled(box->isChecked());
    }
}

void ConfigureComputerScreen::Run(const QString& row, void (CoreConnector::*job)()) {
    ui_->statusesWidget->SetStatus(row, StatusWidget::Checking);
    ((*connector_).*job)();
}

void ConfigureComputerScreen::RunGroup(const QString& row, void (CoreConnector::*job)()) {
    groupsAtWork_.append(row);
    Run(row, job);
}

void ConfigureComputerScreen::ShowPackage(const QString& name, Core::CoreStatus status,
                                          int percent) {
    if (groupsAtWork_.isEmpty()) return;
    ui_->statusesWidget->SetStatusDetail(
        groupsAtWork_.first(),
        name + QStringLiteral(": ") +
            QString::fromStdString(Core::PackageStatusWords(status, percent)));
}

void ConfigureComputerScreen::GroupDone(const QString& row) { groupsAtWork_.removeOne(row); }

void ConfigureComputerScreen::OnCryptoProConfigured(bool ok) {
    cryptoProConfigured_ = ok;
    GroupDone(CryptoProRow);
    QTimer::singleShot(ResultDelayMs, this, [this, ok] { ShowResult(CryptoProRow, ok); });
}

void ConfigureComputerScreen::OnBCOConfigured(bool ok) {
    bcoConfigured_ = ok;
    GroupDone(BCORow);
    QTimer::singleShot(ResultDelayMs, this, [this, ok] { ShowResult(BCORow, ok); });
}

void ConfigureComputerScreen::OnRootCertsInstalled(bool ok) {
    QTimer::singleShot(ResultDelayMs, this, [this, ok] {
        ShowResult(CertsRow, ok);
        // The row is shown only when it has something to say.
        if (!ok) ui_->statusesWidget->HideStatus(CertsRow, false);
        Finish(ok && cryptoProConfigured_ && bcoConfigured_);
    });
}

void ConfigureComputerScreen::ShowResult(const QString& row, bool ok) {
    ui_->statusesWidget->SetStatusDetail(row, QString());
    ui_->statusesWidget->SetStatus(row, ok ? StatusWidget::Ready : StatusWidget::NotReady);
}

void ConfigureComputerScreen::Finish(bool ok) {
    if (ok) {
        ui_->descriptionLabel->setText(SuccessText);
    } else {
        ui_->descriptionLabel->setText(CannotConfigureText);
        ui_->restartConfigureButton->show();
        ui_->configureManuallyButton->show();
        reportLink_ = OfferSupportReport(reportLink_, ui_->verticalLayout_2, connector_);
    }
    emit Configured(ok);
}

void ConfigureComputerScreen::OnConfigManuallyButtonClicked() {
    if (!connector_) {
        LogMissingConnector(
            "Varnex::Branch::ConfigureComputerScreen::OnConfigManuallyButtonClicked");
        return;
    }
    connector_->ConfigManually();
}

}  // namespace Varnex::Branch
