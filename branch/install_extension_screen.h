// Step three of the wizard: it settles the browser the signing extension goes into (the
// configuration's main browser, else Yandex Browser, else Google Chrome), shows it, has it
// checked against the configuration's minimum version, offers to install a browser when
// none is there, and starts the extensions' installation. A browser missing or too old
// offers the report for support. A new visit takes a new screen.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/web_browser.h"
#include "qdependent/core_connector.h"

namespace Ui {
class InstallExtensionScreen;
}

namespace Varnex::Branch {

class SupportReportLink;

class InstallExtensionScreen : public QWidget {
    Q_OBJECT

public:
    explicit InstallExtensionScreen(QWidget* parent = nullptr);
    ~InstallExtensionScreen() override;

    // Connects the connector's browser answers; the same connector again changes nothing.
    void SetConnector(std::shared_ptr<QDependent::CoreConnector> connector);
    // Asks for the configuration's main browser; the answer settles what is shown.
    void RequestMainBrowser();
    // Has the chosen browser checked against the configuration's minimum version.
    void StartBrowserCheck();

signals:
    void FoundMainBrowser();
    void BrowserCheckingStarted();
    void BrowserChange();
    void ExtensionInstalled();
    // True hides the navigation bar's re-check button, false shows it.
    void HideReCheckingButton(bool hide);

public slots:
    // The user asks for a new look at the installed browsers.
    void OnBrowserRechecked();

private slots:
    void OnFoundMainBrowser(Core::WebBrowser::Type kind);
    void OnBrowserChecked(QString update_url);
    void OnBrowserUpdateButtonClicked();
    void OnInstallExtensionsButtonClicked();
    void onBrowserChangeClicked();
    void onBrowserInstallClicked();

private:
    using Kind = Core::WebBrowser::Type;

    void ShowBrowserState();
    // Offers a browser's installation; returns the warning icon.
    QPixmap ShowBrowserMissing(const std::vector<Kind>& installed);
    // Shows the kind's name; returns its icon.
    QPixmap ShowBrowser(Kind kind);
    void SetBrowserIcon(const QPixmap& icon);
    void OfferExtensions();

    std::unique_ptr<Ui::InstallExtensionScreen> ui_;
    std::shared_ptr<QDependent::CoreConnector> connector_;
    Kind mainBrowser_ = Kind::None;
    QString updateUrl_;
    SupportReportLink* reportLink_ = nullptr;
};

}  // namespace Varnex::Branch
