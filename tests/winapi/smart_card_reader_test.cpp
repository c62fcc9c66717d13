// Native only: readers registered on the simulated machine, as its smart-card service
// lists them (Windows and Wine take their readers from the hardware, not from this key).
#include <gtest/gtest.h>

#include <string>

#include "winapi/windows_api.h"

namespace {

constexpr char ReadersKey[] = "SOFTWARE\\Microsoft\\Cryptography\\Calais\\Readers";
constexpr char Token[] = "Aktiv Rutoken ECP 0";
// "Считыватель 1" in Windows-1251.
constexpr char Cyrillic[] = "\xD1\xF7\xE8\xF2\xFB\xE2\xE0\xF2\xE5\xEB\xFC 1";

class SmartCardReaderTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* reader : {Cyrillic, Token}) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE,
                                    (std::string(ReadersKey) + "\\" + reader).c_str(), &key),
                      ERROR_SUCCESS);
            RegCloseKey(key);
        }
        ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, &context),
                  SCARD_S_SUCCESS);
    }

    void TearDown() override {
        EXPECT_EQ(SCardReleaseContext(context), SCARD_S_SUCCESS);
        EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, ReadersKey), ERROR_SUCCESS);
    }

    // Both names in the registry's order, each ended by a zero, and one zero more.
    const std::string expected = std::string(Token) + '\0' + Cyrillic + '\0' + '\0';
    SCARDCONTEXT context = 0;
};

TEST_F(SmartCardReaderTest, TheServiceAllocatesTheList) {
    LPSTR list = nullptr;
    DWORD size = SCARD_AUTOALLOCATE;
    ASSERT_EQ(SCardListReadersA(context, nullptr, reinterpret_cast<LPSTR>(&list), &size),
              SCARD_S_SUCCESS);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::string(list, size), expected);
    EXPECT_EQ(SCardFreeMemory(context, list), SCARD_S_SUCCESS);
    EXPECT_EQ(SCardFreeMemory(context, list), SCARD_E_INVALID_PARAMETER);
}

TEST_F(SmartCardReaderTest, ACallersBufferFollowsTheSizeRules) {
    DWORD size = 0;
    ASSERT_EQ(SCardListReadersA(context, nullptr, nullptr, &size), SCARD_S_SUCCESS);
    EXPECT_EQ(size, expected.size());

    char buffer[64];
    size = static_cast<DWORD>(expected.size() - 1);
    EXPECT_EQ(SCardListReadersA(context, nullptr, buffer, &size), SCARD_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, expected.size());

    size = sizeof buffer;
    ASSERT_EQ(SCardListReadersA(context, nullptr, buffer, &size), SCARD_S_SUCCESS);
    EXPECT_EQ(std::string(buffer, size), expected);
}

}  // namespace
