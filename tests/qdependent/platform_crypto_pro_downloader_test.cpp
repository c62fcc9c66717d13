// The Windows side of the vendor exchange on the simulated machine: the vendor's root
// certificate trusted, the distribution checked with the embedded hash tool, and the whole
// road through a crypto-provider package.
#include "qdependent/platform_crypto_pro_downloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/app_context.h"
#include "core/factory.h"
#include "core/package.h"
#include "core/text.h"
#include "crypto/cert.h"
#include "crypto/system_manager.h"
#include "platform/held_downloads.h"
#include "platform/root_certificate.h"
#include "platform/text_conversion.h"
#include "tests/qdependent/form_answer.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_server.h"
#include "winapi/windows_api.h"

namespace Varnex::Platform {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using TestSupport::AnsweringTheForm;
using TestSupport::TestServer;
using Result = CryptoProDownloader::Result;

const QDependent::CryptoProForm::User Someone{"Сидоров Сидор", "АО «Лютик»", "s@example.ru"};

// The data and downloads folders inside a user folder whose name has a space and Russian
// letters, as on a customer's machine.
class VerifiedDownloadTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Running());
        std::filesystem::create_directories(downloads_);
        Core::AppContext& context = Core::AppContext::Instance();
        savedData_ = context.dataFolder;
        savedDownloads_ = context.downloadsFolder;
        context.dataFolder = data_;
        context.downloadsFolder = downloads_;
    }
    void TearDown() override {
        Core::AppContext& context = Core::AppContext::Instance();
        context.dataFolder = savedData_;
        context.downloadsFolder = savedDownloads_;
        std::filesystem::remove_all(user_);
    }

    Result Download(const std::string& query, bool secure = false) {
        CryptoProDownloader::Request request;
        request.httpUrl = server_.VendorUrl(query, secure);
        request.productName = "csp";
        request.destination = destination_;
        return AnsweringTheForm([request] { return CryptoProDownloader().Download(request); },
                                Someone);
    }

    // The three lines of one verification round.
    std::vector<std::string> Round(const std::string& alg, const std::string& actual,
                                   const std::string& expected, bool verified) const {
        const std::string path = Core::PathText(destination_);
        return {"TRACE Start verify " + path + " Alg: " + alg,
                "TRACE " + path + " Actual hash: " + actual + " Expected hash: " + expected,
                "TRACE " + path + " verified, result: " + (verified ? "success" : "failed")};
    }

    // What the embedded hash tool prints for the distribution.
    std::string Digest(const char* alg) const {
        return CryptoProDownloader::GetSetupPkgHash(destination_, alg);
    }

    static std::vector<std::string> Verifications(const std::vector<std::string>& lines) {
        std::vector<std::string> found;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(found), [](const auto& line) {
            return line.find("Start verify ") != std::string::npos ||
                   line.find(" hash: ") != std::string::npos ||
                   line.find(" verified, result: ") != std::string::npos;
        });
        return found;
    }

    const TestServer& server_ = TestServer::Get();
    const std::filesystem::path user_ =
        std::filesystem::path(std::getenv("VARNEX_MACHINE")) / "drive_c" / "Пётр Иванов";
    const std::filesystem::path data_ = user_ / "Varnex";
    const std::filesystem::path downloads_ = data_ / "Downloads";
    const std::filesystem::path destination_ = downloads_ / "CSPSetup.exe";
    std::filesystem::path savedData_;
    std::filesystem::path savedDownloads_;
};

TEST_F(VerifiedDownloadTest, TheNewDigestMatchingIsOneRoundAndTheVendorRootIsTrusted) {
    TestSupport::LogCapture log;

    const Result result = Download("number=12&version=5.0.13000");

    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.distributionNumber, 12);
    const auto lines = log.Lines();
    EXPECT_THAT(lines,
                Contains("TRACE Varnex::Platform::CryptoProDownloader::SetupCSPCert success"));
    EXPECT_THAT(Verifications(lines),
                ElementsAreArray(Round("GR3411_2012_256", result.gost, result.gost, true)));

    QFile resource(":/certs/cryptopro.cer");
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray der = resource.readAll();
    const auto vendorRoot = Core::Factory<Crypto::Cert>::Make();
    vendorRoot->FromEncoded({der.begin(), der.end()});
    const auto manager = Core::Factory<Crypto::SystemManager>::Make();
    ASSERT_EQ(manager->OpenStore(Crypto::StoreKind::MachineRoot), Core::ErrorCode::Success);
    const Crypto::Certs roots = manager->EnumCerts();
    EXPECT_TRUE(std::any_of(roots.begin(), roots.end(), [&](const auto& cert) {
        return cert->serialNb == vendorRoot->serialNb && cert->issuer == vendorRoot->issuer;
    }));
}

