#include "branch/check_pc_screen.h"

#include <QTimer>
#include <utility>

#include "branch/description_text.h"
#include "branch/package_groups.h"
#include "branch/status_widget.h"
#include "branch/statuses_widget.h"
#include "branch/support_report_link.h"
#include "ui_check_pc_screen.h"

namespace Varnex::Branch {
namespace {

using QDependent::CoreConnector;

const QString InternetRow = QStringLiteral("соединение с интернетом");

const QString NoConnectionText = DescriptionText(
    "Убедитесь, что у вашего устройства есть соединение\n"
    "с&nbsp;интернетом и нажмите «Проверить повторно»\n\n"
    "Если&nbsp;ошибка&nbsp;сохранится – перезагрузите компьютер");
const QString SomeMissingText = DescriptionText(
    "Некоторые программы не установлены. Нажмите «Далее»,\n"
    "чтобы мы установили недостающие программы ");
const QString AllPresentText = DescriptionText(
    "У вас есть все необходимые программы. Нажмите «Далее»,\n"
    "чтобы перейти к следующему шагу");

}  // namespace

CheckPCScreen::CheckPCScreen(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::CheckPCScreen>()) {
    ui_->setupUi(this);
    StatusesWidget& statuses = *ui_->statusesWidget;
    statuses.AddStatus(InternetRow);
    statuses.SetStatusText(InternetRow, StatusWidget::Checking, QStringLiteral("Проверяем "));
    statuses.SetStatusText(InternetRow, StatusWidget::Ready, QStringLiteral("Проверили "));
    statuses.SetStatusText(InternetRow, StatusWidget::NotReady, QStringLiteral("Отсутствует "));
    statuses.SetStatus(InternetRow, StatusWidget::Checking);
}

CheckPCScreen::~CheckPCScreen() = default;

void CheckPCScreen::SetConnector(std::shared_ptr<CoreConnector> connector) {
    connector_ = std::move(connector);
    connect(connector_.get(), &CoreConnector::CfgDownloaded, this, &CheckPCScreen::OnCfgDownloaded);
    connect(connector_.get(), &CoreConnector::CryptoProChecked, this,
            &CheckPCScreen::OnCryptoProChecked);
    connect(connector_.get(), &CoreConnector::BCOChecked, this, &CheckPCScreen::OnBCOChecked);
    emit CheckingStarted();
    connector_->DownloadCfg();
}

void CheckPCScreen::OnCfgDownloaded() {
    // After a failed download the connector may still hold an earlier configuration,
    // which serves as well.
    const auto configuration = connector_ ? connector_->GetConfiguration() : nullptr;
    const bool connected = configuration != nullptr;
    QTimer::singleShot(ResultDelayMs, this, [this, connected] { ShowConnection(connected); });
    if (!connected) return;
    CheckGroup(BCORow, configuration->BcoPackages(), &CoreConnector::CheckBCO);
    CheckGroup(CryptoProRow, configuration->CryptoProPackages(), &CoreConnector::CheckCryptoPro);
}

void CheckPCScreen::OnCryptoProChecked(bool ok) {
    cryptoProOk_ = ok;
    QTimer::singleShot(ResultDelayMs, this, [this] {
        ShowGroupResult(CryptoProRow, cryptoProOk_, cryptoProDisplayed_);
    });
}

void CheckPCScreen::OnBCOChecked(bool ok) {
    bcoOk_ = ok;
    QTimer::singleShot(ResultDelayMs, this,
                       [this] { ShowGroupResult(BCORow, bcoOk_, bcoDisplayed_); });
}

void CheckPCScreen::CheckGroup(const QString& row, const Core::PackageList& packages,
                               void (CoreConnector::*check)()) {
    if (IsUsableGroup(packages)) {
        ui_->statusesWidget->AddStatus(row);
        ui_->statusesWidget->SetStatus(row, StatusWidget::Checking);
    }
    ((*connector_).*check)();
}

void CheckPCScreen::ShowConnection(bool connected) {
    if (connected) {
        ui_->statusesWidget->SetStatus(InternetRow, StatusWidget::Ready);
        return;
    }
    ui_->descriptionLabel->setText(NoConnectionText);
    ui_->statusesWidget->SetStatus(InternetRow, StatusWidget::NotReady);
    reportLink_ = OfferSupportReport(reportLink_, ui_->verticalLayout_2, connector_);
    emit Checked(NoConnection);
}

void CheckPCScreen::ShowGroupResult(const QString& row, bool ok, bool& displayed) {
    ui_->statusesWidget->SetStatus(row, ok ? StatusWidget::Ready : StatusWidget::NotReady);
    // Only the first display of a group's result can complete the pair, so the decision
    // runs once even if a group reports again.
    const bool first = !displayed;
    displayed = true;
    if (first && cryptoProDisplayed_ && bcoDisplayed_) Decide();
}

void CheckPCScreen::Decide() {
    const bool allPresent = cryptoProOk_ && bcoOk_;
    ui_->descriptionLabel->setText(allPresent ? AllPresentText : SomeMissingText);
    emit Checked(allPresent ? AllInstalled : ProgramsMissing);
}

}  // namespace Varnex::Branch
