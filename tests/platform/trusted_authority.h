// The tests' server authority as a trusted root of the machine for a whole test run, as
// the bank's authorities are on a customer's machine, taken away at the end. On Windows
// it is added to the local machine's "Root" store with CryptoAPI; natively it is written
// where that store keeps it, as a serialized certificate under its SHA-1 thumbprint, which
// is what the stand-in's WinHTTP reads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/test_server.h"
#include "winapi/windows_api.h"

namespace Varnex::PlatformTests {

class TrustedAuthority : public testing::Environment {
public:
    void SetUp() override {
        const TestSupport::TestServer& server = TestSupport::TestServer::Get();
        if (!server.Running()) return;
#ifdef _WIN32
        store_ =
            CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"ROOT");
        ASSERT_NE(store_, nullptr) << GetLastError();
        const std::string der = server.CaDer();
        EXPECT_TRUE(CertAddEncodedCertificateToStore(
            store_, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
            static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &added_))
            << GetLastError();
#else
        key_ = std::string(RootStore) + "\\" + server.CaThumbprint();
        HKEY entry = nullptr;
        ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, key_.c_str(), &entry), ERROR_SUCCESS);
        const std::string blob = Serialized(server.CaDer());
        EXPECT_EQ(
            RegSetValueExA(entry, "Blob", 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                           static_cast<DWORD>(blob.size())),
            ERROR_SUCCESS);
        RegCloseKey(entry);
#endif
    }

    void TearDown() override {
#ifdef _WIN32
        if (added_) CertDeleteCertificateFromStore(added_);  // frees the context too
        if (store_) CertCloseStore(store_, 0);
#else
        if (!key_.empty()) RegDeleteTreeA(HKEY_LOCAL_MACHINE, key_.c_str());
#endif
    }

private:
    static constexpr const char* RootStore =
        "SOFTWARE\\Microsoft\\SystemCertificates\\ROOT\\Certificates";

    // One element of a serialized store entry: the certificate itself (element 32), with
    // the encoding type 1 and its length before it, little-endian.
    static std::string Serialized(const std::string& der) {
        std::string blob;
        for (const std::uint32_t field : {32u, 1u, static_cast<std::uint32_t>(der.size())}) {
            for (int shift = 0; shift < 32; shift += 8) blob += static_cast<char>(field >> shift);
        }
        return blob + der;
    }

#ifdef _WIN32
    HCERTSTORE store_ = nullptr;
    PCCERT_CONTEXT added_ = nullptr;
#else
    std::string key_;
#endif
};

}  // namespace Varnex::PlatformTests
