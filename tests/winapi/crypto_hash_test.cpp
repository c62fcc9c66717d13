// CryptoAPI SHA-256 hashing and its size rules.
#include <gtest/gtest.h>

#include <string>

#include "tests/winapi/last_error.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApiTests {
namespace {

// Hashes short strings with SHA-256 through CryptoAPI and compares digest, sizes and error codes
// with known values. The fixture acquires a provider without a key container and creates a hash on
// it; Add feeds the hash, CryptGetHashParam reads it, and Hex turns the digest into lower-case
// text for comparison.
std::string Hex(const BYTE* bytes, DWORD size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (DWORD i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

class Sha256 : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT));
        ASSERT_TRUE(CryptCreateHash(provider_, CALG_SHA_256, 0, 0, &hash_));
    }
    void TearDown() override {
        // The hash is destroyed before its provider is released, and a handle that SetUp never got
        // is skipped.
        if (hash_) {
            EXPECT_TRUE(CryptDestroyHash(hash_));
        }
        if (provider_) {
            EXPECT_TRUE(CryptReleaseContext(provider_, 0));
        }
    }

    // A failed assertion leaves Add but not the calling test.
    void Add(const std::string& data) {
        ASSERT_TRUE(CryptHashData(hash_, reinterpret_cast<const BYTE*>(data.data()),
                                  static_cast<DWORD>(data.size()), 0));
    }

    HCRYPTPROV provider_ = 0;
    HCRYPTHASH hash_ = 0;
};

TEST_F(Sha256, ValueOfDataAddedInPieces) {
    Add("a");
    // An empty piece is accepted and does not change the digest, which is that of "abc".
    Add("");
    Add("bc");
    BYTE value[32];
    DWORD size = sizeof value;
    ASSERT_TRUE(CryptGetHashParam(hash_, HP_HASHVAL, value, &size, 0));
    EXPECT_EQ(Hex(value, size), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // The value has been taken: the hash is finished.
    const BYTE more = 'd';
    EXPECT_FALSE(CryptHashData(hash_, &more, 1, 0));
    EXPECT_LAST_ERROR(NTE_BAD_HASH_STATE);
}

TEST_F(Sha256, SizeRules) {
    Add("abc");
    DWORD size = 0;
    ASSERT_TRUE(CryptGetHashParam(hash_, HP_HASHVAL, nullptr, &size, 0));
    EXPECT_EQ(size, 32u);
    BYTE small[16];
    // `size` goes in as the buffer's capacity and comes out as the size needed, here 16 and then
    // 32, so it must be set again before the next call.
    size = sizeof small;
    EXPECT_FALSE(CryptGetHashParam(hash_, HP_HASHVAL, small, &size, 0));
    EXPECT_LAST_ERROR(ERROR_MORE_DATA);
    EXPECT_EQ(size, 32u);
    DWORD hashSize = 0;
    size = sizeof hashSize;
    ASSERT_TRUE(
        CryptGetHashParam(hash_, HP_HASHSIZE, reinterpret_cast<BYTE*>(&hashSize), &size, 0));
    EXPECT_EQ(hashSize, 32u);
}

}  // namespace
}  // namespace Varnex::WinApiTests
