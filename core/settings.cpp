#include "core/settings.h"

#include <cstdlib>

namespace Varnex::Core::Settings {
namespace {

// The bank's own hosts are left open by the design; these sit under a reserved example
// domain until the bank names its servers.
constexpr const char* BankConfigUrl = "https://plugins.bank.example/plugin_downloads/config.json";
constexpr const char* BankInternetHost = "ibank.bank.example";

constexpr const char* CryptoProServiceHost = "cryptopro.ru";
constexpr const char* CryptoProServiceUrl = "https://cryptopro.ru/products/downloads/log";
constexpr const char* CryptoProSite = "https://www.cryptopro.ru";
constexpr const char* RutokenSite = "https://www.rutoken.ru";
constexpr const char* YandexBrowserHost = "browser.yandex.ru";

// Environment text is taken as it comes: addresses are ASCII. Only builds for the tests
// and the demo read it: the shipped program runs elevated, and any program of the same
// user can set the user's environment.
std::string Setting([[maybe_unused]] const char* variable, const char* builtIn) {
#ifdef VARNEX_SETTINGS_FROM_ENVIRONMENT
    const char* value = std::getenv(variable);
    if (value && *value) return value;
#endif
    return builtIn;
}

// A site given with a trailing "/" still takes the paths below as its own.
std::string Site(const char* variable, const char* builtIn) {
    std::string site = Setting(variable, builtIn);
    while (!site.empty() && site.back() == '/') site.pop_back();
    return site;
}

}  // namespace

std::string ConfigUrl() { return Setting("VARNEX_CONFIG_URL", BankConfigUrl); }

std::string InternetBankHost() { return Setting("VARNEX_INTERNET_BANK_HOST", BankInternetHost); }

std::string VendorServiceHost() {
    return Setting("VARNEX_VENDOR_SERVICE_HOST", CryptoProServiceHost);
}

std::string VendorServiceUrl() { return Setting("VARNEX_VENDOR_SERVICE_URL", CryptoProServiceUrl); }

std::string VendorLicenceUrl() {
    return Site("VARNEX_VENDOR_SITE", CryptoProSite) +
           "/sites/default/files/docs/law/Licence_agreement.pdf";
}

std::string VendorDownloadPageUrl() {
    return Site("VARNEX_VENDOR_SITE", CryptoProSite) + "/download?pid=1417";
}

std::string TokenLicenceUrl() {
    return Site("VARNEX_TOKEN_VENDOR_SITE", RutokenSite) +
           "/download/license/License_Agreement_Rutoken.pdf";
}

std::string BrowserFallbackHost() {
    return Setting("VARNEX_BROWSER_FALLBACK_HOST", YandexBrowserHost);
}

}  // namespace Varnex::Core::Settings
