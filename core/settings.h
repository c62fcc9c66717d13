// Every address built into the program. Each has a compiled-in default and an environment
// variable that replaces it at run time, read whenever it is asked for; a variable that is
// unset or empty leaves the default. The variables count only in a build configured with
// VARNEX_SETTINGS_FROM_ENVIRONMENT (tests and the demo); elsewhere the defaults hold. The
// README lists them all.
#pragma once

#include <string>

namespace Varnex::Core::Settings {

// Where config.json is fetched from (VARNEX_CONFIG_URL).
std::string ConfigUrl();

// The internet bank, a host name alone (VARNEX_INTERNET_BANK_HOST).
std::string InternetBankHost();

// The crypto-provider vendor's download service: its host, as the request's log entry
// shows it (VARNEX_VENDOR_SERVICE_HOST), and its address (VARNEX_VENDOR_SERVICE_URL).
std::string VendorServiceHost();
std::string VendorServiceUrl();

// Pages of the crypto-provider vendor's web site (VARNEX_VENDOR_SITE, scheme and host):
// its licence agreement and the download page of its product 1417.
std::string VendorLicenceUrl();
std::string VendorDownloadPageUrl();

// The token vendor's licence agreement, on its web site (VARNEX_TOKEN_VENDOR_SITE).
std::string TokenLicenceUrl();

// Where a too old browser can be replaced when the configuration names no address: a
// host name alone (VARNEX_BROWSER_FALLBACK_HOST).
std::string BrowserFallbackHost();

}  // namespace Varnex::Core::Settings
