// Crypto providers: the list kept in the registry, acquiring contexts and their parameters.
// Under Wine its own providers are listed too, so the checks look at the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/wine_departure.h"
#include "tests/winapi/last_error.h"
#include "winapi/windows_api.h"

namespace {

using testing::ElementsAre;
using testing::Pair;

// Each fixture test starts with two providers that SetUp writes into the registry and ends with
// TearDown deleting their keys, so the enumeration and CryptAcquireContextA meet entries whose
// names and types are known. Tests reach these entries through Providers, which walks the
// enumeration to its end, or through IndexOf, which turns a name into the index
// CryptEnumProvidersA wants. The size checks follow one pattern: ask with no buffer, then with one
// byte too few, then with the exact size. The last test stands outside the fixture and queries the
// system's AES provider.
constexpr char ProvidersKey[] = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\";
constexpr char Latin[] = "Varnex Test A";
// "Varnex Test Криптопровайдер" in Windows-1251.
constexpr char Cyrillic[] =
    "Varnex Test \xCA\xF0\xE8\xEF\xF2\xEE\xEF\xF0\xEE\xE2\xE0\xE9\xE4\xE5\xF0";
// The two types must differ: asking for Latin with OtherType has to be a mismatch, not a match.
constexpr DWORD GostType = 75;
constexpr DWORD OtherType = 80;

class CryptoProviderTest : public testing::Test {
protected:
    // A failed ASSERT_EQ in Register leaves only Register, so the second call still runs;
    // GoogleTest then skips the test body but still calls TearDown.
    void SetUp() override {
        // Registered in the other order than they enumerate.
        Register(Cyrillic, OtherType);
        Register(Latin, GostType);
    }

    void TearDown() override {
        // The keys are machine-wide and would outlive the process. RegDeleteTreeA takes the values
        // along with the key.
        for (const char* name : {Latin, Cyrillic}) {
            EXPECT_EQ(
                RegDeleteTreeA(HKEY_LOCAL_MACHINE, (ProvidersKey + std::string(name)).c_str()),
                ERROR_SUCCESS);
        }
    }

