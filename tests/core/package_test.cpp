#include "core/package.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/core/download_doubles.h"
#include "tests/support/package_double.h"

namespace Varnex::Core {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(PackageTest, KindComesFromTheExactTag) {
    const std::pair<const char*, PackageKind> cases[] = {
        {"CryptoProCSP", PackageKind::CryptoProCSP},
        {"CryptoProCadesPlugin", PackageKind::CryptoProCadesPlugin},
        {"TrustPlugin", PackageKind::TrustPlugin},
        {"RutokenDrivers", PackageKind::RutokenDrivers},
        {"RutokenPlugin", PackageKind::RutokenPlugin},
        {"cryptoprocsp", PackageKind::Unknown},
        {"CryptoProCSP ", PackageKind::Unknown},
        {"", PackageKind::Unknown},
    };
    for (const auto& [tag, kind] : cases) {
        TestSupport::PackageDouble package;
        package.SetPackageTag(tag);
        EXPECT_EQ(package.Kind(), kind) << tag;
    }
}

TEST(PackageTest, FullNameAddsTheVersionWhenThereIsOne) {
    TestSupport::PackageDouble package;
    package.SetDisplayName("КриптоПро CSP");
    EXPECT_EQ(package.FullName(), "КриптоПро CSP");
    package.SetVersion("5.0.12000");
    EXPECT_EQ(package.FullName(), "КриптоПро CSP 5.0.12000");
}

TEST(ErrorCodeTest, TextOfEachCode) {
    const char* texts[] = {
        "success",        "unknown error",      "system error",       "no realization",
        "no smart cards", "unknown store type", "no crypto provider", "download error",
        "unknown error"};
    for (int code = 0; code <= 8; ++code) {
        EXPECT_STREQ(ErrorCodeText(static_cast<ErrorCode>(code)), texts[code]) << code;
    }
    EXPECT_STREQ(ErrorCodeText(static_cast<ErrorCode>(-1)), "unknown error");
}

class PackageDownloadTest : public TestSupport::DownloadTest {
protected:
    PackageDownloadTest() {
        package_.SetDisplayName("CryptoPro CSP");
        package_.SetVersion("5.0");
        package_.SetDirectUrl("https://bank.test/csp.exe");
        package_.SetInstallerName("csp.exe");
    }

    TestSupport::PackageDouble package_;
};

TEST_F(PackageDownloadTest, OtherKindsFetchTheirDirectAddress) {
    InstallDirectDownloader(false);
    InstallCryptoProDownloader(0);
    // A tag that differs only in case is not the crypto provider.
    package_.SetPackageTag("cryptoprocsp");
    std::filesystem::path path;

    EXPECT_EQ(package_.Download(Recorder(), &path), 0);
    EXPECT_EQ(path, Downloads() / "csp.exe");
    EXPECT_THAT(record_->calls,
                ElementsAre("Prepare https://bank.test/csp.exe",
                            "Download https://bank.test/csp.exe " + DownloadsText("csp.exe")));
    EXPECT_THAT(record_->progress, ElementsAre(50));
    EXPECT_THAT(record_->requests, IsEmpty());
}

TEST_F(PackageDownloadTest, FailedDirectDownloadEmptiesTheOutPath) {
    InstallDirectDownloader(true);
    package_.SetPackageTag("TrustPlugin");
    std::filesystem::path path = "stale";

    EXPECT_EQ(package_.Download({}, &path), 1);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(package_.Download({}), 1);
}

TEST_F(PackageDownloadTest, CryptoProviderWithoutAVendorDownloaderFails) {
    InstallDirectDownloader(false);
    package_.SetPackageTag("CryptoProCSP");
    package_.SetParameters({{"httpMethod", "POST"}, {"httpUrl", "u"}, {"productName", "p"}});
    TestSupport::LogCapture log;

    EXPECT_EQ(package_.Download({}), 1);
    EXPECT_THAT(record_->calls, IsEmpty());
    EXPECT_THAT(
        log.Lines(),
        ElementsAre("ERROR PackageDownloading: \"CryptoPro CSP 5.0\": failed: no realization "
                    "of CryptoProDownloader"));
}

TEST_F(PackageDownloadTest, CryptoProviderNeedsItsThreeParameters) {
    InstallCryptoProDownloader(0);
    package_.SetPackageTag("CryptoProCSP");
    const struct {
        Package::ParameterMap parameters;
        const char* missing;
    } cases[] = {
        {{}, "httpMethod"},
        {{{"httpUrl", "u"}, {"productName", "p"}}, "httpMethod"},
        {{{"httpMethod", "POST"}, {"productName", "p"}}, "httpUrl"},
        {{{"httpMethod", ""}, {"httpUrl", ""}, {"trustedSites", "t"}}, "productName"},
    };
    for (const auto& c : cases) {
        package_.SetParameters(c.parameters);
        TestSupport::LogCapture log;
        std::filesystem::path path;
        EXPECT_EQ(package_.Download({}, &path), 1) << c.missing;
        EXPECT_TRUE(path.empty());
        EXPECT_THAT(log.Lines(),
                    ElementsAre(std::string("ERROR PackageDownloading: \"CryptoPro CSP 5.0\": "
                                            "failed: no ") +
                                c.missing));
    }
    EXPECT_THAT(record_->requests, IsEmpty());
}

TEST_F(PackageDownloadTest, CryptoProviderAsksTheVendorEvenWithAnEmptyAddress) {
    InstallCryptoProDownloader(0);
    package_.SetPackageTag("CryptoProCSP");
    package_.SetParameters({{"httpMethod", "POST"}, {"httpUrl", ""}, {"productName", "csp50"}});
    std::filesystem::path path;

    EXPECT_EQ(package_.Download(Recorder(), &path), 0);
    EXPECT_EQ(path, Downloads() / "csp.exe");
    ASSERT_EQ(record_->requests.size(), 1u);
    const auto& request = record_->requests[0];
    EXPECT_EQ(request.httpMethod, "POST");
    EXPECT_EQ(request.httpUrl, "");
    EXPECT_EQ(request.productName, "csp50");
    EXPECT_EQ(request.destination, Downloads() / "csp.exe");
    EXPECT_THAT(record_->progress, ElementsAre(70));
}

TEST_F(PackageDownloadTest, CryptoProviderFailureLeavesTheOutPathAlone) {
    InstallCryptoProDownloader(1);
    package_.SetPackageTag("CryptoProCSP");
    package_.SetParameters({{"httpMethod", "POST"}, {"httpUrl", "u"}, {"productName", "p"}});
    std::filesystem::path path = "kept";

    EXPECT_EQ(package_.Download({}, &path), 1);
    EXPECT_EQ(path, "kept");
    EXPECT_EQ(record_->requests.size(), 1u);
}

TEST_F(PackageDownloadTest, CryptoProviderInstallerNameStaysInDownloads) {
    InstallCryptoProDownloader(0);
    package_.SetPackageTag("CryptoProCSP");
    package_.SetParameters({{"httpMethod", "POST"}, {"httpUrl", "u"}, {"productName", "p"}});
    package_.SetInstallerName("../csp.exe");
    TestSupport::LogCapture log;

    EXPECT_EQ(package_.Download({}), 1);
    EXPECT_THAT(record_->requests, IsEmpty());
    EXPECT_THAT(log.Lines(), ElementsAre("ERROR PackageDownloading: \"CryptoPro CSP 5.0\": failed: "
                                         "unsafe file name \"../csp.exe\""));
}

}  // namespace
}  // namespace Varnex::Core
