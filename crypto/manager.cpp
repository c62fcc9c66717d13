#include "crypto/manager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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

// What can be read; a file that cannot be read gives no bytes, which no certificate is.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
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

    const std::filesystem::path file =
        Core::DirectDownloader::DownloadFile(url, FileNameOf(url), nullptr);
    if (file.empty()) return ErrorCode::DownloadError;

    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    const std::string opening =
        Line("opening " + Core::Quoted(Core::LogSafe(Core::PathText(file))));
    Core::Log::Write(opening, LogLevel::Trace);
    try {
        cert->FromEncoded(bytes);
    } catch (const std::system_error& error) {
        Core::Log::WriteErrorCode(Where, error.code());
        return ErrorCode::SystemError;
    }
    Core::Log::Write(opening + ": success", LogLevel::Trace);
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
