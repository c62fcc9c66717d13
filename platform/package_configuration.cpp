// Configuring a package: the CryptoPro CSP's certificate-store parameter and the CAdES
// plug-in's trusted sites; other kinds have nothing to configure.
#include <string_view>

#include "core/log.h"
#include "core/text.h"
#include "platform/package.h"
#include "platform/registry_key.h"
#include "platform/text_conversion.h"

namespace Varnex::Platform {
namespace {

using Core::CoreStatus;
using Core::Log::LogLevel;
using Core::Log::Stage;

constexpr const char* CSPParameters =
    "SOFTWARE\\WOW6432Node\\Crypto Pro\\Cryptography\\CurrentVersion\\Parameters";
constexpr const char* CadesPlugin = "SOFTWARE\\Crypto Pro\\CAdESplugin";

std::string JoinedBySpaces(const std::set<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : " ") + text;
    return joined;
}

}  // namespace

CoreStatus Package::Configuring() {
    const Core::PackageKind kind = Kind();
    if (kind != Core::PackageKind::CryptoProCSP &&
        kind != Core::PackageKind::CryptoProCadesPlugin) {
        return CoreStatus::Ok;
    }
    const std::string stage = "Configuring: " + Core::Quoted(Core::LogSafe(FullName()));
    Core::Log::WriteStage(stage, Stage::Start);
    bool configured = Detection() == CoreStatus::Ok;
    if (configured && kind == Core::PackageKind::CryptoProCSP) {
        configured = CryptoProEnableCertStoreParam();
    } else if (configured) {
        const std::vector<std::string> sites = ParameterList(*this, "trustedSites");
        configured = CryptoProPlugAddTrustedSites({sites.begin(), sites.end()});
    }
    Core::Log::WriteStage(stage, configured ? Stage::Successful : Stage::Unsuccessful);
    return configured ? CoreStatus::Ok : CoreStatus::ConfigureFailed;
}

bool Package::CryptoProEnableCertStoreParam() {
    std::string text =
        "CryptoProEnableCertStoreParam: \"HKEY_LOCAL_MACHINE\\" + std::string(CSPParameters);
    RegistryKey key;
    // Opened, never created: without the key the crypto provider is not installed.
    if (const std::error_code error = key.Open(HKEY_LOCAL_MACHINE, CSPParameters, KEY_SET_VALUE)) {
        Core::Log::WriteErrorCode(text + "\": Open", error);
        return false;
    }
    text += "CertStoreParamsSupported\": ";
    const DWORD enabled = 1;
    const std::string bytes(reinterpret_cast<const char*>(&enabled), sizeof enabled);
    if (const std::error_code error = key.SetValue("CertStoreParamsSupported", REG_DWORD, bytes)) {
        Core::Log::WriteErrorCode(text + "SetValue", error);
        return false;
    }
    Core::Log::Write(text + "setted to 1", LogLevel::Trace);
    return true;
}

bool Package::CryptoProPlugAddTrustedSites(const std::set<std::string>& sites) {
    std::string text =
        "CryptoProPlugAddTrustedSites: \"HKEY_CURRENT_USER\\" + std::string(CadesPlugin);
    RegistryKey key;
    if (const std::error_code error = key.Create(HKEY_CURRENT_USER, CadesPlugin)) {
        Core::Log::WriteErrorCode(text + "\": Create", error);
        return false;
    }
    text += "TrustedSites\": ";
    std::set<std::string> merged = sites;
    std::vector<std::string> stored;
    // A list not written yet adds nothing; one that cannot be read must not be replaced,
    // or the user's own sites would be lost.
    if (const std::error_code error = key.GetMultiString("TrustedSites", stored);
        error && error != WinApi::SystemError(ERROR_FILE_NOT_FOUND)) {
        Core::Log::WriteErrorCode(text + "GetMultiString", error);
        return false;
    }
    for (const std::string& site : stored) merged.insert(AnsiToUtf8(site));
    std::vector<std::string> list;
    for (const std::string& site : merged) list.push_back(Utf8ToAnsi(site));
    const std::string display = Core::LogSafe(JoinedBySpaces(merged));

    if (const std::error_code error = key.SetMultiString("TrustedSites", list)) {
        Core::Log::WriteErrorCode(text + "SetMultiString " + Core::Quoted(display), error);
        return false;
    }
    Core::Log::Write(text + "setted to " + Core::Quoted(display), LogLevel::Trace);
    return true;
}

std::vector<std::string> Package::ParameterList(const Core::Package& package,
                                                const std::string& key) {
    std::vector<std::string> pieces;
    const auto found = package.Parameters().find(key);
    if (found == package.Parameters().end()) return pieces;
    std::string_view rest = found->second;
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        const std::string_view piece = rest.substr(0, space);
        if (!piece.empty()) pieces.emplace_back(piece);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    }
    return pieces;
}

}  // namespace Varnex::Platform
