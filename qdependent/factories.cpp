#include "qdependent/factories.h"

#include <memory>

#include "core/factory.h"
#include "core/vendor_downloader.h"
#include "platform/factories.h"
#include "qdependent/platform_crypto_pro_downloader.h"

namespace Varnex::QDependent {

void InstallFactories() {
    Platform::InstallFactories();
    Core::Factory<Core::VendorDownloader>::Install(
        [] { return std::make_unique<Platform::CryptoProDownloader>(); });
}

}  // namespace Varnex::QDependent
