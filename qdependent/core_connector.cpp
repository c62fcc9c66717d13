#include "qdependent/core_connector.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "core/app_context.h"
#include "core/direct_downloader.h"
#include "core/log.h"
#include "core/text.h"
#include "core/web_browser.h"
#include "core/worker.h"
#include "platform/shell_folder.h"
#include "platform/text_conversion.h"
#include "qdependent/json.h"
#include "qdependent/support_report_saver.h"

namespace Varnex::QDependent {

void CoreConnector::Post(Work work) {
    Core::AppContext::Instance().worker()->Post([weak = weak_from_this(), work = std::move(work)] {
        const std::shared_ptr<CoreConnector> self = weak.lock();
        if (!self) return;
        work(*self, self->GetConfiguration());
    });
}

void CoreConnector::PostResult(Operation operation, void (CoreConnector::*signal)(bool)) {
    Post([operation = std::move(operation), signal](CoreConnector& self,
                                                    const Configuration& configuration) {
        const bool result = configuration && operation(self, *configuration);
        emit(self.*signal)(result);
    });
}

void CoreConnector::PostGroup(GroupOperation operation, Walk walk,
                              void (CoreConnector::*signal)(bool)) {
    PostResult(
        [operation, walk](CoreConnector& self, const Core::Configuration& configuration) {
            return (configuration.*operation)(self.PackageReport(walk));
        },
        signal);
}

Core::StatusReport CoreConnector::PackageReport(Walk walk) {
    struct Report {
        std::string name;
        Core::CoreStatus status;
        int percent;
    };
    return [this, walk, previous = std::optional<Report>()](
               const std::string& name, Core::CoreStatus status, int percent) mutable {
        if (walk == Walk::Check) {
            journal_.RecordCheck(name, status);
        } else {
            journal_.Record(name, status, percent);
        }
        // A download reports as often as data comes; the screens need only the changes.
        if (previous && previous->name == name && previous->status == status &&
            previous->percent == percent) {
            return;
        }
        previous = Report{name, status, percent};
        emit PkgStatusUpdated(QString::fromStdString(name), status, percent);
    };
}

std::shared_ptr<Core::Configuration> CoreConnector::GetConfiguration() const {
    std::lock_guard<std::mutex> guard(lock_);
    return configuration_;
}

void CoreConnector::SetConfiguration(Configuration configuration) {
    std::lock_guard<std::mutex> guard(lock_);
    configuration_ = std::move(configuration);
}

void CoreConnector::DownloadCfg() {
    // The download runs even when the connector is gone by then.
    Core::AppContext::Instance().worker()->Post([weak = weak_from_this()] {
        const std::string url = Core::AppContext::Instance().ConfigUrl();
        const std::filesystem::path file =
            Core::DirectDownloader::DownloadFile(url, "config.json", nullptr);
        const std::shared_ptr<CoreConnector> self = weak.lock();
        if (!self) return;
        if (!file.empty()) self->SetConfiguration(Json::CreateCfg(file));
        emit self->CfgDownloaded();
    });
}

void CoreConnector::CheckCryptoPro() {
    PostGroup(&Core::Configuration::CheckCryptoPro, Walk::Check, &CoreConnector::CryptoProChecked);
}

void CoreConnector::CheckBCO() {
    PostGroup(&Core::Configuration::CheckBCO, Walk::Check, &CoreConnector::BCOChecked);
}

void CoreConnector::ConfigureCryptoPro() {
    PostGroup(&Core::Configuration::InstallCryptoPro, Walk::Configure,
              &CoreConnector::CryptoProConfigured);
}

void CoreConnector::ConfigureBCO() {
    PostGroup(&Core::Configuration::InstallBCO, Walk::Configure, &CoreConnector::BCOConfigured);
}

void CoreConnector::InstallRootCerts() {
    PostResult(
        [](CoreConnector&, const Core::Configuration& configuration) {
            return configuration.InstallRootCerts();
        },
        &CoreConnector::RootCertsInstalled);
}

void CoreConnector::ConfigManually() {
    Post([](CoreConnector&, const Configuration& configuration) {
        const std::shared_ptr<Core::WebBrowser> browser =
            Core::AppContext::Instance().ChosenBrowser();
        if (browser && configuration && !configuration->ManuallyConfigurationUrl().empty()) {
            browser->Open(Core::WebAddress(configuration->ManuallyConfigurationUrl()));
            return;
        }
        Core::Log::Write("Varnex::QDependent::CoreConnector::ConfigManually: no browser or link",
                         Core::Log::LogLevel::Warn);
    });
}

void CoreConnector::FindMainBrowser() {
    Post([](CoreConnector& self, const Configuration& configuration) {
        // The screens take 0 for "no configuration", although it is also Yandex's number.
        const auto withoutConfiguration = static_cast<Core::WebBrowser::Type>(0);
        emit self.FoundMainBrowser(configuration ? configuration->MainBrowserType()
                                                 : withoutConfiguration);
    });
}

void CoreConnector::CheckBrowser() {
    Post([](CoreConnector& self, const Configuration& configuration) {
        const std::string address = configuration ? configuration->CheckWebBrowser() : "";
        emit self.BrowserChecked(QString::fromStdString(address));
    });
}

void CoreConnector::InstallExtensions() {
    Post([](CoreConnector&, const Configuration& configuration) {
        if (configuration) configuration->InstallWebBrowserExtensions();
    });
}

void CoreConnector::OpenBrowserDownloadUrl() {
    Post([](CoreConnector&, const Configuration& configuration) {
        if (configuration) configuration->OpenWebBrowserDownloadUrl();
    });
}

void CoreConnector::SaveSupportReport() {
    Post([](CoreConnector& self, const Configuration& configuration) {
        const std::filesystem::path saved =
            QDependent::SaveSupportReport(configuration.get(), self.journal_);
        emit self.SupportReportSaved(QString::fromStdString(saved.u8string()));
    });
}

void CoreConnector::OpenFolderOf(const QString& file) {
    Post([file = file.toStdString()](CoreConnector& self, const Configuration&) {
        const std::filesystem::path folder = Core::Utf8Path(file).parent_path();
        const bool shown = Platform::ShowFolder(Platform::WideFromPath(folder));
        if (!shown) {
            Core::Log::Write("Varnex::QDependent::CoreConnector::OpenFolderOf: " +
                                 Core::Quoted(Core::LogSafe(Core::PathText(folder))) +
                                 ": cannot be shown",
                             Core::Log::LogLevel::Warn);
        }
        emit self.FolderOpened(shown);
    });
}

}  // namespace Varnex::QDependent
