#include "core/configuration.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app_context.h"
#include "tests/core/crypto_doubles.h"
#include "tests/core/download_doubles.h"
#include "tests/support/log_capture.h"
#include "tests/support/package_double.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/web_browser_double.h"

namespace Varnex::Core {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using Type = WebBrowser::Type;

// Points the chosen browser and the extension variant at what a test sets, and puts
// back what was there.
class ChosenBrowserTest : public testing::Test {
protected:
    ChosenBrowserTest()
        : savedBrowser_(AppContext::Instance().ChosenBrowser()),
          savedVariant_(AppContext::Instance().ExtensionVariant()) {}
    ~ChosenBrowserTest() override {
        AppContext::Instance().SetChosenBrowser(savedBrowser_);
        AppContext::Instance().SetExtensionVariant(savedVariant_);
    }

    std::shared_ptr<TestSupport::WebBrowserDouble> Choose(Type kind, VersionNumbers version) {
        auto browser = std::make_shared<TestSupport::WebBrowserDouble>(kind, std::move(version));
        AppContext::Instance().SetChosenBrowser(browser);
        return browser;
    }
    static void ChooseNone() { AppContext::Instance().SetChosenBrowser(nullptr); }

    Configuration configuration_;

private:
    std::shared_ptr<WebBrowser> savedBrowser_;
    std::int32_t savedVariant_;
};

WebBrowserEntry Entry(Type kind, std::string minimum, bool mandatory = false,
                      std::string directUrl = {}) {
    WebBrowserEntry entry;
    entry.type = kind;
    entry.name = WebBrowser::Names().at(kind);
    entry.minimumRequiredVersion = std::move(minimum);
    entry.mandatoryDelivery = mandatory;
    entry.directDownloadUrl = std::move(directUrl);
    return entry;
}

using CheckWebBrowserTest = ChosenBrowserTest;

TEST_F(CheckWebBrowserTest, WithoutAChosenBrowserOnlyWarns) {
    ChooseNone();
    configuration_.SetWebBrowsers({Entry(Type::Yandex, "24.1", true)});
    TestSupport::LogCapture log;
    EXPECT_EQ(configuration_.CheckWebBrowser(), "");
    EXPECT_THAT(log.Lines(), ElementsAre("WARN ChosenWebBrowser doues't exist"));
}

TEST_F(CheckWebBrowserTest, FirstEntryOfTheBrowsersTypeDecides) {
    const std::string subject = "TRACE Varnex::Core::Configuration::CheckWebBrowser: \"Yandex ";
    const struct {
        const char* title;
        VersionNumbers installed;
        WebBrowserEntry entry;
        const char* fallbackHost;  // VARNEX_BROWSER_FALLBACK_HOST, nullptr for none
        std::string result;
        std::vector<std::string> lines;
    } cases[] = {
        {"exactly the minimum",
         {24, 1, 0},
         Entry(Type::Yandex, "24.1.0", true),
         nullptr,
         "",
         {subject + "24.1.0\": start"}},
        {"newer in a later number",
         {24, 10},
         Entry(Type::Yandex, "24.9", true),
         nullptr,
         "",
         {subject + "24.9\": start"}},
        {"too old, optional",
         {23, 9, 9},
         Entry(Type::Yandex, "24.1"),
         nullptr,
         "",
         {subject + "24.1\": start", subject + "24.1\": successful"}},
        {"a prefix of the minimum is older, mandatory with its own address",
         {24, 1},
         Entry(Type::Yandex, "24.1.0", true, "https://browser.test/setup.exe"),
         nullptr,
         "https://browser.test/setup.exe",
         {subject + "24.1.0\": start", subject + "24.1.0\": failed"}},
        {"too old, mandatory, without an address",
         {},
         Entry(Type::Yandex, "24.1", true),
         "fallback.test",
         "fallback.test",
         {subject + "24.1\": start", subject + "24.1\": failed"}},
        {"no minimum", {1}, Entry(Type::Yandex, "", true), nullptr, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TestSupport::ScopedVariable fallback("VARNEX_BROWSER_FALLBACK_HOST", c.fallbackHost);
        Choose(Type::Yandex, c.installed);
        // Another kind's entry before it and a lenient one of the same kind after it.
        configuration_.SetWebBrowsers(
            {Entry(Type::GoogleChrome, "999", true), c.entry, Entry(Type::Yandex, "1")});
        TestSupport::LogCapture log;

        EXPECT_EQ(configuration_.CheckWebBrowser(), c.result);
        EXPECT_THAT(log.Lines(), ElementsAreArray(c.lines));
    }
}

TEST_F(CheckWebBrowserTest, BrowserOfAKindNotConfiguredNeedsNothing) {
    Choose(Type::Opera, {1});
    configuration_.SetWebBrowsers({Entry(Type::Yandex, "24.1", true)});
    TestSupport::LogCapture log;
    EXPECT_EQ(configuration_.CheckWebBrowser(), "");
    EXPECT_THAT(log.Lines(), IsEmpty());
}

TEST_F(CheckWebBrowserTest, ConfiguredTextStaysOnItsLogLine) {
    Choose(Type::Yandex, {1});
    configuration_.SetWebBrowsers({Entry(Type::Yandex, "2\n[ERROR] forged")});
    TestSupport::LogCapture log;
    EXPECT_EQ(configuration_.CheckWebBrowser(), "");
    const std::string subject =
        "TRACE Varnex::Core::Configuration::CheckWebBrowser: \"Yandex 2\\n[ERROR] forged\": ";
    EXPECT_THAT(log.Lines(), ElementsAre(subject + "start", subject + "successful"));
}

using OpenInBrowserTest = ChosenBrowserTest;

TEST_F(OpenInBrowserTest, ExtensionPageIsMarkedWithTheChosenExtension) {
    const std::string check = "https://bank.test/check?lang=ru";
    const struct {
        std::int32_t variant;
        std::string opened;
    } cases[] = {
        {NoExtension, check},
        {CryptoProExtension, check + "?p=cryptoPro"},
        {InfotecsExtension, check + "?p=iit"},
        {7, check},
    };
    configuration_.SetBrowserCheckUrl(check);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        const auto browser = Choose(Type::Yandex, {24});
        AppContext::Instance().SetExtensionVariant(c.variant);
        TestSupport::LogCapture log;

        EXPECT_TRUE(configuration_.InstallWebBrowserExtensions());
        EXPECT_THAT(browser->opened, ElementsAre(c.opened));
        const std::string subject =
            "TRACE Varnex::Core::Configuration::InstallWebBrowserExtensions: ";
        EXPECT_THAT(log.Lines(), ElementsAre(subject + "start", subject + "successful"));
    }
}

TEST_F(OpenInBrowserTest, EachOpeningOperationHandlesItsFailures) {
    using Operation = bool (Configuration::*)() const;
    const struct {
        const char* where;
        Operation operation;
        void (Configuration::*setAddress)(std::string);
    } operations[] = {
        {"InstallWebBrowserExtensions", &Configuration::InstallWebBrowserExtensions,
         &Configuration::SetBrowserCheckUrl},
        {"OpenWebBrowserDownloadUrl", &Configuration::OpenWebBrowserDownloadUrl,
         &Configuration::SetBrowserDownloadUrl},
    };
    const struct {
        const char* title;
        std::string address;
        bool browser;
        bool opens;
        bool result;
        std::string opened;  // what the browser is asked to open, if anything
    } cases[] = {
        {"no address configured", "", true, true, true, ""},
        {"no chosen browser", "https://bank.test/x", false, true, false, ""},
        {"the browser fails to open it", "https://bank.test/x", true, false, false,
         "https://bank.test/x"},
        {"opened", "https://bank.test/x", true, true, true, "https://bank.test/x"},
        {"a host alone is opened over https", "bank.test/x", true, true, true,
         "https://bank.test/x"},
        {"another scheme stays", "http://bank.test/x", true, true, true, "http://bank.test/x"},
    };
    for (const auto& operation : operations) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(operation.where) + ", " + c.title);
            Configuration configuration;
            (configuration.*operation.setAddress)(c.address);
            std::shared_ptr<TestSupport::WebBrowserDouble> browser;
            if (c.browser) {
                browser = Choose(Type::GoogleChrome, {120});
                browser->opens = c.opens;
            } else {
                ChooseNone();
            }
            AppContext::Instance().SetExtensionVariant(NoExtension);
            TestSupport::LogCapture log;

