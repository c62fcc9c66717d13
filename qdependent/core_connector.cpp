#include "qdependent/core_connector.h"

#include <filesystem>
#include <utility>

#include "core/app_context.h"
#include "core/direct_downloader.h"
#include "core/log.h"
#include "core/text.h"
#include "core/web_browser.h"
#include "core/worker.h"
#include "qdependent/json.h"

namespace Varnex::QDependent {

void CoreConnector::Post(Work work) {
    Core::AppContext::Instance().worker()->Post([weak = weak_from_this(), work = std::move(work)] {
        const std::shared_ptr<CoreConnector> self = weak.lock();
        if (!self) return;
        work(*self, self->GetConfiguration());
    });
}

void CoreConnector::PostResult(bool (Core::Configuration::*operation)() const,
                               void (CoreConnector::*signal)(bool)) {
    Post([operation, signal](CoreConnector& self, const Configuration& configuration) {
        const bool result = configuration && ((*configuration).*operation)();
        emit(self.*signal)(result);
    });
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
    PostResult(&Core::Configuration::CheckCryptoPro, &CoreConnector::CryptoProChecked);
}

void CoreConnector::CheckBCO() {
    PostResult(&Core::Configuration::CheckBCO, &CoreConnector::BCOChecked);
}

void CoreConnector::ConfigureCryptoPro() {
    PostResult(&Core::Configuration::InstallCryptoPro, &CoreConnector::CryptoProConfigured);
}

void CoreConnector::ConfigureBCO() {
    PostResult(&Core::Configuration::InstallBCO, &CoreConnector::BCOConfigured);
}

void CoreConnector::InstallRootCerts() {
    PostResult(&Core::Configuration::InstallRootCerts, &CoreConnector::RootCertsInstalled);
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

}  // namespace Varnex::QDependent
