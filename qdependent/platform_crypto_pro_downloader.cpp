#include "qdependent/platform_crypto_pro_downloader.h"

#include <QFile>
#include <algorithm>
#include <cctype>

#include "core/app_context.h"
#include "core/log.h"
#include "core/text.h"
#include "platform/command_line.h"
#include "platform/held_downloads.h"
#include "platform/held_file.h"
#include "platform/root_certificate.h"
#include "platform/run_and_capture.h"
#include "platform/text_conversion.h"

// The resources are linked from a static library: this reference keeps them in.
static void InitVendorResources() { Q_INIT_RESOURCE(vendor); }

namespace Varnex::Platform {
namespace {

constexpr const char* CertificateResource = ":/certs/cryptopro.cer";
constexpr const char* HashToolResource = ":/bin/cpverify.exe";
constexpr const char* Algorithms[] = {"GR3411_2012_256", "GR3411"};

// The output up to its first zero byte and before its first CR LF.
std::string FirstLine(std::string output) {
    output.resize(output.find('\0') == std::string::npos ? output.size() : output.find('\0'));
    const std::size_t lineEnd = output.find("\r\n");
    if (lineEnd != std::string::npos) output.resize(lineEnd);
    return output;
}

// What a digest is: hexadecimal digits, at least one. An empty text is what a missing
// header and a tool that did not run or printed nothing both give, so it never matches.
bool IsDigest(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isxdigit(c) != 0; });
}

}  // namespace

CryptoProDownloader::Result CryptoProDownloader::Download(const Request& request) {
    SetupCSPCert();
    Result result = DownloadDistribution(request);
    if (result.code != 0) return result;
    // The distribution verified is the one installed, and the hash tool written is the one
    // run: both are held from here, the distribution until its installation is over.
    HeldFile distribution = HeldFile::Open(WideFromPath(request.destination));
    if (!distribution.IsHeld()) {
        Core::Log::WriteErrorCode(
            "Varnex::Platform::CryptoProDownloader::Download: " +
                Core::Quoted(Core::LogSafe(Core::PathText(request.destination))),
            distribution.Failure());
        result.code = 1;
        return result;
    }
    const HeldFile tool = DropVerifyBin();
    if (!tool.IsHeld()) {
        result.code = 1;
        return result;
    }
    bool verified = false;
    for (const char* alg : Algorithms) {
        if ((verified = Verify(request.destination, result.gost, alg))) break;
    }
    if (!verified) {
        result.code = 1;
        return result;
    }
    HeldDownloads::Offer(std::move(distribution));
    return result;
}

QList<QSslCertificate> CryptoProDownloader::TrustedRoots() const {
#ifdef _WIN32
    // Qt reads Windows' own stores, and fetches a root they lack yet when a server needs
    // it; authorities handed to it would turn both off.
    return {};
#else
    // The simulated machine's stores are not the host's, the only ones Qt knows here.
    QList<QSslCertificate> roots;
    for (const std::string& der : TrustedRootCertificates()) {
        const QSslCertificate root(QByteArray(der.data(), static_cast<int>(der.size())), QSsl::Der);
        if (!root.isNull()) roots.append(root);
    }
    return roots;
#endif
}

void CryptoProDownloader::SetupCSPCert() {
    constexpr const char* Where = "Varnex::Platform::CryptoProDownloader::SetupCSPCert";
    InitVendorResources();
    QFile resource(CertificateResource);
    if (!resource.open(QIODevice::ReadOnly)) {
        // "unable import": worded as log readers expect it.
        Core::Log::WriteFailed(Where, "unable import cert from resources");
        return;
    }
    const QByteArray der = resource.readAll();
    if (der.isEmpty()) {
        Core::Log::WriteFailed(Where, "empty cert");
        return;
    }
    const CallFailure failure = AddMachineRootCertificate(
        std::string_view(der.constData(), static_cast<std::size_t>(der.size())));
    if (failure) {
        Core::Log::WriteErrorCode(failure.function, failure.error);
        return;
    }
    Core::Log::Write(std::string(Where) + " success", Core::Log::LogLevel::Trace);
}

HeldFile CryptoProDownloader::DropVerifyBin() {
    constexpr const char* Where = "Varnex::Platform::CryptoProDownloader::DropVerifyBin";
    InitVendorResources();
    QFile resource(HashToolResource);
    if (!resource.open(QIODevice::ReadOnly)) {
        Core::Log::WriteFailed(Where, "unable to import cpverify.exe");
        return {};
    }
    NewFile tool(WideFromPath(VerifierPath()));
    if (!tool.IsOpen()) {
        Core::Log::WriteFailed(Where, "unable to open out file for writing");
        return {};
    }
    const QByteArray bytes = resource.readAll();
    if (!tool.Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        Core::Log::WriteFailed(Where, "unable to write out file");
        return {};
    }
    HeldFile held = tool.Hold();
    if (!held.IsHeld()) Core::Log::WriteFailed(Where, "unable to hold out file");
    return held;
}

std::string CryptoProDownloader::GetSetupPkgHash(const std::filesystem::path& filePath,
                                                 const std::string& alg) {
    const std::wstring arguments =
        L"-mk -alg " + Utf8ToWide(alg) + L" " + QuotedArgument(WideFromPath(filePath), true);
    std::error_code failure;
    const std::string output =
        RunAndCapture(WideFromPath(VerifierPath()), WideToUtf8(arguments), &failure);
    if (failure) {
        Core::Log::WriteErrorCode("Varnex::Platform::CryptoProDownloader::GetSetupPkgHash",
                                  failure);
        return {};
    }
    return FirstLine(output);
}

bool CryptoProDownloader::Verify(const std::filesystem::path& filePath, const std::string& expected,
                                 const std::string& alg) {
    const std::string path = Core::PathText(filePath);
    Core::Log::Write("Start verify " + path + " Alg: " + alg, Core::Log::LogLevel::Trace);
    const std::string actual = GetSetupPkgHash(filePath, alg);
    Core::Log::Write(path + " Actual hash: " + Core::LogSafe(actual) +
                         " Expected hash: " + Core::LogSafe(expected),
                     Core::Log::LogLevel::Trace);
    const bool verified = IsDigest(actual) && actual == expected;
    Core::Log::Write(path + " verified, result: " + (verified ? "success" : "failed"),
                     Core::Log::LogLevel::Trace);
    return verified;
}

std::filesystem::path CryptoProDownloader::VerifierPath() {
    return Core::AppContext::Instance().dataFolder / "cpverify.exe";
}

}  // namespace Varnex::Platform