    // As an installer registers one, with a DLL that is not there.
    static void Register(const char* name, DWORD type) {
        HKEY key = nullptr;
        // Opens the key if it already exists, so entries left by an aborted run are overwritten.
        // Fatal on failure, because the calls below need the key.
        ASSERT_EQ(
            RegCreateKeyA(HKEY_LOCAL_MACHINE, (ProvidersKey + std::string(name)).c_str(), &key),
            ERROR_SUCCESS);
        const char image[] = "varnex_missing_csp.dll";
        EXPECT_EQ(RegSetValueExA(key, "Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&type),
                                 sizeof type),
                  ERROR_SUCCESS);
        // A REG_SZ value is stored with its closing null, which sizeof counts: 22 characters make
        // 23 bytes.
        EXPECT_EQ(RegSetValueExA(key, "Image Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(image),
                                 sizeof image),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    // Every provider with its type and index, as the platform code reads them.
    static std::vector<std::pair<std::string, DWORD>> Providers(DWORD& count) {
        std::vector<std::pair<std::string, DWORD>> providers;
        // Only a failing call ends the loop, so count leaves as the number of providers and as the
        // first index that is refused.
        for (count = 0;; ++count) {
            char name[1024];
            // Set anew in each round, because the call replaces the buffer's size with the length
            // of the name it gave.
            DWORD size = sizeof name;
            DWORD type = 0;
            if (!CryptEnumProvidersA(count, nullptr, 0, &type, name, &size)) {
                // Any other error would mean the listing broke off early instead of reaching its
                // end.
                EXPECT_LAST_ERROR(ERROR_NO_MORE_ITEMS);
                return providers;
            }
            // The size reported includes the null: "Varnex Test A" has 13 characters and gives 14.
            EXPECT_EQ(size, std::string(name).size() + 1) << name;
            providers.emplace_back(name, type);
        }
    }

    static DWORD IndexOf(const char* wanted) {
        DWORD count = 0;
        const auto providers = Providers(count);
        for (DWORD index = 0; index < providers.size(); ++index) {
            // Each successful index adds one element, so a position in the vector is also the
            // index for CryptEnumProvidersA.
            if (providers[index].first == wanted) return index;
        }
        ADD_FAILURE() << wanted << " is not listed";
        // One past the last provider: the caller's enumeration calls then fail too instead of
        // testing some other provider.
        return count;
    }
};

TEST_F(CryptoProviderTest, ListsRegisteredProvidersInTheRegistrysOrder) {
    DWORD count = 0;
    std::vector<std::pair<std::string, DWORD>> ours;
    for (const auto& provider : Providers(count)) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. Other providers drop out while ours keep their relative order.
        if (provider.first.rfind("Varnex Test", 0) == 0) ours.push_back(provider);
    }
    // ElementsAre checks number and order. SetUp wrote the Cyrillic name first, so this fails if
    // the order of registration shows through.
    EXPECT_THAT(ours, ElementsAre(Pair(Latin, GostType), Pair(Cyrillic, OtherType)));
}

TEST_F(CryptoProviderTest, NameSizeRules) {
    const DWORD index = IndexOf(Latin);
    const DWORD needed = sizeof Latin;
    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer the call only reports the size, and that counts as success.
    EXPECT_TRUE(CryptEnumProvidersA(index, nullptr, 0, &type, nullptr, &size));
    EXPECT_EQ(size, needed);

    // Four bytes more than the name needs, so a refusal below can only come from the size passed
    // in, not from the array.
    char name[sizeof Latin + 4] = {};
    // 13 where 14 are needed: all the letters would fit but not the null. The call must fail and
    // still report 14.
    size = needed - 1;
    EXPECT_FALSE(CryptEnumProvidersA(index, nullptr, 0, &type, name, &size));
    EXPECT_LAST_ERROR(ERROR_MORE_DATA);
    EXPECT_EQ(size, needed);

    size = needed;
    EXPECT_TRUE(CryptEnumProvidersA(index, nullptr, 0, &type, name, &size));
    EXPECT_STREQ(name, Latin);
    EXPECT_EQ(type, GostType);
}

TEST_F(CryptoProviderTest, AcquiringWhatTheMachineCannotProvideFails) {
    const struct {
        const char* what;
        const char* container;
        const char* provider;
        DWORD type;
        // The NTE_ codes are HRESULTs, which are signed, while GetLastError gives a DWORD.
        HRESULT error;
    } cases[] = {
        {"type without a default provider", nullptr, nullptr, GostType, NTE_PROV_TYPE_NOT_DEF},
        {"provider not listed", "\\\\.\\HDIMAGE\\test", "Varnex Test Missing", GostType,
         NTE_KEYSET_NOT_DEF},
        {"listed provider of another type", "\\\\.\\HDIMAGE\\test", Latin, OtherType,
         NTE_PROV_TYPE_NO_MATCH},
    };
    // The first case names no provider, so the type alone has to lead to one. The other two give a
    // name, which fails first for not being listed and then for its type.
    for (const auto& c : cases) {
        HCRYPTPROV provider = 0;
        EXPECT_FALSE(CryptAcquireContextA(&provider, c.container, c.provider, c.type,
                                          CRYPT_DEFAULT_CONTAINER_OPTIONAL))
            << c.what;
        EXPECT_LAST_ERROR(c.error) << c.what;
    }
    HCRYPTPROV provider = 0;
    // Name and type both match the registered entry here, so the call gets as far as the DLL,
    // which does not exist.
    const BOOL acquired = CryptAcquireContextA(&provider, "\\\\.\\HDIMAGE\\test", Latin, GostType,
                                               CRYPT_DEFAULT_CONTAINER_OPTIONAL);
    // Kept at once, since the code between the call and the comparison could change the last
    // error.
    const DWORD error = GetLastError();
    EXPECT_FALSE(acquired);
    WINE_DEPARTS("a provider whose DLL is missing fails with NTE_PROVIDER_DLL_FAIL")
    EXPECT_EQ(error, static_cast<DWORD>(NTE_PROV_DLL_NOT_FOUND));
}

TEST(CryptoProviderAesTest, VerificationContextAnswersItsParameters) {
    HCRYPTPROV provider = 0;
    // No container and no provider are named: PROV_RSA_AES selects the default provider and
    // CRYPT_VERIFYCONTEXT does without stored keys. Fatal, because everything below uses the
    // handle.
    ASSERT_TRUE(
        CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT))
        << GetLastError();
    constexpr char expected[] = "Microsoft Enhanced RSA and AES Cryptographic Provider";
    DWORD size = 0;
    EXPECT_TRUE(CryptGetProvParam(provider, PP_NAME, nullptr, &size, 0));
    EXPECT_EQ(size, sizeof expected);
    char name[sizeof expected] = {};
    // 53 bytes hold the text without its null, so this must fail and put 54 back into size.
    size = sizeof expected - 1;
    EXPECT_FALSE(CryptGetProvParam(provider, PP_NAME, reinterpret_cast<BYTE*>(name), &size, 0));
    EXPECT_LAST_ERROR(ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof expected);
    size = sizeof name;
    EXPECT_TRUE(CryptGetProvParam(provider, PP_NAME, reinterpret_cast<BYTE*>(name), &size, 0));
    EXPECT_STREQ(name, expected);

    DWORD type = 0;
    // size still holds the name's 54 and has to describe the new buffer before the call.
    size = sizeof type;
    EXPECT_TRUE(CryptGetProvParam(provider, PP_PROVTYPE, reinterpret_cast<BYTE*>(&type), &size, 0));
    WINE_DEPARTS("PP_PROVTYPE of the AES provider is PROV_RSA_FULL")
    EXPECT_EQ(type, PROV_RSA_AES);

    for (const DWORD unknown : {DWORD{PP_USER_CERTSTORE}, DWORD{158}}) {
        BYTE buffer[8];
        size = sizeof buffer;
        // The buffer and its size are valid, which leaves the parameter number as the reason for
        // the refusal.
        EXPECT_FALSE(CryptGetProvParam(provider, unknown, buffer, &size, 0)) << unknown;
        EXPECT_LAST_ERROR(NTE_BAD_TYPE) << unknown;
    }
    EXPECT_TRUE(CryptReleaseContext(provider, 0));
    // The first release ended the handle, so the same value must now be refused.
    EXPECT_FALSE(CryptReleaseContext(provider, 0));
    const DWORD error = GetLastError();
    WINE_DEPARTS("CryptReleaseContext of a released context fails with ERROR_INVALID_PARAMETER")
    EXPECT_EQ(error, static_cast<DWORD>(NTE_BAD_UID));
}

}  // namespace
