// config.json fixtures read into the model; each case is checked through a compact
// rendering of the model and through the log lines.
#include "qdependent/json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "core/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/package_double.h"
#include "tests/support/scoped_maker.h"

namespace Varnex::QDependent::Json {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// The fields that differ from their defaults, in declaration order.
std::string Describe(const Core::Package& package) {
    std::string text = "{";
    const auto add = [&text](const char* key, const std::string& value) {
        if (value.empty()) return;
        if (text.size() > 1) text += ' ';
        text += key;
        text += '=';
        text += value;
    };
    add("mandatory", package.MandatoryDelivery() ? "1" : "");
    add("hide", package.Hide() ? "1" : "");
    add("tag", package.PackageTag());
    add("displayName", package.DisplayName());
    add("displayNameEn", package.DisplayNameEn());
    add("guiName", package.GuiName());
    add("version", package.Version());
    add("min", package.MinimumRequiredVersion());
    add("directUrl", package.DirectUrl());
    add("installerName", package.InstallerName());
    add("installerFlags", package.InstallerFlags());
    add("checkPath", package.ExistingCheckPath().u8string());
    for (const auto& [key, value] : package.Parameters()) add(key.c_str(), "<" + value + ">");
    return text + "}";
}

// Positions in the package list, so that a group shows which objects it shares.
std::string Positions(const Core::PackageList& group, const Core::PackageList& all) {
    std::string text;
    for (const auto& package : group) {
        const auto at = std::find(all.begin(), all.end(), package);
        text +=
            (text.empty() ? "" : ",") + (at == all.end() ? "?" : std::to_string(at - all.begin()));
    }
    return text;
}

std::vector<std::string> Describe(const Core::Configuration& cfg) {
    std::vector<std::string> lines;
    const auto add = [&lines](const std::string& key, const std::string& value) {
        if (!value.empty()) lines.push_back(key + "=" + value);
    };
    add("browserCheckUrl", cfg.BrowserCheckUrl());
    add("browserCheckSignUrl", cfg.BrowserCheckSignUrl());
    add("manuallyConfigurationUrl", cfg.ManuallyConfigurationUrl());
    add("browserDownloadUrl", cfg.BrowserDownloadUrl());
    for (const auto& package : cfg.Packages()) lines.push_back("package " + Describe(*package));
    add("cryptoPro", Positions(cfg.CryptoProPackages(), cfg.Packages()));
    add("bco", Positions(cfg.BcoPackages(), cfg.Packages()));
    add("rutoken", Positions(cfg.RutokenPackages(), cfg.Packages()));
    for (const auto& browser : cfg.WebBrowsers()) {
        std::string line =
            "browser " + std::to_string(static_cast<int>(browser.type)) + " " + browser.name;
        if (!browser.minimumRequiredVersion.empty())
            line += " min=" + browser.minimumRequiredVersion;
        if (!browser.directDownloadUrl.empty()) line += " url=" + browser.directDownloadUrl;
        if (browser.mandatoryDelivery) line += " mandatory";
        if (browser.mainBrowser) line += " main";
        if (browser.installPackage) line += " installPackage=" + Describe(*browser.installPackage);
        lines.push_back(line);
    }
    std::string certs;
    for (const auto& cert : cfg.MachineRootCertsToAdd()) certs += "<" + cert + ">";
    add("certs", certs);
    return lines;
}

class JsonTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(Folder()); }

    // A user folder with Cyrillic letters and a space, as on a customer's machine.
    std::filesystem::path Folder() const {
        return Core::Utf8Path(root_.Utf8()) / Core::Utf8Path("Иван Петров");
    }
    std::filesystem::path Write(const std::string& text) const {
        const auto path = Folder() / "config.json";
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Subject(const std::filesystem::path& path) {
        return "Varnex::QDependent::Json::CreateCfg: " + Core::Quoted(path.u8string());
    }

    TestSupport::ScopedMaker<Core::Package> packages_{
        [] { return std::make_unique<TestSupport::PackageDouble>(); }};

private:
    TestSupport::TempFolder root_;
};

