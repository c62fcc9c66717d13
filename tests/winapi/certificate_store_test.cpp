// Certificate stores as the platform code uses them: a system store of the current user,
// adding with each disposition, enumerating, closing while contexts are held. Each test
// works in a store of its own and deletes its key afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/wine_departure.h"
#include "tests/winapi/last_error.h"
#include "tests/winapi/test_certificates.h"
#include "winapi/windows_api.h"

namespace {

namespace TestCertificates = Varnex::TestSupport::TestCertificates;
using testing::UnorderedElementsAre;

// Exercises adding, enumerating, reopening and closing certificate stores through the API. The
// fixture opens a randomly named store before a test, and its Add and Serials helpers fill it and
// read it back by serial number. TearDown closes the handle in `store` before it deletes the
// registry key, so a test that closes the store itself must reassign or null that member. Contexts
// handed out to a test are freed separately from the store.
constexpr DWORD Encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

class CertificateStoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        name = "VarnexTest" + std::to_string(random());
        store = Open(0);
        // A failure here skips the test body but not TearDown, which is why TearDown checks the
        // handle.
        ASSERT_NE(store, nullptr) << std::hex << GetLastError();
    }

    void TearDown() override {
        if (store) {
            EXPECT_TRUE(CertCloseStore(store, 0));
        }
        const std::string key = "Software\\Microsoft\\SystemCertificates\\" + name;
        EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str()), ERROR_SUCCESS);
    }

    HCERTSTORE Open(DWORD flags) const {
        return CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, Encoding, 0,
                             CERT_SYSTEM_STORE_CURRENT_USER | flags, name.c_str());
    }

    // When `added` is given, the caller receives a reference of its own and must free it.
    static BOOL Add(HCERTSTORE target, const std::vector<BYTE>& bytes, DWORD disposition,
                    PCCERT_CONTEXT* added = nullptr) {
        return CertAddEncodedCertificateToStore(
            target, Encoding, bytes.data(), static_cast<DWORD>(bytes.size()), disposition, added);
    }

    // The serial numbers' lowest bytes, in enumeration order.
    static std::vector<int> Serials(HCERTSTORE target) {
        std::vector<int> serials;
        PCCERT_CONTEXT certificate = nullptr;
        // The call frees the context passed in, so the loop holds one at a time and none at the
        // end.
        while ((certificate = CertEnumCertificatesInStore(target, certificate))) {
            // Serial 0x01A0 is stored as A0 01, so this reads 0xA0.
            serials.push_back(certificate->pCertInfo->SerialNumber.pbData[0]);
        }
        // This error marks a null result as the normal end of the enumeration. It is checked right
        // after the loop, as another API call could overwrite it.
        EXPECT_LAST_ERROR(CRYPT_E_NOT_FOUND);
        return serials;
    }

    std::string name;
    HCERTSTORE store = nullptr;
};

TEST_F(CertificateStoreTest, AddsWithEachDisposition) {
    PCCERT_CONTEXT first = nullptr;
    ASSERT_TRUE(Add(store, TestCertificates::User, CERT_STORE_ADD_NEW, &first));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->hCertStore, store);

    EXPECT_FALSE(Add(store, TestCertificates::User, CERT_STORE_ADD_NEW));
    EXPECT_LAST_ERROR(CRYPT_E_EXISTS);

    PCCERT_CONTEXT existing = nullptr;
    EXPECT_TRUE(Add(store, TestCertificates::User, CERT_STORE_ADD_USE_EXISTING, &existing));
    // The same pointer comes back with one more reference, so it is freed separately below.
    EXPECT_EQ(existing, first);

    PCCERT_CONTEXT replaced = nullptr;
    EXPECT_TRUE(Add(store, TestCertificates::User, CERT_STORE_ADD_REPLACE_EXISTING, &replaced));
    // `first` is still held, so the replacement cannot reuse its address.
    EXPECT_NE(replaced, first);
    EXPECT_EQ(replaced->cbCertEncoded, TestCertificates::User.size());

    // A context of another store is copied in, as the platform code installs roots.
    const PCCERT_CONTEXT authority =
        CertCreateCertificateContext(Encoding, TestCertificates::Authority.data(),
                                     static_cast<DWORD>(TestCertificates::Authority.size()));
    ASSERT_NE(authority, nullptr);
    // Nothing in the store matches the authority yet, so the replacing disposition simply adds it.
    EXPECT_TRUE(CertAddCertificateContextToStore(store, authority, CERT_STORE_ADD_REPLACE_EXISTING,
                                                 nullptr));
    // The user certificate was added and then replaced, yet appears once (0xA0); 0x7F is the
    // authority.
    EXPECT_THAT(Serials(store), UnorderedElementsAre(0xA0, 0x7F));

    // Four references but three contexts: `first` and `existing` are one pointer, freed twice.
    for (PCCERT_CONTEXT held : {first, existing, replaced, authority}) {
        EXPECT_TRUE(CertFreeCertificateContext(held));
    }
}