            EXPECT_EQ((configuration.*operation.operation)(), c.result);
            if (browser) {
                std::vector<std::string> opened;
                if (!c.opened.empty()) opened.push_back(c.opened);
                EXPECT_EQ(browser->opened, opened);
            }
            const std::string subject =
                std::string("TRACE Varnex::Core::Configuration::") + operation.where + ": ";
            EXPECT_THAT(log.Lines(),
                        ElementsAre(subject + "start",
                                    subject + (c.result ? "successful" : "unsuccessful")));
        }
    }
}

TEST_F(OpenInBrowserTest, DownloadPageIsOpenedWhateverTheExtension) {
    const auto browser = Choose(Type::Yandex, {24});
    AppContext::Instance().SetExtensionVariant(CryptoProExtension);
    configuration_.SetBrowserDownloadUrl("https://browser.test/download");
    EXPECT_TRUE(configuration_.OpenWebBrowserDownloadUrl());
    EXPECT_THAT(browser->opened, ElementsAre("https://browser.test/download"));
}

TEST(MainBrowserTypeTest, FirstEntryMarkedMain) {
    Configuration configuration;
    EXPECT_EQ(configuration.MainBrowserType(), Type::None);

    WebBrowserEntry chrome = Entry(Type::GoogleChrome, "");
    WebBrowserEntry opera = Entry(Type::Opera, "");
    WebBrowserEntry edge = Entry(Type::MicrosoftEdge, "");
    configuration.SetWebBrowsers({chrome, opera, edge});
    EXPECT_EQ(configuration.MainBrowserType(), Type::None);

    opera.mainBrowser = true;
    edge.mainBrowser = true;
    configuration.SetWebBrowsers({chrome, opera, edge});
    EXPECT_EQ(configuration.MainBrowserType(), Type::Opera);
}

