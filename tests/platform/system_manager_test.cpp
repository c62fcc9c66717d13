// Certificates described from their DER bytes, certificate stores opened, filled and listed,
// the providers and smart-card readers the machine lists.
#include "platform/system_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/cert.h"
#include "tests/support/registry_staging.h"
#include "tests/support/test_server.h"
#include "tests/support/wine_departure.h"

namespace Varnex::PlatformTests {
namespace {

using Core::ErrorCode;
using Crypto::StoreKind;
using Platform::SystemManager;
using testing::StartsWith;
using TestSupport::TestServer;

// Runs the platform's certificate and store code against real inputs: DER files served by the test
// server and registry keys staged for one test. The certificate tests attach bytes to a
// Platform::Cert and read back its text fields. The store tests pass such a certificate to
// SystemManager and list it again, and the provider and reader tests write registry keys and
// expect them in the lists. A store has to be opened before certificates can be added, and what a
// test changes in the registry is tied to a staging object that lives no longer than the test.
constexpr const char* ProviderList = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider";
// A reader is known by the name of its subkey here; the test adds bare keys without values.
constexpr const char* ReaderList = "SOFTWARE\\Microsoft\\Cryptography\\Calais\\Readers";

// Copies from begin to end rather than as a C string, because DER contains zero bytes that would
// cut the data short.
std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The test certificate (tests/support/test_certificates.py) as the platform describes it.
std::unique_ptr<Platform::Cert> TestCert(const TestServer& server) {
    auto cert = std::make_unique<Platform::Cert>();
    // Throws std::system_error when the bytes are no certificate, so a returned object has its
    // context attached.
    cert->FromEncoded(Bytes(server.FileBytes("certs/leaf.der")));
    return cert;
}

TEST(Cert, DescribesTheCertificate) {
    const TestServer& server = TestServer::Get();
    ASSERT_TRUE(server.Running());
    const auto cert = TestCert(server);
    ASSERT_NE(cert->Context(), nullptr);
    EXPECT_EQ(cert->name, "Тестовый банк/Root");
    EXPECT_EQ(cert->issuer, "Varnex test CA");
    // Lower-case hexadecimal, most significant byte first. CryptoAPI holds the number
    // little-endian, so the bytes 01 A0 have to be turned round to read a001.
    EXPECT_EQ(cert->serialNb, "a001");
    // Dates have no leading zeros: 1.3.2024, not 01.03.2024.
    EXPECT_EQ(cert->dateValidFrom, "1.3.2024");
    EXPECT_EQ(cert->dateValidTo, "1.3.2034");
    // The DER file carries the public part only, and nothing has linked a key container to it.
    EXPECT_FALSE(cert->hasPrivateKey);

    // Gives up the system's context but not the text copied from it: the fields stay readable
    // afterwards.
    cert->Release();
    EXPECT_EQ(cert->Context(), nullptr);
    EXPECT_EQ(cert->serialNb, "a001");
}

// From the basic constraints; a certificate attached next says it again.
TEST(Cert, SaysWhetherItBelongsToACertificationAuthority) {
    const TestServer& server = TestServer::Get();
    ASSERT_TRUE(server.Running());
    // One object takes all three files, so a flag left from the file before would show: root.der
    // sets it, leaf.der has to clear it, and root.der has to set it again.
    Platform::Cert cert;
    for (const auto& [file, authority] :
         {std::pair("certs/root.der", true), std::pair("certs/leaf.der", false),
          std::pair("certs/root.der", true)}) {
        SCOPED_TRACE(file);
        cert.FromEncoded(Bytes(server.FileBytes(file)));
        EXPECT_EQ(cert.certificationAuthority, authority);
    }
}

TEST(Cert, RefusesWhatIsNoDerCertificate) {
    const TestServer& server = TestServer::Get();
    ASSERT_TRUE(server.Running());
    for (const char* file :
         {"leaf.pem", "page.html", "empty.der", "truncated.der", "garbage.der"}) {
        SCOPED_TRACE(file);
        // A new object for each file, so that the null context checked below comes from this
        // failed attach and not from an earlier one.
        Platform::Cert cert;
        try {
            cert.FromEncoded(Bytes(server.FileBytes(std::string("certs/") + file)));
            // Reached only if nothing was thrown. It records the failure without leaving the test,
            // so the remaining files are still tried.
            ADD_FAILURE() << "no error";
        } catch (const std::system_error& error) {
            // The message begins with the name of the system function that failed, and the code is
            // the system's own; zero would read as success.
            EXPECT_THAT(error.what(), StartsWith("CertCreateCertificateContext"));
            EXPECT_EQ(error.code().category(), WinApi::SystemCategory());
            EXPECT_NE(error.code().value(), 0);
        }
        EXPECT_EQ(cert.Context(), nullptr);
        EXPECT_EQ(cert.name, "");
    }
}

// Works on the real personal store of the current user, which outlives the process, hence the
// removal arranged before a test body runs.
class StoreTest : public testing::Test {
protected:
    // The test certificate's entry in the current user's personal store goes when the
    // test ends.
    void SetUp() override {
        ASSERT_TRUE(server_.Running());
        // Registered before anything is added, so the entry also goes when an assertion ends the
        // test early. The store names its keys by SHA-1 thumbprint, which leaf.sha1 supplies.
        staging_.DeleteKeyLater(HKEY_CURRENT_USER,
                                "Software\\Microsoft\\SystemCertificates\\My\\Certificates\\" +
                                    server_.FileBytes("certs/leaf.sha1"));
    }

