// Configuring packages: the CryptoPro CSP's certificate-store parameter and the CAdES
// plug-in's trusted sites, through the registry and the log, in both builds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/text.h"
#include "platform/package.h"
#include "platform/registry_key.h"
#include "platform/text_conversion.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_staging.h"

namespace Varnex::PlatformTests {
namespace {

using Core::CoreStatus;
using testing::ElementsAre;
using testing::IsEmpty;

// Runs Configuring on staged packages and compares its status, the bytes left in the registry and
// the log lines. The staging object is shared by the fixture's helpers and its tests: one helper
// plants the uninstall entry by which a package is detected, the others store the trusted sites
// and read them back. Staging has to come first, because Configuring detects the package before it
// writes and fails when a plug-in is not present.
constexpr const char* UninstallList = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* CspParameters =
    "SOFTWARE\\WOW6432Node\\Crypto Pro\\Cryptography\\CurrentVersion\\Parameters";
constexpr const char* CadesPlugin = "SOFTWARE\\Crypto Pro\\CAdESplugin";

class ConfiguringTest : public testing::Test {
protected:
    // A package of the kind, present by its uninstall entry.
    Platform::Package Present(const char* tag) { return Present(staging_, tag); }
    static Platform::Package Present(TestSupport::RegistryStaging& staging, const char* tag) {
        const std::string key = std::string(UninstallList) + "\\VarnexConfiguring";
        staging.SetString(HKEY_CURRENT_USER, key, "DisplayName", "Varnex Configuring Test");
        staging.SetString(HKEY_CURRENT_USER, key, "DisplayVersion", "2.0");
        Platform::Package package;
        package.SetPackageTag(tag);
        package.SetDisplayName("Varnex Configuring Test");
        package.SetVersion("2.0");
        return package;
    }

    void StoreSites(const std::vector<std::string>& sites) {
        // Registered before the key is created, because a failing ASSERT leaves this helper at
        // once and would skip a later registration.
        staging_.DeleteKeyLater(HKEY_CURRENT_USER, CadesPlugin);
        Platform::RegistryKey key;
        ASSERT_FALSE(key.Create(HKEY_CURRENT_USER, CadesPlugin));
        ASSERT_FALSE(key.SetMultiString("TrustedSites", sites));
    }

    static std::string StoredSitesBytes() {
        DWORD type = REG_NONE;
        const std::string bytes = StoredSites(type);
        EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
        return bytes;
    }

    // The stored value of any type and length, read past the key owner.
    static std::string StoredSites(DWORD& type) {
        std::string bytes(1 << 16, '\0');
        DWORD size = static_cast<DWORD>(bytes.size());
        EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, CadesPlugin, "TrustedSites",
                               RRF_RT_ANY | RRF_NOEXPAND, &type, bytes.data(), &size),
                  ERROR_SUCCESS);
        bytes.resize(size);
        return bytes;
    }

    TestSupport::RegistryStaging staging_;
};

const std::string Stage = "TRACE Configuring: \"Varnex Configuring Test 2.0\": ";
const std::string Found = "TRACE Detection: found \"Varnex Configuring Test 2.0\"";
const std::string Sites =
    "TRACE CryptoProPlugAddTrustedSites: "
    "\"HKEY_CURRENT_USER\\SOFTWARE\\Crypto Pro\\CAdESpluginTrustedSites\": ";

TEST_F(ConfiguringTest, TrustedSitesBecomeTheSortedUnion) {
    // Stored are c and a, asked for are b and a twice: the result has each site once, so sites
    // already there are kept. The double space in the parameter adds no empty entry.
    StoreSites({"https://c.example", "https://a.example"});
    Platform::Package package = Present("CryptoProCadesPlugin");
    package.SetParameters(
        {{"trustedSites", "https://b.example  https://a.example https://a.example"}});
    TestSupport::LogCapture log;
    EXPECT_EQ(package.Configuring(), CoreStatus::Ok);
    // Each site is 17 characters and a terminator, so three take 54 bytes, and the list's own
    // terminator makes 55. Without the length the expected string would end at the first zero.
    EXPECT_EQ(StoredSitesBytes(),
              std::string("https://a.example\0https://b.example\0https://c.example\0\0", 55));
    EXPECT_THAT(log.Lines(), ElementsAre(Stage + "start", Found,
                                         Sites + "setted to \"https://a.example https://b.example "
                                                 "https://c.example\"",
                                         Stage + "successful"));
}