TEST(ConfigurationGroupsTest, EachGroupOperationWalksItsOwnGroup) {
    auto csp = std::make_shared<TestSupport::PackageDouble>();
    csp->detection = CoreStatus::Ok;
    csp->configuring = CoreStatus::Ok;
    auto trust = std::make_shared<TestSupport::PackageDouble>();
    Configuration configuration;
    configuration.SetCryptoProPackages({csp});
    configuration.SetBcoPackages({csp, trust});
    TestSupport::LogCapture log;

    EXPECT_TRUE(configuration.CheckCryptoPro());
    EXPECT_FALSE(configuration.CheckBCO());
    EXPECT_TRUE(configuration.InstallCryptoPro());
    EXPECT_TRUE(configuration.InstallBCO());  // the trust plug-in is optional

    EXPECT_THAT(csp->calls, ElementsAre("Detection", "Detection", "Detection", "Configuring",
                                        "Detection", "Configuring"));
    EXPECT_THAT(trust->calls, ElementsAre("Detection", "Detection", "Installing"));
    EXPECT_THAT(log.Lines(),
                ElementsAre("TRACE CheckingPackages: CryptoPro: start",
                            "TRACE CheckingPackages: CryptoPro: successful",
                            "TRACE CheckingPackages: BCO: start",
                            "TRACE CheckingPackages: BCO: unsuccessful",
                            "TRACE InstallingAndConfiguringPackages: CryptoPro: start",
                            "TRACE InstallingAndConfiguringPackages: CryptoPro: successful",
                            "TRACE InstallingAndConfiguringPackages: BCO: start",
                            "TRACE InstallingAndConfiguringPackages: BCO: successful"));
}