    // How many certificates of the open store carry the test certificate's serial number.
    static long CopiesOfTestCert(SystemManager& system) {
        // Counts by serial number and not by the size of the list, since the user's store may hold
        // other certificates.
        const Crypto::Certs certs = system.EnumCerts();
        return std::count_if(certs.begin(), certs.end(),
                             [](const auto& cert) { return cert->serialNb == "a001"; });
    }

    const TestServer& server_ = TestServer::Get();
    TestSupport::RegistryStaging staging_;
};

TEST_F(StoreTest, AddedCertificateIsListedOnceHoweverOftenAdded) {
    const auto cert = TestCert(server_);
    SystemManager system;
    ASSERT_EQ(system.OpenStore(StoreKind::UserPersonal), ErrorCode::Success);
    system.AddCert(*cert);
    // The same certificate again must neither throw nor make a second entry.
    system.AddCert(*cert);
    EXPECT_EQ(CopiesOfTestCert(system), 1);
    system.Close();

    // Another object sees it: the store lives in the registry.
    SystemManager other;
    ASSERT_EQ(other.OpenStore(StoreKind::UserPersonal), ErrorCode::Success);
    const Crypto::Certs certs = other.EnumCerts();
    const auto listed = std::find_if(certs.begin(), certs.end(),
                                     [](const auto& c) { return c->serialNb == "a001"; });
    ASSERT_NE(listed, certs.end());
    EXPECT_EQ((*listed)->name, "Тестовый банк/Root");
    EXPECT_EQ((*listed)->dateValidFrom, "1.3.2024");
}

#ifndef _WIN32
// Only the simulated machine can be given a key container from outside.
TEST_F(StoreTest, KeyAtHandIsFoundWithoutAsking) {
    const std::string certs = std::string(std::getenv("VARNEX_TEST_SERVER")) + "/files/certs/";
    // The single quotes keep a path with spaces one shell argument. Only standard output is
    // discarded, so the tool's error messages still reach the test's output.
    const std::string add = std::string(VARNEX_CERT_TOOL) + " add HKCU My '" + certs +
                            "leaf.der' --key '" + certs + "leaf.key' >/dev/null";
    ASSERT_EQ(std::system(add.c_str()), 0) << add;
    SystemManager system;
    ASSERT_EQ(system.OpenStore(StoreKind::UserPersonal), ErrorCode::Success);
    const Crypto::Certs listed = system.EnumCerts();
    // Stricter than CopiesOfTestCert: the simulated user's store must hold this one certificate
    // and no other.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->serialNb, "a001");
    EXPECT_TRUE(listed[0]->hasPrivateKey);
}
#endif

TEST_F(StoreTest, UnknownKindOpensNothing) {
    const auto cert = TestCert(server_);
    SystemManager system;
    // A store is opened first, so that the refusal below has something to close.
    ASSERT_EQ(system.OpenStore(StoreKind::UserPersonal), ErrorCode::Success);
    EXPECT_EQ(system.OpenStore(static_cast<StoreKind>(4)), ErrorCode::UnknownStoreType);
    // An empty list could also come from an empty personal store; the exception from AddCert is
    // what shows that no store stayed open.
    EXPECT_TRUE(system.EnumCerts().empty());
    EXPECT_THROW(system.AddCert(*cert), std::system_error);

    // The refusal does not spoil the object: it can open known kinds afterwards.
    EXPECT_EQ(system.OpenStore(StoreKind::UserRoot), ErrorCode::Success);
    EXPECT_EQ(system.OpenStore(StoreKind::MachineRoot), ErrorCode::Success);
}

TEST(Providers, ListedFromTheRegistryWithTheirTypes) {
    TestSupport::RegistryStaging staging;
    // A provider is a subkey named after it, with its type in the DWORD value "Type".
    staging.SetDword(HKEY_LOCAL_MACHINE,
                     std::string(ProviderList) + "\\" + SystemManager::GostProviderName, "Type",
                     80);
    staging.SetDword(HKEY_LOCAL_MACHINE, std::string(ProviderList) + "\\Varnex Test Provider",
                     "Type", 75);
    SystemManager system;
    const SystemManager::ProviderList providers = system.EnumProviders();
    // Looks for the two staged pairs only, because the machine may list providers of its own.
    EXPECT_THAT(providers, testing::Contains(testing::Pair(SystemManager::GostProviderName, 80u)));
    EXPECT_THAT(providers, testing::Contains(testing::Pair("Varnex Test Provider", 75u)));
}

TEST(Providers, NoContainerStoreWithoutTheGostProvider) {
    TestSupport::RegistryStaging staging;
    SystemManager system;
    // A precondition: with the provider registered, the next call would get past the check that is
    // tested here.
    ASSERT_EQ(system.EnumProviders().count(SystemManager::GostProviderName), 0u);
    // A missing provider is reported as a code; a failing system call throws instead, as the next
    // test shows.
    EXPECT_EQ(system.OpenContainerStore("Varnex"), ErrorCode::NoCryptoProvider);
    EXPECT_TRUE(system.EnumCerts().empty());
}

TEST(Providers, FailuresCarryTheFunctionsName) {
    TestSupport::RegistryStaging staging;
    // The registered name takes OpenContainerStore past its NoCryptoProvider answer, on to the
    // system call that fails.
    staging.SetDword(HKEY_LOCAL_MACHINE,
                     std::string(ProviderList) + "\\" + SystemManager::GostProviderName, "Type",
                     80);
    SystemManager system;
    // No provider of type 75 is the default; the registered one is only a name here.
    const struct {
        const char* function;
        std::function<void()> call;
    } cases[] = {
        {"CryptAcquireContext", [&] { system.GostProviderParameter(); }},
        {"CryptAcquireContextA", [&] { system.OpenContainerStore("Varnex"); }},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.function << ": no error";
        } catch (const std::system_error& error) {
            // The colon makes the name exact: without it "CryptAcquireContext" would also match a
            // message from CryptAcquireContextA.
            EXPECT_THAT(error.what(), StartsWith(std::string(c.function) + ":"));
        }
    }
}

TEST(SmartCardReaders, AllButRutokenReaders) {
    WINE_DEPARTS("without a PC/SC service no smart-card context can be established") {
        TestSupport::RegistryStaging staging;
        SystemManager system;
        // The starting point: no reader is listed before the two keys are added, so what is listed
        // later comes from them.
        EXPECT_TRUE(system.SmartCardReaders().empty());

        staging.AddKey(HKEY_LOCAL_MACHINE, std::string(ReaderList) + "\\Aktiv Co. ruToken 0");
        staging.AddKey(HKEY_LOCAL_MACHINE, std::string(ReaderList) + "\\ACS ACR38U 0");
        // The same object sees keys added since its last call, so the list is read anew. Both
        // readers are registered, and only the ruToken one is left out.
        EXPECT_THAT(system.SmartCardReaders(), testing::ElementsAre("ACS ACR38U 0"));
    }
}

}  // namespace
}  // namespace Varnex::PlatformTests
