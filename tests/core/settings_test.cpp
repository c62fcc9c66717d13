#include "core/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scoped_environment.h"

namespace Varnex::Core {
namespace {

TEST(SettingsTest, EachAddressHasADefaultThatItsVariableReplaces) {
    const struct {
        std::string (*setting)();
        const char* variable;
        std::string builtIn;
        const char* value;
        std::string replaced;
    } cases[] = {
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
         "https://www.rutoken.ru/download/license/License_Agreement_Rutoken.pdf",
         "http://token.test", "http://token.test/download/license/License_Agreement_Rutoken.pdf"},
        {Settings::BrowserFallbackHost, "VARNEX_BROWSER_FALLBACK_HOST", "browser.yandex.ru",
         "browser.test", "browser.test"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        {
            TestSupport::ScopedVariable unset(c.variable, nullptr);
            EXPECT_EQ(c.setting(), c.builtIn);
        }
        {
            TestSupport::ScopedVariable empty(c.variable, "");
            EXPECT_EQ(c.setting(), c.builtIn);
        }
        {
            TestSupport::ScopedVariable set(c.variable, c.value);
            EXPECT_EQ(c.setting(), c.replaced);
        }
        EXPECT_EQ(c.setting(), c.builtIn);
    }
}

}  // namespace
}  // namespace Varnex::Core