// Each group operation hands its report on to the walk over its own group.
TEST(ConfigurationGroupsTest, EachGroupOperationReportsItsOwnPackages) {
    auto csp = std::make_shared<TestSupport::PackageDouble>();
    csp->SetGuiName("CSP");
    csp->detection = CoreStatus::Ok;
    csp->configuring = CoreStatus::Ok;
    auto trust = std::make_shared<TestSupport::PackageDouble>();
    trust->SetGuiName("Trust");
    trust->progressSteps = {40, 100};
    Configuration configuration;
    configuration.SetCryptoProPackages({csp});
    configuration.SetBcoPackages({trust});
    std::vector<std::string> reports;
    const StatusReport report = [&reports](const std::string& name, CoreStatus status,
                                           int percent) {
        reports.push_back(name + " " + std::to_string(static_cast<int>(status)) + " " +
                          std::to_string(percent));
    };

    configuration.CheckCryptoPro(report);
    configuration.CheckBCO(report);
    configuration.InstallCryptoPro(report);
    configuration.InstallBCO(report);
    EXPECT_THAT(reports, ElementsAre("CSP 0 0", "Trust 5 0", "CSP 6 0", "Trust 4 40", "Trust 4 100",
                                     "Trust 2 0"));
}

class InstallRootCertsTest : public TestSupport::DownloadTest {
protected:
    // The lines of the operation itself, leaving out those of the downloads and stores.
    static std::vector<std::string> OwnLines(const TestSupport::LogCapture& log) {
        std::vector<std::string> lines;
        for (const std::string& line : log.Lines()) {
            if (line.find("Configuration::InstallRootCerts") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    TestSupport::CryptoDoubles crypto_;
    Configuration configuration_;
};

TEST_F(InstallRootCertsTest, EmptyListSucceedsWithoutFetchingAnything) {
    InstallDirectDownloader(false);
    TestSupport::LogCapture log;
    EXPECT_TRUE(configuration_.InstallRootCerts());
    EXPECT_THAT(record_->calls, IsEmpty());
    EXPECT_THAT(log.Lines(),
                ElementsAre("TRACE Varnex::Core::Configuration::InstallRootCerts: start",
                            "TRACE Varnex::Core::Configuration::InstallRootCerts: successful"));
}

TEST_F(InstallRootCertsTest, EveryCertificateGoesToTheMachinesRoots) {
    InstallDirectDownloader(false);
    configuration_.SetMachineRootCertsToAdd(
        {"https://bank.test/certs/root.der", "https://bank.test/certs/sub.der"});
    TestSupport::LogCapture log;

    EXPECT_TRUE(configuration_.InstallRootCerts());
    EXPECT_THAT(*crypto_.calls,
                ElementsAre("OpenStore MachineRoot", "AddCert https://bank.test/certs/root.der",
                            "OpenStore MachineRoot", "AddCert https://bank.test/certs/sub.der"));
    EXPECT_THAT(OwnLines(log),
                ElementsAre("TRACE Varnex::Core::Configuration::InstallRootCerts: start",
                            "TRACE Varnex::Core::Configuration::InstallRootCerts: successful"));
}

TEST_F(InstallRootCertsTest, FailedDownloadFailsTheOperationButNotTheRest) {
    const std::string broken = "https://bank.test/certs/broken.der";
    InstallDirectDownloaderFailingFor([broken](const std::string& url) { return url == broken; });
    configuration_.SetMachineRootCertsToAdd({broken, "https://bank.test/certs/root.der"});
    TestSupport::LogCapture log;

    EXPECT_FALSE(configuration_.InstallRootCerts());
    EXPECT_THAT(
        record_->calls,
        ElementsAre("Prepare " + broken, "Download " + broken + " " + DownloadsText("broken.der"),
                    "Prepare https://bank.test/certs/root.der",
                    "Download https://bank.test/certs/root.der " + DownloadsText("root.der")));
    EXPECT_THAT(*crypto_.calls,
                ElementsAre("OpenStore MachineRoot", "AddCert https://bank.test/certs/root.der"));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "TRACE Varnex::Core::Configuration::InstallRootCerts: start");
    EXPECT_EQ(lines.back(), "TRACE Varnex::Core::Configuration::InstallRootCerts: unsuccessful");
    EXPECT_THAT(OwnLines(log), ElementsAre(lines.front(), lines.back()));
}

}  // namespace
}  // namespace Varnex::Core
