// The screens' one way to the Core: each operation posts one job to the worker and
// returns at once; the job's outcome comes back as a signal, which Qt delivers queued to
// the screens on the GUI thread. The connector owns the configuration the last
// DownloadCfg read.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "core/configuration.h"
#include "qdependent/meta_types.h"

namespace Varnex::QDependent {

class CoreConnector : public QObject, public std::enable_shared_from_this<CoreConnector> {
    Q_OBJECT

public:
    // Made with std::make_shared: jobs hold weak references to it.
    CoreConnector() = default;

    void DownloadCfg();
    void CheckCryptoPro();
    void CheckBCO();
    void ConfigureCryptoPro();
    void ConfigureBCO();
    void InstallRootCerts();
    void ConfigManually();
    void FindMainBrowser();
    void CheckBrowser();
    void InstallExtensions();
    void OpenBrowserDownloadUrl();

    // The configuration loaded last; empty before the first readable download and after
    // one that could not be read.
    std::shared_ptr<Core::Configuration> GetConfiguration() const;

signals:
    // Custom argument types are spelled as they are registered, so that queued
    // connections find them.
    void CfgDownloaded();
    void FoundMainBrowser(::Varnex::QDependent::MetaTypes::WebBrowserType);
    void BrowserChecked(QString);
    void BrowserForInstallChecked(bool);
    void AllPkgsChecked(bool);
    void PkgStatusUpdated(QString, ::Varnex::QDependent::MetaTypes::CoreStatus, int);
    void CryptoProChecked(bool);
    void BCOChecked(bool);
    void RutokenChecked(bool);
    void AllPkgsConfigured(bool);
    void CryptoProConfigured(bool);
    void BCOConfigured(bool);
    void RutokenConfigured(bool);
    void RootCertsInstalled(bool);
    void BrowserInstalled(bool);
    void CertsFound(::Varnex::QDependent::MetaTypes::Certs);
    void CryptoProCertChecked(bool);

private:
    using Configuration = std::shared_ptr<Core::Configuration>;
    using Work = std::function<void(CoreConnector& self, const Configuration& configuration)>;

    // Posts `work`, which runs only if the connector still exists then, with the
    // configuration held at that moment; the connector stays alive until it ends.
    void Post(Work work);
    // A job that emits `signal` with the operation's result, or false without a
    // configuration.
    void PostResult(bool (Core::Configuration::*operation)() const,
                    void (CoreConnector::*signal)(bool));
    void SetConfiguration(Configuration configuration);

    mutable std::mutex lock_;
    Configuration configuration_;
};

}  // namespace Varnex::QDependent