TEST_F(VerifiedDownloadTest, TheOlderDigestIsTriedWhenTheNewOneDiffers) {
    struct Case {
        const char* digest;
        int code;
    };
    // "lower": the new digest in lower case, which is not the digest the tool prints.
    for (const Case c : {Case{"1994", 0}, Case{"lower", 1}, Case{"none", 1}}) {
        SCOPED_TRACE(c.digest);
        TestSupport::LogCapture log;

        const Result result = Download(std::string("number=8&version=5.1&digest=") + c.digest);

        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.distributionNumber, 8);
        EXPECT_EQ(result.version, "5.1");
        std::vector<std::string> rounds =
            Round("GR3411_2012_256", Digest("GR3411_2012_256"), result.gost, false);
        const auto older = Round("GR3411", Digest("GR3411"), result.gost, c.code == 0);
        rounds.insert(rounds.end(), older.begin(), older.end());
        EXPECT_THAT(Verifications(log.Lines()), ElementsAreArray(rounds));
    }
}

TEST_F(VerifiedDownloadTest, AFailedExchangeWritesNoHashTool) {
    TestSupport::LogCapture log;
    EXPECT_EQ(Download("status=500").code, 1);
    EXPECT_FALSE(std::filesystem::exists(CryptoProDownloader::VerifierPath()));
    EXPECT_THAT(Verifications(log.Lines()), IsEmpty());
}

// A digest is hexadecimal and never empty: an empty text is what a missing header and a
// tool that did not run or printed nothing give, and such texts must not match.
TEST_F(VerifiedDownloadTest, OnlyAHexadecimalDigestVerifies) {
    const struct {
        const char* name;
        const char* tool;  // the hash tool's script; none at all when null
        const char* expected;
        bool verified;
    } cases[] = {
        {"no tool to start", nullptr, "", false},
        {"a tool that prints nothing", "#!/bin/sh\nexit 0\n", "", false},
        {"a tool that prints no digest", "#!/bin/sh\nprintf 'no digest\\r\\n'\n", "no digest",
         false},
        {"a tool that prints a digest", "#!/bin/sh\nprintf '09aF\\r\\n'\n", "09aF", true},
    };
    std::ofstream(destination_) << "distribution";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(CryptoProDownloader::VerifierPath());
        if (c.tool) std::ofstream(CryptoProDownloader::VerifierPath()) << c.tool;
        TestSupport::LogCapture log;

        EXPECT_EQ(CryptoProDownloader::Verify(destination_, c.expected, "GR3411"), c.verified);

        EXPECT_THAT(Verifications(log.Lines()),
                    ElementsAreArray(Round("GR3411", c.expected, c.expected, c.verified)));
    }
}

