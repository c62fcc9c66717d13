#include "crypto/manager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/direct_downloader.h"
#include "core/factory.h"
#include "core/log.h"
#include "core/text.h"
#include "crypto/system_manager.h"

namespace Varnex::Crypto {
namespace {

using Core::ErrorCode;
using Core::Log::LogLevel;

constexpr const char* Where = "Varnex::Crypto::Manager::AddCertToStore";

std::string Line(const std::string& text) { return std::string(Where) + ": " + text; }

ErrorCode NoRealization() {
    Core::Log::Write(Line("no realization"), LogLevel::Error);
    return ErrorCode::NoRealization;
}

// The part of the address after its last "/"; the whole address when that is empty.
std::string FileNameOf(const std::string& url) {
    const auto slash = url.rfind('/');
    if (slash == std::string::npos || slash + 1 == url.size()) return url;
    return url.substr(slash + 1);
}

// No certificate comes near this; a larger file is not read at all.
constexpr std::uintmax_t LargestCertificate = 64 * 1024;

bool IsRootStore(StoreKind kind) {
    return kind == StoreKind::UserRoot || kind == StoreKind::MachineRoot;
}

// The scheme, in any case, is https.
bool FetchedOverHttps(std::string_view url) {
    constexpr std::string_view Scheme = "https://";
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return url.size() >= Scheme.size() &&
           std::equal(Scheme.begin(), Scheme.end(), url.begin(),
                      [&](char wanted, char given) { return wanted == lower(given); });
}

ErrorCode Refused(const std::string& object, const std::string& why) {
    Core::Log::Write(Line("refused " + Core::Quoted(object) + ": " + why), LogLevel::Error);
    return ErrorCode::DownloadError;
}

// At most `size` bytes, read in one go; a file that cannot be read gives no bytes, which
// no certificate is.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path, std::uintmax_t size) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

}  // namespace

std::string Description(const Cert& cert) {
    return "cert: name " + Core::Quoted(Core::LogSafe(cert.name)) + ", issuer " +
           Core::Quoted(Core::LogSafe(cert.issuer)) + ", serialNb " + Core::Quoted(cert.serialNb) +
           ", dateValidFrom " + Core::Quoted(cert.dateValidFrom) + ", dateValidTo " +
           Core::Quoted(cert.dateValidTo) + ", hasPrivateKey " +
           Core::Quoted(cert.hasPrivateKey ? "true" : "false");
}

ErrorCode Manager::AddCertToStore(const std::string& url, StoreKind kind) {
    const auto system = Core::Factory<SystemManager>::Make();
    const auto cert = Core::Factory<Cert>::Make();
    if (!system || !cert) return NoRealization();

    // A root is trusted for everything it signs: it must come unaltered from its owner.
    if (IsRootStore(kind) && !FetchedOverHttps(url)) {
        return Refused(Core::LogSafe(url), "not fetched over https");
    }
    const std::filesystem::path file =
        Core::DirectDownloader::DownloadFile(url, FileNameOf(url), nullptr);
    if (file.empty()) return ErrorCode::DownloadError;

    const std::string fileText = Core::LogSafe(Core::PathText(file));
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(file, sizeError);
    if (!sizeError && size > LargestCertificate) {
        return Refused(fileText, "larger than " + std::to_string(LargestCertificate) + " bytes");
    }
    const std::vector<std::uint8_t> bytes = ReadBytes(file, sizeError ? 0 : size);
    const std::string opening = Line("opening " + Core::Quoted(fileText));
    Core::Log::Write(opening, LogLevel::Trace);
    try {
        cert->FromEncoded(bytes);
    } catch (const std::system_error& error) {
        Core::Log::WriteErrorCode(Where, error.code());
        return ErrorCode::SystemError;
    }
    Core::Log::Write(opening + ": success", LogLevel::Trace);
    if (IsRootStore(kind) && !cert->certificationAuthority) {
        return Refused(Core::LogSafe(cert->name), "not a certification authority");
    }
    return AddCertToStore(*cert, kind);
}

ErrorCode Manager::AddCertToStore(const Cert& cert, StoreKind kind) {
    Core::Log::Write(Line(Description(cert)), LogLevel::Trace);
    const auto system = Core::Factory<SystemManager>::Make();
    if (!system) return NoRealization();

    const std::string adding = Line("adding " + Core::Quoted(Core::LogSafe(cert.name)));
    ErrorCode result = ErrorCode::UnknownError;
    try {
        const std::string opening = Line("opening cert store " + Core::Quoted(StoreKindName(kind)));
        Core::Log::Write(opening, LogLevel::Trace);
        result = system->OpenStore(kind);
        Core::Log::Write(opening + ": " + Core::ErrorCodeText(result), LogLevel::Trace);
        if (result == ErrorCode::Success) {
            Core::Log::Write(adding, LogLevel::Trace);
            system->AddCert(cert);
        }
    } catch (const std::system_error& error) {
        Core::Log::WriteErrorCode(Where, error.code());
        result = ErrorCode::SystemError;
    }
    Core::Log::Write(adding + (result == ErrorCode::Success ? ": success" : ": failed"),
                     LogLevel::Trace);
    return result;
}

}  // namespace Varnex::Crypto