// Only a list that does not exist yet counts as empty; one that cannot be read is left as
// it is, since writing the configured sites over it would lose the user's own.
TEST_F(ConfiguringTest, AStoredListIsKeptWhateverItHolds) {
    std::string many;
    std::vector<std::string> manySites;
    for (int i = 0; i < 1000; ++i) {
        manySites.push_back("https://site-" + std::to_string(1000 + i) + ".example");
        many += manySites.back() + '\0';
    }
    ASSERT_GT(many.size(), 16383u);  // the size of the key owner's fixed buffer
    std::string manyJoined;
    for (const std::string& site : manySites) manyJoined += " " + site;
    const std::string unsupported =
        "ERROR CryptoProPlugAddTrustedSites: \"HKEY_CURRENT_USER\\SOFTWARE\\Crypto "
        "Pro\\CAdESpluginTrustedSites\": GetMultiString: " +
        Core::AnsiToUtf8(WinApi::SystemError(ERROR_UNSUPPORTED_TYPE).message());
    const struct {
        const char* name;
        bool stored;
        DWORD type;
        std::string bytes;
        CoreStatus status;
        std::string after;  // the value's bytes afterwards, as stored when they stay
        std::string line;
    } cases[] = {
        {"not found", false, REG_NONE, "", CoreStatus::Ok, std::string("https://b.example\0\0", 19),
         Sites + "setted to \"https://b.example\""},
        {"a text", true, REG_SZ, std::string("https://mine.example\0", 21),
         CoreStatus::ConfigureFailed, std::string("https://mine.example\0", 21), unsupported},
        {"a number", true, REG_DWORD, std::string("\1\0\0\0", 4), CoreStatus::ConfigureFailed,
         std::string("\1\0\0\0", 4), unsupported},
        {"longer than the old buffer", true, REG_MULTI_SZ, many + '\0', CoreStatus::Ok,
         "https://b.example" + std::string(1, '\0') + many + '\0',
         Sites + "setted to \"https://b.example" + manyJoined + "\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::RegistryStaging staging;
        Platform::Package package = Present(staging, "CryptoProCadesPlugin");
        package.SetParameters({{"trustedSites", "https://b.example"}});
        staging.DeleteKeyLater(HKEY_CURRENT_USER, CadesPlugin);
        if (c.stored) {
            Platform::RegistryKey key;
            ASSERT_FALSE(key.Create(HKEY_CURRENT_USER, CadesPlugin));
            ASSERT_FALSE(key.SetValue("TrustedSites", c.type, c.bytes));
        }
        TestSupport::LogCapture log;
        EXPECT_EQ(package.Configuring(), c.status);
        EXPECT_THAT(
            log.Lines(),
            ElementsAre(Stage + "start", Found, c.line,
                        Stage + (c.status == CoreStatus::Ok ? "successful" : "unsuccessful")));
        DWORD type = REG_NONE;
        EXPECT_EQ(StoredSites(type), c.after);
        EXPECT_EQ(type, c.stored && c.status != CoreStatus::Ok ? c.type
                                                               : static_cast<DWORD>(REG_MULTI_SZ));
    }
}

TEST_F(ConfiguringTest, NoSitesAnywhereWritesAnEmptyList) {
    staging_.DeleteKeyLater(HKEY_CURRENT_USER, CadesPlugin);
    Platform::Package package = Present("CryptoProCadesPlugin");
    TestSupport::LogCapture log;
    EXPECT_EQ(package.Configuring(), CoreStatus::Ok);
    // An empty list is its closing terminator alone, one zero byte; the value is written even
    // though nobody named a site.
    EXPECT_EQ(StoredSitesBytes(), std::string(1, '\0'));
    EXPECT_THAT(log.Lines(), ElementsAre(Stage + "start", Found, Sites + "setted to \"\"",
                                         Stage + "successful"));
}

TEST_F(ConfiguringTest, CertStoreParameterIsSetEachTime) {
    staging_.SetDword(HKEY_LOCAL_MACHINE, CspParameters, "CertStoreParamsSupported", 0);
    Platform::Package package = Present("CryptoProCSP");
    const std::string set =
        std::string("TRACE CryptoProEnableCertStoreParam: \"HKEY_LOCAL_MACHINE\\") + CspParameters +
        "CertStoreParamsSupported\": setted to 1";
    // The first round turns 0 into 1, the second finds 1 already there and must still log the
    // step. A capture for each round keeps its four lines apart.
    for (int round = 0; round < 2; ++round) {
        TestSupport::LogCapture log;
        EXPECT_EQ(package.Configuring(), CoreStatus::Ok);
        EXPECT_THAT(log.Lines(), ElementsAre(Stage + "start", Found, set, Stage + "successful"));
    }
    Platform::RegistryKey key;
    std::string bytes;
    DWORD type = REG_NONE;
    ASSERT_FALSE(key.Open(HKEY_LOCAL_MACHINE, CspParameters, KEY_READ));
    ASSERT_FALSE(key.GetValue("CertStoreParamsSupported", RRF_RT_REG_DWORD, bytes, type));
    // A DWORD of 1 lies in memory lowest byte first; the length keeps the three zeros in the
    // comparison.
    EXPECT_EQ(bytes, std::string("\1\0\0\0", 4));
}

TEST_F(ConfiguringTest, MissingParametersKeyFailsAndIsNotCreated) {
    staging_.DeleteKeyLater(HKEY_LOCAL_MACHINE, CspParameters);
    Platform::Package package = Present("CryptoProCSP");
    TestSupport::LogCapture log;
    EXPECT_EQ(package.Configuring(), CoreStatus::ConfigureFailed);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(lines[2],
                testing::StartsWith(
                    std::string("ERROR CryptoProEnableCertStoreParam: \"HKEY_LOCAL_MACHINE\\") +
                    CspParameters + "\": Open: "));
    EXPECT_EQ(lines[3], Stage + "unsuccessful");
    Platform::RegistryKey key;
    // Open returns an error, so true here means that the key is still missing.
    EXPECT_TRUE(key.Open(HKEY_LOCAL_MACHINE, CspParameters, KEY_READ));
}

TEST_F(ConfiguringTest, AbsentOrOtherPackagesAreLeftAlone) {
    // These kinds have no configuring step: the answer is Ok without even a start line, although
    // no uninstall entry was staged for them.
    for (const char* tag : {"TrustPlugin", "RutokenDrivers", "RutokenPlugin", "Other"}) {
        Platform::Package package;
        package.SetPackageTag(tag);
        TestSupport::LogCapture log;
        EXPECT_EQ(package.Configuring(), CoreStatus::Ok) << tag;
        EXPECT_THAT(log.Lines(), IsEmpty()) << tag;
    }
    // A plug-in that is not present is not configured and nothing is written.
    staging_.DeleteKeyLater(HKEY_CURRENT_USER, CadesPlugin);
    Platform::Package absent;
    absent.SetPackageTag("CryptoProCadesPlugin");
    // This kind does have a step, but no staged entry carries the name, so it fails before the
    // sites key is created.
    absent.SetDisplayName("Varnex Absent Plug-in");
    EXPECT_EQ(absent.Configuring(), CoreStatus::ConfigureFailed);
    Platform::RegistryKey key;
    EXPECT_TRUE(key.Open(HKEY_CURRENT_USER, CadesPlugin, KEY_READ));
}

TEST(ParameterList, SplitsAtSpacesWithoutEmptyPieces) {
    Platform::Package package;
    package.SetParameters({{"trustedSites", " a  b c "}, {"other", "x"}});
    EXPECT_THAT(Platform::Package::ParameterList(package, "trustedSites"),
                ElementsAre("a", "b", "c"));
    // Parameter names are compared with case, and an unknown name gives an empty list.
    EXPECT_THAT(Platform::Package::ParameterList(package, "TrustedSites"), IsEmpty());
}

}  // namespace
}  // namespace Varnex::PlatformTests
