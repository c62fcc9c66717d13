// Every setting with its variable, its built-in value, and a value for the variable with
// what the setting then gives: for the tests of the builds that read the variables and of
// those that do not.
#pragma once

#include <string>

#include "core/settings.h"

namespace Varnex::Core {

struct SettingCase {
    std::string (*setting)();
    const char* variable;
    std::string builtIn;
    const char* value;
    std::string replaced;
};

inline const SettingCase SettingCases[] = {
    {Settings::ConfigUrl, "VARNEX_CONFIG_URL",
     "https://plugins.bank.example/plugin_downloads/config.json",
     "http://127.0.0.1:8080/files/config.json", "http://127.0.0.1:8080/files/config.json"},
    {Settings::InternetBankHost, "VARNEX_INTERNET_BANK_HOST", "ibank.bank.example",
     "127.0.0.1:8443", "127.0.0.1:8443"},
    {Settings::VendorServiceHost, "VARNEX_VENDOR_SERVICE_HOST", "cryptopro.ru", "vendor.test",
     "vendor.test"},
    {Settings::VendorServiceUrl, "VARNEX_VENDOR_SERVICE_URL",
     "https://cryptopro.ru/products/downloads/log", "http://127.0.0.1:8080/echo",
     "http://127.0.0.1:8080/echo"},
    {Settings::VendorLicenceUrl, "VARNEX_VENDOR_SITE",
     "https://www.cryptopro.ru/sites/default/files/docs/law/Licence_agreement.pdf",
     "http://127.0.0.1:8080",
     "http://127.0.0.1:8080/sites/default/files/docs/law/Licence_agreement.pdf"},
    {Settings::VendorDownloadPageUrl, "VARNEX_VENDOR_SITE",
     "https://www.cryptopro.ru/download?pid=1417", "http://vendor.test/",
     "http://vendor.test/download?pid=1417"},
    {Settings::TokenLicenceUrl, "VARNEX_TOKEN_VENDOR_SITE",
     "https://www.rutoken.ru/download/license/License_Agreement_Rutoken.pdf", "http://token.test",
     "http://token.test/download/license/License_Agreement_Rutoken.pdf"},
    {Settings::BrowserFallbackHost, "VARNEX_BROWSER_FALLBACK_HOST", "browser.yandex.ru",
     "browser.test", "browser.test"},
};

}  // namespace Varnex::Core
