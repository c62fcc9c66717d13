#include "platform/factories.h"

#include <memory>

#include "core/factory.h"
#include "core/log.h"
#include "core/system_info_collector.h"
#include "core/text.h"
#include "crypto/cert.h"
#include "crypto/system_manager.h"
#include "platform/cert.h"
#include "platform/direct_downloader.h"
#include "platform/package.h"
#include "platform/system_info_collector.h"
#include "platform/system_manager.h"
#include "platform/text_conversion.h"
#include "platform/web_browser.h"

namespace Varnex::Platform {

void InstallFactories() {
    Core::Factory<Core::SystemInfoCollector>::Install(
        [] { return std::make_unique<SystemInfoCollector>(); });
    Core::Factory<Core::WebBrowser>::Install([] { return std::make_unique<WebBrowser>(); });
    Core::Factory<Core::DirectDownloader>::Install(
        [] { return std::make_unique<DirectDownloader>(); });
    Core::Factory<Core::Package>::Install([] { return std::make_unique<Package>(); });
    Core::Factory<Crypto::SystemManager>::Install([] { return std::make_unique<SystemManager>(); });
    Core::Factory<Crypto::Cert>::Install([] { return std::make_unique<Cert>(); });
    Core::InstallAnsiDecoder([](std::string_view ansi) { return AnsiToUtf8(ansi); });
    Core::Log::InstallTimeSource();
}

}  // namespace Varnex::Platform
