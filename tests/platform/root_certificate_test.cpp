// The local machine's trusted roots, written through CryptoAPI.
#include "platform/root_certificate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "crypto/store_kind.h"
#include "platform/cert.h"
#include "platform/system_manager.h"
#include "tests/support/registry_staging.h"
#include "tests/support/test_server.h"

namespace Varnex::PlatformTests {
namespace {

// Reads the store back through SystemManager, not through the function under test. Issuer and
// serial number are compared together, since a serial number is unique only within its issuer. A
// store that does not open counts as not trusting the certificate.
bool MachineTrusts(const Crypto::Cert& wanted) {
    Platform::SystemManager manager;
    if (manager.OpenStore(Crypto::StoreKind::MachineRoot) != Core::ErrorCode::Success) return false;
    const Crypto::Certs roots = manager.EnumCerts();
    return std::any_of(roots.begin(), roots.end(), [&](const auto& cert) {
        return cert->serialNb == wanted.serialNb && cert->issuer == wanted.issuer;
    });
}

TEST(MachineRootCertificate, IsAddedAndAddedAgainInPlace) {
    const TestSupport::TestServer& server = TestSupport::TestServer::Get();
    // Where Windows keeps the entry; it goes again when the test ends, so that the
    // certificate tests that count its copies find only their own.
    TestSupport::RegistryStaging staging;
    // The store names each entry's key after the certificate's SHA-1 thumbprint. The removal is
    // registered before anything is added, so it also covers a run in which an expectation fails.
    staging.DeleteKeyLater(HKEY_LOCAL_MACHINE,
                           "SOFTWARE\\Microsoft\\SystemCertificates\\Root\\Certificates\\" +
                               server.FileBytes("certs/leaf.sha1"));
    const std::string der = server.FileBytes("certs/leaf.der");
    Platform::Cert cert;
    cert.FromEncoded({der.begin(), der.end()});

    // The second round meets the certificate already in the store and must succeed just the same.
    for (int time = 1; time <= 2; ++time) {
        const Platform::CallFailure failure = Platform::AddMachineRootCertificate(der);
        EXPECT_FALSE(failure) << time << ": " << failure.function << ": "
                              << failure.error.message();
    }
    EXPECT_TRUE(MachineTrusts(cert));
}

TEST(MachineRootCertificate, BytesThatAreNoCertificateNameTheFailingCall) {
    // The bytes are refused only when they are added. The error must be non-zero, but its exact
    // value is left open.
    const Platform::CallFailure failure = Platform::AddMachineRootCertificate("no certificate");
    EXPECT_EQ(failure.function, "CertAddEncodedCertificateToStore");
    EXPECT_NE(failure.error.value(), 0);
}

}  // namespace
}  // namespace Varnex::PlatformTests
