// The screens' one way to the Core: each operation posts one job to the worker and
// returns at once; the job's outcome comes back as a signal, which Qt delivers queued to
// the screens on the GUI thread. The connector owns the configuration the last
// DownloadCfg read, and what the group walks reported of each package (PkgStatusUpdated),
// which the report for support tells.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "core/configuration.h"
#include "core/package_journal.h"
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
    // Saves the report for support on the user's desktop: SupportReportSaved with its path,
    // empty when it could not be saved.
    void SaveSupportReport();
    // Shows the folder that holds `file` in Explorer: FolderOpened.
    void OpenFolderOf(const QString& file);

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
    void SupportReportSaved(QString);
    void FolderOpened(bool);

private:
    using Configuration = std::shared_ptr<Core::Configuration>;
    using Work = std::function<void(CoreConnector& self, const Configuration& configuration)>;
    using Operation = std::function<bool(CoreConnector& self, const Core::Configuration&)>;
    using GroupOperation = bool (Core::Configuration::*)(const Core::StatusReport&) const;
    enum class Walk { Check, Configure };

    // Posts `work`, which runs only if the connector still exists then, with the
    // configuration held at that moment; the connector stays alive until it ends.
    void Post(Work work);
    // A job that emits `signal` with the operation's result, or false without a
    // configuration.
    void PostResult(Operation operation, void (CoreConnector::*signal)(bool));
    // The same for a group walk, which reports each package as it goes.
    void PostGroup(GroupOperation operation, Walk walk, void (CoreConnector::*signal)(bool));
    // Each report of a walk goes into the journal and, unless it repeats the one before,
    // out as PkgStatusUpdated. Called by the job, on the worker.
    Core::StatusReport PackageReport(Walk walk);
    void SetConfiguration(Configuration configuration);

    mutable std::mutex lock_;
    Configuration configuration_;
    // Touched by the jobs alone, so on the worker alone.
    Core::PackageJournal journal_;
};

}  // namespace Varnex::QDependent