TEST_F(JsonTest, ConfigurationFixtures) {
    const struct {
        const char* name;
        std::string json;  // no file at all when empty
        std::vector<std::string> model;
        const char* error;  // the ERROR line's text before the path, for a refused file
    } cases[] = {
        {"defaults", "{}", {}, nullptr},
        {"addresses and certificates",
         R"({"browserCheckUrl": "https://bank.test/check", "browserCheckSignUrl": "s",
             "manuallyConfigurationUrl": "m", "browserDownloadUrl": "d",
             "machineRootCertsToAdd": ["https://bank.test/root.cer", 1, "b", null]})",
         {"browserCheckUrl=https://bank.test/check", "browserCheckSignUrl=s",
          "manuallyConfigurationUrl=m", "browserDownloadUrl=d",
          "certs=<https://bank.test/root.cer><b>"},
         nullptr},
        {"wrong types at the top",
         R"({"browserCheckUrl": 5, "browserDownloadUrl": true, "browserCheckSignUrl": null,
             "manuallyConfigurationUrl": {}, "installationPackages": {"packageTag": "TrustPlugin"},
             "webBrowsers": "Yandex", "machineRootCertsToAdd": "a"})",
         {},
         nullptr},
        {"every package key",
         R"({"installationPackages": [{"mandatoryDelivery": true, "hide": true,
             "packageTag": "TrustPlugin", "displayName": "Инфотекс", "displayNameEn": "Infotecs",
             "guiName": "Trust", "version": "4.0", "minimumRequiredVersion": "3.1",
             "directUrl": "https://bank.test/it.msi", "installerName": "it.msi",
             "installerFlags": "/qn", "existingCheckPath": "C:\\Program Files\\Infotecs",
             "additionally": {"productName": "p", "trustedSites": ["https://a", 7, "https://b"],
                              "trustedDomains": ["", ""]}}]})",
         {"package {mandatory=1 hide=1 tag=TrustPlugin displayName=Инфотекс displayNameEn=Infotecs "
          "guiName=Trust version=4.0 min=3.1 directUrl=https://bank.test/it.msi "
          "installerName=it.msi "
          "installerFlags=/qn checkPath=C:\\Program Files\\Infotecs productName=<p> "
          "trustedDomains=< > trustedSites=<https://a https://b>}",
          "bco=0"},
         nullptr},
        {"package keys of the wrong type",
         R"({"installationPackages": [{"hide": "true", "mandatoryDelivery": 1, "packageTag": 5,
             "displayName": ["x"], "guiName": null, "version": 1.5, "existingCheckPath": {},
             "additionally": "x", "downloadType": 1}]})",
         {"package {}"},
         nullptr},
        {"gui name defaults",
         R"({"installationPackages": [{"displayName": "A", "displayNameEn": "B", "guiName": ""},
             {"displayNameEn": "B"}, {"displayName": "A", "guiName": "G"}]})",
         {"package {displayName=A displayNameEn=B guiName=A}",
          "package {displayNameEn=B guiName=B}", "package {displayName=A guiName=G}"},
         nullptr},
        {"http request parameters",
         R"({"installationPackages": [
             {"downloadType": "http request", "httpRequest": {"method": "POST", "url": "https://v"}},
             {"downloadType": "http request"},
             {"downloadType": "http request", "httpRequest": "POST", "additionally": {"productName": ""}},
             {"downloadType": "HTTP Request", "httpRequest": {"method": "POST"}},
             {"downloadType": "httpRequest", "httpRequest": {"method": "POST"}}]})",
         {"package {httpMethod=<POST> httpUrl=<https://v>}", "package {httpMethod=<> httpUrl=<>}",
          "package {httpMethod=<> httpUrl=<>}", "package {}", "package {}"},
         nullptr},
        {"groups share one object per package",
         R"({"installationPackages": [{"packageTag": "CryptoProCSP"}, {"packageTag": "CryptoProCadesPlugin"},
             "TrustPlugin", {"packageTag": "TrustPlugin"}, {"packageTag": "RutokenDrivers"},
             {"packageTag": "RutokenPlugin"}, {"packageTag": "cryptoprocsp"}, 5, null]})",
         {"package {tag=CryptoProCSP}", "package {tag=CryptoProCadesPlugin}",
          "package {tag=TrustPlugin}", "package {tag=RutokenDrivers}",
          "package {tag=RutokenPlugin}", "package {tag=cryptoprocsp}", "cryptoPro=0,1,3",
          "bco=0,2,3", "rutoken=3,4"},
         nullptr},
        {"browsers by exact name",
         R"({"webBrowsers": [{"name": "Chrome"}, {"name": "Google Chrome"}, {"name": "None"},
             {"name": "yandex"}, "Opera", {"minimumRequiredVersion": "1"},
             {"name": "Атом", "minimumRequiredVersion": "1.2", "directDownloadUrl": "u",
              "mandatoryDelivery": true, "mainBrowser": true},
             {"name": "Yandex", "installPackage": 5},
             {"name": "Opera", "installPackage": {"packageTag": "X"}},
             {"name": "Microsoft Edge", "mandatoryDelivery": "true", "mainBrowser": 1},
             {"name": "Mozilla Firefox", "installPackage": null}]})",
         {"browser 1 Google Chrome", "browser 5 Атом min=1.2 url=u mandatory main",
          "browser 0 Yandex installPackage={}", "browser 3 Opera installPackage={tag=X}",
          "browser 4 Microsoft Edge", "browser 2 Mozilla Firefox installPackage={}"},
         nullptr},
        {"text ends at a zero byte",
         std::string("{\"browserCheckUrl\": \"a\"}\0{", 27),
         {"browserCheckUrl=a"},
         nullptr},
        {"carriage returns",
         "{\r\n\"browserCheckUrl\": \"a\"\r\n}\r\n",
         {"browserCheckUrl=a"},
         nullptr},
        {"bad json", R"({"browserCheckUrl": "a")", {}, "bad json content in"},
        {"array at the top", R"([{"browserCheckUrl": "a"}])", {}, "bad json content in"},
        {"string at the top", R"("text")", {}, "bad json content in"},
        {"empty file", std::string("\0{}", 3), {}, "bad json content in"},
        {"missing file", "", {}, "unable to open"},
        {"an end-of-file byte is no end",
         "{\"browserCheckUrl\": \"a\"}\x1A{",
         {},
         "bad json content in"},
        {"above 16 MiB",
         "{\"a\": \"" + std::string(16 * 1024 * 1024, 'x') + "\"}",
         {},
         "larger than 16777216 bytes:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = c.json.empty() ? Folder() / "absent.json" : Write(c.json);
        const std::string subject = Subject(path);
        TestSupport::LogCapture log;

        const auto cfg = CreateCfg(path);
        if (c.error) {
            EXPECT_EQ(cfg, nullptr);
            EXPECT_THAT(log.Lines(),
                        ElementsAre("TRACE " + subject + ": start",
                                    "ERROR Varnex::QDependent::Json::CreateCfg: " +
                                        std::string(c.error) + " " + Core::Quoted(path.u8string()),
                                    "TRACE " + subject + ": unsuccessful"));
            continue;
        }
        ASSERT_NE(cfg, nullptr);
        EXPECT_THAT(Describe(*cfg), ElementsAreArray(c.model));
        EXPECT_THAT(log.Lines(), ElementsAre("TRACE " + subject + ": start",
                                             "TRACE " + subject + ": successful"));
    }
}

