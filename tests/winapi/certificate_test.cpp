// Certificates as CryptoAPI decodes them: the fields of CERT_INFO, display names, dates,
// reference counts, and what is refused. The certificates are tests/winapi/test_certificates.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/wine_departure.h"
#include "tests/winapi/last_error.h"
#include "tests/winapi/test_certificates.h"
#include "winapi/windows_api.h"

namespace {

namespace TestCertificates = Varnex::TestSupport::TestCertificates;

// Decodes fixed test certificates and compares the resulting fields, names and dates with literal
// values. Create turns bytes into a context, and the Bytes overloads turn text and CryptoAPI blobs
// into vectors, so that contents are compared rather than pointers. The fixture holds one
// reference to the user certificate, and pCertInfo stays valid for as long as it is held. The
// parsing tests do without the fixture and pass damaged or extended input to Create.
constexpr DWORD Encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

PCCERT_CONTEXT Create(const std::vector<BYTE>& bytes) {
    return CertCreateCertificateContext(Encoding, bytes.data(), static_cast<DWORD>(bytes.size()));
}

std::vector<BYTE> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Names, algorithm parameters and serial numbers share this blob structure, so one overload serves
// them, as well as a braced size and pointer.
std::vector<BYTE> Bytes(const CRYPT_INTEGER_BLOB& blob) {
    return {blob.pbData, blob.pbData + blob.cbData};
}

std::string DisplayName(PCCERT_CONTEXT certificate, DWORD flags) {
    char name[4096];
    const DWORD count =
        CertGetNameStringA(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, flags, nullptr, name, 4096);
    // The count includes the terminator: 1 means an empty name and gives an empty string, while 0
    // means no result at all.
    return count > 0 ? std::string(name, count - 1) : "<nothing>";
}

class CertificateTest : public testing::Test {
protected:
    void SetUp() override {
        user = Create(TestCertificates::User);
        ASSERT_NE(user, nullptr) << std::hex << GetLastError();
    }
    // Also holds when SetUp failed, because freeing a null context succeeds.
    void TearDown() override { EXPECT_TRUE(CertFreeCertificateContext(user)); }

