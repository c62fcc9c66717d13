#include "branch/install_extension_screen.h"

#include <QTimer>
#include <utility>

#include "branch/browser_kinds.h"
#include "branch/button.h"
#include "branch/movie_label.h"
#include "branch/sharp_pixmap.h"
#include "branch/support_report_link.h"
#include "core/app_context.h"
#include "core/text.h"
#include "ui_install_extension_screen.h"

namespace Varnex::Branch {
namespace {

using QDependent::CoreConnector;

// The extension pages give no answer, so the step ends after a fixed wait.
constexpr int InstallationWaitMs = 5000;

const QString MissingBrowserText = QStringLiteral("Установите Яндекс браузер");
const QString LoaderPath = QStringLiteral(":/branch/gifs/loader.gif");

}  // namespace

InstallExtensionScreen::InstallExtensionScreen(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::InstallExtensionScreen>()) {
    ui_->setupUi(this);
    for (Button* link :
         {ui_->browserUpdateButton, ui_->browserInstallButton, ui_->browserChangeButton}) {
        link->SetStyle(Button::TextLink);
    }
    ui_->installExtensionsButton->SetStyle(Button::Filled);
    // Their one word needs the browser to be understood when heard.
    ui_->browserUpdateButton->setAccessibleDescription(QStringLiteral("Обновить браузер"));
    ui_->browserInstallButton->setAccessibleDescription(QStringLiteral("Установить браузер"));
    ui_->browserChangeButton->setAccessibleDescription(QStringLiteral("Выбрать другой браузер"));
    ui_->loaderLabel->setAccessibleName(QStringLiteral("Расширение устанавливается"));
    ui_->loaderLabel->hide();
    ui_->warningBrowserPopupFrame->hide();

    connect(ui_->browserUpdateButton, &QPushButton::clicked, this,
            &InstallExtensionScreen::OnBrowserUpdateButtonClicked);
    connect(ui_->browserInstallButton, &QPushButton::clicked, this,
            &InstallExtensionScreen::onBrowserInstallClicked);
    connect(ui_->browserChangeButton, &QPushButton::clicked, this,
            &InstallExtensionScreen::onBrowserChangeClicked);
    connect(ui_->installExtensionsButton, &QPushButton::clicked, this,
            &InstallExtensionScreen::OnInstallExtensionsButtonClicked);
}

InstallExtensionScreen::~InstallExtensionScreen() = default;

void InstallExtensionScreen::SetConnector(std::shared_ptr<CoreConnector> connector) {
    if (connector == connector_) return;
    // Answers meant for an earlier connector's requests are no longer this screen's.
    if (connector_) connector_->disconnect(this);
    connector_ = std::move(connector);
    if (!connector_) return;
    connect(connector_.get(), &CoreConnector::BrowserChecked, this,
            &InstallExtensionScreen::OnBrowserChecked);
    connect(connector_.get(), &CoreConnector::FoundMainBrowser, this,
            &InstallExtensionScreen::OnFoundMainBrowser);
}

void InstallExtensionScreen::RequestMainBrowser() {
    if (connector_) connector_->FindMainBrowser();
    emit FoundMainBrowser();
}

void InstallExtensionScreen::StartBrowserCheck() {
    if (!connector_ || !Core::AppContext::Instance().ChosenBrowser()) return;
    ui_->browserInstallButton->hide();
    emit BrowserCheckingStarted();
    connector_->CheckBrowser();
}

void InstallExtensionScreen::OnFoundMainBrowser(Core::WebBrowser::Type kind) {
    mainBrowser_ = kind;
    ShowBrowserState();
}

void InstallExtensionScreen::ShowBrowserState() {
    ui_->browserCheckedFailedFrame->hide();
    ui_->browserUpdateButton->hide();
    ui_->installExtensionsButton->setEnabled(false);
    if (reportLink_) reportLink_->hide();

    const std::vector<Kind> installed =
        BrowserKinds::Installed(Core::AppContext::Instance().ChosenBrowser());
    const bool yandex = BrowserKinds::Contains(installed, Kind::Yandex);
    const bool chrome = BrowserKinds::Contains(installed, Kind::GoogleChrome);

    if (mainBrowser_ == Kind::None) {
        if (!yandex && !chrome) {
            SetBrowserIcon(ShowBrowserMissing(installed));
            return;
        }
        if (!BrowserKinds::IsOffered(BrowserKinds::ChosenKind())) {
            BrowserKinds::Choose(yandex ? Kind::Yandex : Kind::GoogleChrome);
        }
        SetBrowserIcon(ShowBrowser(BrowserKinds::ChosenKind()));
        // With no main browser prescribed the user may change it, also after a browser was
        // missing and hid the button.
        ui_->browserChangeButton->show();
        OfferExtensions();
        return;
    }

    // The chosen browser's name stays when the main browser turns out to be missing.
    ShowBrowser(BrowserKinds::ChosenKind());
    if (!BrowserKinds::Contains(installed, mainBrowser_)) {
        SetBrowserIcon(ShowBrowserMissing(installed));
        return;
    }
    ui_->browserChangeButton->hide();
    BrowserKinds::Choose(mainBrowser_);
    SetBrowserIcon(ShowBrowser(mainBrowser_));
    OfferExtensions();
}

QPixmap InstallExtensionScreen::ShowBrowserMissing(const std::vector<Kind>& installed) {
    ui_->browserChangeButton->hide();
    ui_->browserInstallButton->show();
    ui_->installExtensionsButton->hide();
    emit HideReCheckingButton(false);
    // "Установить" opens the download page, which takes a browser that exists.
    if (!installed.empty()) BrowserKinds::Choose(installed.front());
    ui_->browserNameLabel->setText(MissingBrowserText);
    reportLink_ = OfferSupportReport(reportLink_, ui_->verticalLayout_2, connector_);
    return QPixmap(BrowserKinds::IconPath(Kind::None));
}

QPixmap InstallExtensionScreen::ShowBrowser(Kind kind) {
    if (BrowserKinds::IsOffered(kind)) {
        ui_->browserNameLabel->setText(BrowserKinds::DisplayName(kind));
    }
    return QPixmap(BrowserKinds::IconPath(kind));
}

void InstallExtensionScreen::SetBrowserIcon(const QPixmap& icon) {
    QLabel* label = ui_->browserIconLabel;
    label->setPixmap(SharpScaled(icon, label->size(), label->devicePixelRatioF()));
}

void InstallExtensionScreen::OfferExtensions() {
    ui_->browserInstallButton->hide();
    ui_->installExtensionsButton->show();
    ui_->installExtensionsButton->setEnabled(true);
}

void InstallExtensionScreen::OnBrowserChecked(QString update_url) {
    updateUrl_ = std::move(update_url);
    if (updateUrl_.isEmpty()) {
        ui_->installExtensionsButton->setEnabled(true);
        return;
    }
    ui_->browserCheckedFailedFrame->show();
    ui_->browserUpdateButton->show();
    reportLink_ = OfferSupportReport(reportLink_, ui_->verticalLayout_2, connector_);
}

void InstallExtensionScreen::OnBrowserRechecked() {
    const std::vector<Kind> installed =
        BrowserKinds::Installed(Core::AppContext::Instance().ChosenBrowser());
    const bool yandex = BrowserKinds::Contains(installed, Kind::Yandex);
    const bool chrome = BrowserKinds::Contains(installed, Kind::GoogleChrome);
    bool needed = false;
    switch (mainBrowser_) {
        case Kind::None:
            needed = yandex || chrome;
            break;
        case Kind::Yandex:
            needed = yandex;
            break;
        case Kind::GoogleChrome:
            needed = chrome;
            break;
        default:
            break;
    }
    if (!needed) {
        ui_->warningBrowserPopupFrame->show();
        return;
    }
    BrowserKinds::Choose(yandex ? Kind::Yandex : Kind::GoogleChrome);
    emit HideReCheckingButton(true);
    ui_->installExtensionsButton->setEnabled(true);
    ui_->warningBrowserPopupFrame->hide();
    ShowBrowserState();
}

void InstallExtensionScreen::OnBrowserUpdateButtonClicked() {
    const auto chosen = Core::AppContext::Instance().ChosenBrowser();
    // The fallback for a configuration without an update address is a host name alone.
    if (chosen) chosen->Open(Core::WebAddress(updateUrl_.toUtf8().toStdString()));
}

void InstallExtensionScreen::OnInstallExtensionsButtonClicked() {
    if (!connector_) return;
    connector_->InstallExtensions();
    ui_->loaderLabel->Play(LoaderPath);
    ui_->loaderLabel->show();
    // A second press would open the extension page once more.
    ui_->installExtensionsButton->setEnabled(false);

    auto* wait = new QTimer(this);
    wait->setSingleShot(true);
    connect(wait, &QTimer::timeout, this, [this, wait] {
        ui_->installExtensionsButton->setEnabled(true);
        emit ExtensionInstalled();
        wait->deleteLater();
    });
    wait->start(InstallationWaitMs);
}

void InstallExtensionScreen::onBrowserChangeClicked() {
    if (connector_) emit BrowserChange();
}

void InstallExtensionScreen::onBrowserInstallClicked() {
    if (connector_) connector_->OpenBrowserDownloadUrl();
}

}  // namespace Varnex::Branch
