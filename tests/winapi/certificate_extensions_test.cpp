// Certificate extensions as CryptoAPI hands them out: finding one by its object identifier,
// and decoding the basic constraints, which say whether a certificate is an authority's.
#include <gtest/gtest.h>

#include <vector>

#include "tests/winapi/last_error.h"
#include "winapi/windows_api.h"

namespace {

constexpr DWORD Encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

BOOL Decode(const std::vector<BYTE>& bytes, CERT_BASIC_CONSTRAINTS2_INFO* info, DWORD* size,
            LPCSTR type = X509_BASIC_CONSTRAINTS2) {
    return CryptDecodeObject(Encoding, type, bytes.data(), static_cast<DWORD>(bytes.size()), 0,
                             info, size);
}

TEST(BasicConstraints, DecodeTheAuthorityFlagAndThePathLength) {
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
        BOOL authority;
        BOOL limited;
        DWORD pathLength;
    } cases[] = {
        {"an authority", {0x30, 0x03, 0x01, 0x01, 0xFF}, TRUE, FALSE, 0},
        {"an authority, no path below it",
         {0x30, 0x06, 0x01, 0x01, 0xFF, 0x02, 0x01, 0x00},
         TRUE,
         TRUE,
         0},
        {"a path length of two bytes",
         {0x30, 0x07, 0x01, 0x01, 0xFF, 0x02, 0x02, 0x01, 0x00},
         TRUE,
         TRUE,
         256},
        {"nothing said: no authority", {0x30, 0x00}, FALSE, FALSE, 0},
        {"cA FALSE said", {0x30, 0x03, 0x01, 0x01, 0x00}, FALSE, FALSE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CERT_BASIC_CONSTRAINTS2_INFO info{7, 7, 7};
        DWORD size = sizeof info;
        ASSERT_TRUE(Decode(c.bytes, &info, &size)) << std::hex << GetLastError();
        EXPECT_EQ(size, sizeof info);
        EXPECT_EQ(info.fCA, c.authority);
        EXPECT_EQ(info.fPathLenConstraint, c.limited);
        if (c.limited) {
            EXPECT_EQ(info.dwPathLenConstraint, c.pathLength);
        }
    }
}

TEST(BasicConstraints, SizeRules) {
    const std::vector<BYTE> authority = {0x30, 0x03, 0x01, 0x01, 0xFF};
    DWORD size = 0;
    ASSERT_TRUE(Decode(authority, nullptr, &size));
    EXPECT_EQ(size, sizeof(CERT_BASIC_CONSTRAINTS2_INFO));

    CERT_BASIC_CONSTRAINTS2_INFO info{};
    size = sizeof info - 1;
    SetLastError(0);
    EXPECT_FALSE(Decode(authority, &info, &size));
    EXPECT_LAST_ERROR(ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof info);
}

TEST(BasicConstraints, TheObjectIdentifierNamesTheSameStructure) {
    CERT_BASIC_CONSTRAINTS2_INFO info{};
    DWORD size = sizeof info;
    ASSERT_TRUE(Decode({0x30, 0x03, 0x01, 0x01, 0xFF}, &info, &size, szOID_BASIC_CONSTRAINTS2));
    EXPECT_TRUE(info.fCA);
}

TEST(BasicConstraints, WhatIsNoSuchStructureIsRefused) {
    const struct {
        const char* name;
        std::vector<BYTE> bytes;
        HRESULT error;
    } cases[] = {
        {"another tag", {0x04, 0x03, 0x01, 0x01, 0xFF}, CRYPT_E_ASN1_BADTAG},
        {"cut short", {0x30, 0x03, 0x01, 0x01}, CRYPT_E_ASN1_CORRUPT},
        {"no bytes", {}, CRYPT_E_ASN1_EOD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CERT_BASIC_CONSTRAINTS2_INFO info{};
        DWORD size = sizeof info;
        SetLastError(0);
        EXPECT_FALSE(Decode(c.bytes, &info, &size));
        EXPECT_LAST_ERROR(c.error);
    }
}

TEST(BasicConstraints, AStructureWithoutADecoderIsNotFound) {
    CERT_BASIC_CONSTRAINTS2_INFO info{};
    DWORD size = sizeof info;
    SetLastError(0);
    EXPECT_FALSE(Decode({0x30, 0x00}, &info, &size, "1.2.3.4.5"));
    EXPECT_LAST_ERROR(ERROR_FILE_NOT_FOUND);
}

TEST(FindExtension, GivesTheFirstWithTheIdentifier) {
    char constraints[] = szOID_BASIC_CONSTRAINTS2;
    char keyUsage[] = "2.5.29.15";
    CERT_EXTENSION extensions[] = {
        {keyUsage, TRUE, {}}, {constraints, TRUE, {}}, {constraints, FALSE, {}}};
    EXPECT_EQ(CertFindExtension(szOID_BASIC_CONSTRAINTS2, 3, extensions), &extensions[1]);
    EXPECT_EQ(CertFindExtension(szOID_BASIC_CONSTRAINTS2, 1, extensions), nullptr);
    EXPECT_EQ(CertFindExtension("2.5.29.17", 3, extensions), nullptr);
}

}  // namespace