    PCCERT_CONTEXT user = nullptr;
};

TEST_F(CertificateTest, InfoHoldsTheDecodedFields) {
    const CERT_INFO& info = *user->pCertInfo;
    EXPECT_EQ(Bytes({user->cbCertEncoded, user->pbCertEncoded}), TestCertificates::User);
    EXPECT_EQ(info.dwVersion, 0u);  // CERT_V1: the test certificates have no extensions
    // Serial 0x01A0, least significant byte first.
    EXPECT_EQ(Bytes(info.SerialNumber), (std::vector<BYTE>{0xA0, 0x01}));
    EXPECT_STREQ(info.SignatureAlgorithm.pszObjId, "1.2.840.10045.4.3.2");  // ecdsa-with-SHA256
    EXPECT_EQ(info.SignatureAlgorithm.Parameters.cbData, 0u);
    EXPECT_STREQ(info.SubjectPublicKeyInfo.Algorithm.pszObjId, "1.2.840.10045.2.1");
    // The named curve P-256 as its encoded OID.
    EXPECT_EQ(Bytes(info.SubjectPublicKeyInfo.Algorithm.Parameters),
              (std::vector<BYTE>{0x06, 0x08, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07}));
    // An uncompressed P-256 point: one format byte and two 32-byte coordinates, 1 + 32 + 32 = 65.
    EXPECT_EQ(info.SubjectPublicKeyInfo.PublicKey.cbData, 65u);
    EXPECT_EQ(info.SubjectPublicKeyInfo.PublicKey.cUnusedBits, 0u);

    // The issuer is the authority's subject, byte for byte.
    const PCCERT_CONTEXT authority = Create(TestCertificates::Authority);
    ASSERT_NE(authority, nullptr);
    EXPECT_EQ(Bytes(info.Issuer), Bytes(authority->pCertInfo->Subject));
    EXPECT_NE(Bytes(info.Subject), Bytes(info.Issuer));
    CertFreeCertificateContext(authority);
}

TEST_F(CertificateTest, ValidityIsUtcCalendarTime) {
    // SYSTEMTIME has the day of the week third, with Sunday as 0: 1 March 2024 is a Friday, so 5
    // stands before the day 1. A FILETIME counts 100 ns steps, low half first: 1001234567 steps
    // are 100.1234567 s, that is 1 min 40 s and 123 ms, with the rest cut off.
    const struct {
        const char* what;
        FILETIME time;
        SYSTEMTIME expected;
    } cases[] = {
        {"not before", user->pCertInfo->NotBefore, {2024, 3, 5, 1, 12, 34, 56, 0}},
        {"not after", user->pCertInfo->NotAfter, {2034, 3, 3, 1, 12, 34, 56, 0}},
        {"the epoch", {0, 0}, {1601, 1, 1, 1, 0, 0, 0, 0}},
        {"with milliseconds", {1000000000u + 1234567u, 0}, {1601, 1, 1, 1, 0, 1, 40, 123}},
    };
    for (const auto& c : cases) {
        SYSTEMTIME time{};
        ASSERT_TRUE(FileTimeToSystemTime(&c.time, &time)) << c.what;
        EXPECT_EQ(std::vector<WORD>({time.wYear, time.wMonth, time.wDayOfWeek, time.wDay,
                                     time.wHour, time.wMinute, time.wSecond, time.wMilliseconds}),
                  std::vector<WORD>({c.expected.wYear, c.expected.wMonth, c.expected.wDayOfWeek,
                                     c.expected.wDay, c.expected.wHour, c.expected.wMinute,
                                     c.expected.wSecond, c.expected.wMilliseconds}))
            << c.what;
    }
    // The high half makes the value 2^63, the first one with the top bit set, and it is refused.
    const FILETIME beyond = {0, 0x80000000u};
    SYSTEMTIME time{};
    EXPECT_FALSE(FileTimeToSystemTime(&beyond, &time));
}

TEST_F(CertificateTest, SimpleDisplayNameFollowsTheDocumentedOrderOfAttributes) {
    // Subject C, O, CN, E: the common name, backslash and all, in Windows-1251.
    EXPECT_EQ(DisplayName(user, 0), "\xC8\xE2\xE0\xED\xEE\xE2\\\xCF\xE5\xF2\xF0\xEE\xE2");
    // Issuer C, O, OU: the organizational unit comes before the organization.
    EXPECT_EQ(DisplayName(user, CERT_NAME_ISSUER_FLAG), "Certification Unit");

    // L, C: none of the preferred attributes, so the first one.
    const PCCERT_CONTEXT locality = Create(TestCertificates::Locality);
    ASSERT_NE(locality, nullptr);
    const std::string name = DisplayName(locality, 0);
    WINE_DEPARTS(
        "CertGetNameStringA gives an empty name when the name has no common name, "
        "organizational unit, organization or e-mail")
    EXPECT_EQ(name, "\xD2\xE2\xE5\xF0\xFC");  // "Тверь"
    CertFreeCertificateContext(locality);
}

TEST_F(CertificateTest, NameSizeRules) {
    // A null buffer of size 0 asks for the size needed. Windows-1251 takes one byte for a letter,
    // so 6 + 1 + 6 characters and the terminator make 14.
    const DWORD needed =
        CertGetNameStringA(user, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    EXPECT_EQ(needed, 14u);  // 13 characters and the terminator
    // Filled beforehand, so that an emptied buffer differs from an untouched one.
    char buffer[8] = "#######";
    // A buffer too small gets an empty name, as Wine gives it (Microsoft does not say).
    EXPECT_EQ(CertGetNameStringA(user, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, buffer, 4), 1u);
    EXPECT_STREQ(buffer, "");
}

TEST_F(CertificateTest, DuplicatesShareTheContextUntilTheLastIsFreed) {
    const PCCERT_CONTEXT duplicate = CertDuplicateCertificateContext(user);
    // Duplicating adds a reference to the same context and makes no copy, so two frees are due:
    // the next one and TearDown's.
    EXPECT_EQ(duplicate, user);
    EXPECT_TRUE(CertFreeCertificateContext(duplicate));
    // Still held once: the fields are still there.
    EXPECT_EQ(user->pCertInfo->SerialNumber.cbData, 2u);
    EXPECT_TRUE(CertFreeCertificateContext(nullptr));
}

TEST(CertificateParsingTest, WhatIsNotOneDerCertificateIsRefused) {
    const std::vector<BYTE>& user = TestCertificates::User;
    // Input that ends too early gives EOD, and the HTML page fails on its first byte, as '<' is
    // 0x3C and not the sequence tag 0x30. In the last case 30 03 announces three bytes and 02 01
    // 05 is the integer 5: well-formed DER, but not the shape of a certificate.
    const struct {
        const char* what;
        std::vector<BYTE> bytes;
        HRESULT error;
    } cases[] = {
        {"empty", {}, CRYPT_E_ASN1_EOD},
        {"PEM text", Bytes(TestCertificates::AuthorityPem), CRYPT_E_ASN1_BADTAG},
        {"an HTML page", Bytes("<!DOCTYPE html><html><body>Not Found</body></html>"),
         CRYPT_E_ASN1_BADTAG},
        {"truncated", std::vector<BYTE>(user.begin(), user.begin() + user.size() / 2),
         CRYPT_E_ASN1_EOD},
        {"a sequence of one integer", {0x30, 0x03, 0x02, 0x01, 0x05}, CRYPT_E_ASN1_CORRUPT},
    };
    for (const auto& c : cases) {
        // Cleared so that the code left by the previous case cannot satisfy the check.
        SetLastError(0);
        const PCCERT_CONTEXT certificate = Create(c.bytes);
        EXPECT_EQ(certificate, nullptr) << c.what;
        EXPECT_LAST_ERROR(c.error) << c.what;
        CertFreeCertificateContext(certificate);
    }
}

TEST(CertificateParsingTest, BytesAfterTheCertificateAreKept) {
    std::vector<BYTE> trailing = TestCertificates::User;
    trailing.insert(trailing.end(), {0x00, 0x42});
    const PCCERT_CONTEXT certificate = Create(trailing);
    ASSERT_NE(certificate, nullptr) << std::hex << GetLastError();
    // The encoded size counts the two extra bytes as well.
    EXPECT_EQ(Bytes({certificate->cbCertEncoded, certificate->pbCertEncoded}), trailing);
    CertFreeCertificateContext(certificate);
}

}  // namespace