TEST_F(JsonTest, FolderInPlaceOfTheFileCannotBeOpened) {
    const auto path = Folder();
    TestSupport::LogCapture log;
    EXPECT_EQ(CreateCfg(path), nullptr);
    EXPECT_THAT(log.Lines(),
                ElementsAre("TRACE " + Subject(path) + ": start",
                            "ERROR Varnex::QDependent::Json::CreateCfg: unable to open " +
                                Core::Quoted(path.u8string()),
                            "TRACE " + Subject(path) + ": unsuccessful"));
}

// Qt's parser loses the earlier value of a key given twice when it is an object or an
// array (tests/fuzz/qt_core.lsan.supp); a sanitized run lets that one call leak.
template <class Call>
auto AllowingQtJsonLeak(Call call) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
    auto result = call();
    __lsan_enable();
    return result;
#else
    return call();
#endif
}

// A key given twice, as a hand-edited configuration may have it: the last value counts, and
// nothing of the earlier one is in the model.
TEST_F(JsonTest, AKeyGivenTwiceCountsWithItsLastValue) {
    const auto path = Write(R"({"installationPackages": [{"packageTag": "TrustPlugin"}],
        "webBrowsers": [{"name": "Yandex", "installPackage": {"packageTag": "A"}}],
        "installationPackages": [{"packageTag": "RutokenPlugin"}],
        "webBrowsers": [{"name": "Opera"}], "browserCheckUrl": "a", "browserCheckUrl": "b"})");
    const auto cfg = AllowingQtJsonLeak([&path] { return CreateCfg(path); });
    ASSERT_NE(cfg, nullptr);
    EXPECT_THAT(Describe(*cfg), ElementsAre("browserCheckUrl=b", "package {tag=RutokenPlugin}",
                                            "rutoken=0", "browser 3 Opera"));
}

TEST_F(JsonTest, WithoutAPlatformPackageEveryPackageIsLeftOut) {
    packages_.Install(nullptr);
    const auto path = Write(R"({"installationPackages": [{"packageTag": "CryptoProCSP"}, {}],
                                "webBrowsers": [{"name": "Yandex", "installPackage": {}}]})");
    TestSupport::LogCapture log;

    const auto cfg = CreateCfg(path);
    ASSERT_NE(cfg, nullptr);
    EXPECT_THAT(Describe(*cfg), ElementsAre("browser 0 Yandex"));
    const std::string failed =
        "ERROR Varnex::QDependent::Json::CreatePkg: failed: no realization of Package";
    EXPECT_THAT(log.Lines(), ElementsAre("TRACE " + Subject(path) + ": start", failed, failed,
                                         failed, "TRACE " + Subject(path) + ": successful"));
    EXPECT_EQ(CreatePkg(QJsonObject()), nullptr);
}

}  // namespace
}  // namespace Varnex::QDependent::Json