// A hash tool that cannot be written whole is never run, and nothing verifies.
TEST_F(VerifiedDownloadTest, AHashToolThatCannotBeWrittenFailsTheDownload) {
    const std::string where =
        "ERROR Varnex::Platform::CryptoProDownloader::DropVerifyBin: failed: ";
    const struct {
        const char* name;
        void (*block)(const std::filesystem::path& tool);
        std::string line;
    } cases[] = {
        {"a folder in its place",
         [](const std::filesystem::path& tool) { std::filesystem::create_directory(tool); },
         where + "unable to open out file for writing"},
        {"a disk without room",
         [](const std::filesystem::path& tool) {
             std::filesystem::create_symlink("/dev/full", tool);
         },
         where + "unable to write out file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(CryptoProDownloader::VerifierPath());
        c.block(CryptoProDownloader::VerifierPath());
        TestSupport::LogCapture log;

        EXPECT_EQ(Download("digest=empty").code, 1);

        EXPECT_THAT(log.Lines(), Contains(c.line));
        EXPECT_THAT(Verifications(log.Lines()), IsEmpty());
    }
    std::filesystem::remove_all(CryptoProDownloader::VerifierPath());
}

// The hash tool that runs is the one written: it is held, unchanged, while it runs.
TEST_F(VerifiedDownloadTest, TheHashToolRunsHeldAgainstChanges) {
    std::ofstream(destination_) << "distribution";
    const HeldFile tool = CryptoProDownloader::DropVerifyBin();
    ASSERT_TRUE(tool.IsHeld());

    EXPECT_FALSE(Digest("GR3411_2012_256").empty());

    const std::wstring path = WideFromPath(CryptoProDownloader::VerifierPath());
    EXPECT_EQ(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(DeleteFileW(path.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

// The server's authority in the machine's "Root" store for one test (the machine of the
// test program, where the data folder lies), taken away at its end.
class TrustedForTheTest {
public:
    explicit TrustedForTheTest(const std::string& der) : failure_(AddMachineRootCertificate(der)) {}
    ~TrustedForTheTest() { RegDeleteTreeA(HKEY_LOCAL_MACHINE, key_.c_str()); }
    TrustedForTheTest(const TrustedForTheTest&) = delete;
    TrustedForTheTest& operator=(const TrustedForTheTest&) = delete;

    bool Added() const { return !failure_; }

private:
    const CallFailure failure_;
    const std::string key_ = "SOFTWARE\\Microsoft\\SystemCertificates\\ROOT\\Certificates\\" +
                             TestServer::Get().CaThumbprint();
};

// Over HTTPS the exchange trusts what the machine trusts, as Qt on Windows does: the
// server's authority is no root of the host's, only of the machine's once it is added.
TEST_F(VerifiedDownloadTest, HttpsReachesTheVendorOnceTheMachineTrustsItsAuthority) {
    std::optional<TrustedForTheTest> authority;
    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "trusted" : "not trusted");
        if (trusted) {
            authority.emplace(server_.CaDer());
            ASSERT_TRUE(authority->Added());
        }
        TestSupport::LogCapture log;
        const int code = Download("number=5", true).code;
        const std::vector<std::string> lines = log.Lines();
        EXPECT_EQ(code, trusted ? 0 : 1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "ERROR OnCSPDownloaded: failed: QNetworkReply error: 6"),
                  trusted ? 0 : 1);
    }
}

TEST_F(VerifiedDownloadTest, ACryptoProviderPackageDownloadsAndVerifiesThroughTheVendor) {
    const std::shared_ptr<Core::Package> package = Core::Factory<Core::Package>::Make();
    package->SetPackageTag("CryptoProCSP");
    package->SetDisplayName("КриптоПро CSP");
    package->SetInstallerName("CSPSetup.exe");
    package->SetParameters({{"httpMethod", "POST"},
                            {"httpUrl", server_.VendorUrl("bytes=200000")},
                            {"productName", "csp"}});
    std::vector<int> progress;
    TestSupport::LogCapture log;

    // The verified distribution comes held, so that its installer runs it unchanged.
    const auto [code, path, heldAgainstDeletion] = AnsweringTheForm(
        [package, &progress] {
            HeldDownloads downloads;
            std::filesystem::path downloaded;
            const int result = package->Download(
                [&progress](int percent) { progress.push_back(percent); }, &downloaded);
            const std::wstring wide = WideFromPath(downloaded);
            const HeldFile distribution = downloads.Take(wide);
            const bool deleted = DeleteFileW(wide.c_str());
            return std::make_tuple(result, downloaded, distribution.IsHeld() && !deleted);
        },
        Someone);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(path, destination_);
    EXPECT_TRUE(heldAgainstDeletion);
    EXPECT_EQ(std::filesystem::file_size(destination_), 200000u);
    EXPECT_FALSE(progress.empty());
    EXPECT_THAT(log.Lines(), Contains(HasSubstr(" verified, result: success")));
}

}  // namespace
}  // namespace Varnex::Platform