TEST_F(CertificateStoreTest, ReopenedStoreHoldsWhatWasAdded) {
    ASSERT_TRUE(Add(store, TestCertificates::User, CERT_STORE_ADD_NEW));
    ASSERT_TRUE(Add(store, TestCertificates::Locality, CERT_STORE_ADD_NEW));
    EXPECT_TRUE(CertCloseStore(store, 0));
    // The flag refuses to create a store, so success already shows that the key was kept. The new
    // handle goes into the member for TearDown to close.
    store = Open(CERT_STORE_OPEN_EXISTING_FLAG);
    ASSERT_NE(store, nullptr) << std::hex << GetLastError();
    EXPECT_THAT(Serials(store), UnorderedElementsAre(0xA0, 0x05));
}

TEST_F(CertificateStoreTest, ContextsOutliveTheClosedStore) {
    ASSERT_TRUE(Add(store, TestCertificates::User, CERT_STORE_ADD_NEW));
    const PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(store, nullptr);
    ASSERT_NE(certificate, nullptr);
    const BOOL closed = CertCloseStore(store, CERT_CLOSE_STORE_CHECK_FLAG);
    // Saved at once, since later calls may change the last error.
    const DWORD error = GetLastError();
    // Cleared whatever the result, so that TearDown does not close the handle a second time.
    store = nullptr;
    WINE_DEPARTS(
        "CertCloseStore with CERT_CLOSE_STORE_CHECK_FLAG succeeds while contexts are held") {
        EXPECT_FALSE(closed);
        EXPECT_EQ(error, static_cast<DWORD>(CRYPT_E_PENDING_CLOSE));
    }
    char name[64];
    // The count is 18 characters plus the terminator.
    EXPECT_EQ(CertGetNameStringA(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, CERT_NAME_ISSUER_FLAG,
                                 nullptr, name, sizeof name),
              19u);
    EXPECT_STREQ(name, "Certification Unit");
    EXPECT_TRUE(CertFreeCertificateContext(certificate));
}

TEST_F(CertificateStoreTest, AReadOnlyStoreRefusesChanges) {
    const HCERTSTORE readOnly = Open(CERT_STORE_READONLY_FLAG);
    ASSERT_NE(readOnly, nullptr);
    const BOOL added = Add(readOnly, TestCertificates::User, CERT_STORE_ADD_NEW);
    const DWORD error = GetLastError();
    WINE_DEPARTS("a store opened with CERT_STORE_READONLY_FLAG takes changes") {
        EXPECT_FALSE(added);
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    }
    EXPECT_TRUE(CertCloseStore(readOnly, 0));
}

TEST(CertificateStoreOpenTest, OpeningOnlyAnExistingStoreFailsForAMissingOne) {
    EXPECT_EQ(CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_A, Encoding, 0,
                            CERT_SYSTEM_STORE_CURRENT_USER | CERT_STORE_OPEN_EXISTING_FLAG,
                            "VarnexTestNeverCreated"),
              nullptr);
    EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
}

TEST(CertificateStoreOpenTest, AMemoryStoreStartsEmpty) {
    // A memory store has no registry key, so closing it is the whole cleanup.
    const HCERTSTORE memory = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(CertEnumCertificatesInStore(memory, nullptr), nullptr);
    EXPECT_LAST_ERROR(CRYPT_E_NOT_FOUND);
    EXPECT_TRUE(CertCloseStore(memory, 0));
}

// A context made from bare bytes belongs to no store and carries no property that names a key
// container. The error therefore differs from NTE_BAD_KEYSET, which is given when the property is
// there but its container is gone.
TEST(CertificatePrivateKeyTest, ACertificateWithoutAKeyPropertyHasNoKey) {
    const PCCERT_CONTEXT certificate = CertCreateCertificateContext(
        Encoding, TestCertificates::User.data(), static_cast<DWORD>(TestCertificates::User.size()));
    ASSERT_NE(certificate, nullptr);
    HCRYPTPROV_OR_NCRYPT_KEY_HANDLE key = 0;
    DWORD keySpec = 0;
    BOOL callerFrees = FALSE;
    EXPECT_FALSE(CryptAcquireCertificatePrivateKey(certificate, CRYPT_ACQUIRE_SILENT_FLAG, nullptr,
                                                   &key, &keySpec, &callerFrees));
    EXPECT_LAST_ERROR(CRYPT_E_NO_KEY_PROPERTY);
    CertFreeCertificateContext(certificate);
}

}  // namespace
