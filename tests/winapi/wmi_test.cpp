// COM on a thread, the strings and variants of OLE Automation, and WMI's locator, queries
// and instances as the machine fingerprint reads them.
#include <gtest/gtest.h>

#include <thread>

#include "winapi/windows_api.h"

namespace Varnex::WinApiTests {
namespace {

TEST(Com, InitialisationIsCountedPerThreadInOneModel) {
    // A thread of its own, so that no other test's COM is in the way.
    std::thread([] {
        void* locator = &locator;
        EXPECT_EQ(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWbemLocator, &locator),
                  CO_E_NOTINITIALIZED);
        EXPECT_EQ(locator, nullptr);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
        EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
        CoUninitialize();
        CoUninitialize();
    }).join();
}

TEST(Bstr, KeepsItsLengthAndVariantClearFreesIt) {
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    VARIANT cell;
    VariantInit(&cell);
    EXPECT_EQ(cell.vt, VT_EMPTY);
    cell.bstrVal = SysAllocString(L"Серия 7");
    cell.vt = VT_BSTR;
    EXPECT_EQ(SysStringLen(cell.bstrVal), 7u);
    EXPECT_EQ(VariantClear(&cell), S_OK);  // a leak checker sees it freed
    EXPECT_EQ(cell.vt, VT_EMPTY);
}

class WmiTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWbemLocator, reinterpret_cast<void**>(&locator_)),
                  S_OK);
    }
    void TearDown() override {
        if (services_) services_->Release();
        if (locator_) locator_->Release();
        CoUninitialize();
    }

    HRESULT Connect(const wchar_t* resource) {
        BSTR name = SysAllocString(resource);
        const HRESULT result = locator_->ConnectServer(name, nullptr, nullptr, nullptr, 0, nullptr,
                                                       nullptr, &services_);
        SysFreeString(name);
        return result;
    }

    HRESULT Query(const wchar_t* language, const wchar_t* text, IEnumWbemClassObject** found) {
        BSTR languageText = SysAllocString(language);
        BSTR queryText = SysAllocString(text);
        const HRESULT result = services_->ExecQuery(
            languageText, queryText, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY, nullptr,
            found);
        SysFreeString(queryText);
        SysFreeString(languageText);
        return result;
    }

    IWbemLocator* locator_ = nullptr;
    IWbemServices* services_ = nullptr;
};

TEST_F(WmiTest, OnlyTheNamespaceThatExistsConnects) {
    EXPECT_EQ(Connect(L"ROOT\\varnex-no-such-namespace"), WBEM_E_INVALID_NAMESPACE);
    EXPECT_EQ(services_, nullptr);
    ASSERT_EQ(Connect(L"root\\cimv2"), WBEM_S_NO_ERROR);
    EXPECT_EQ(
        CoSetProxyBlanket(services_, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                          RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE),
        S_OK);
}

TEST_F(WmiTest, TheBiosIsOneInstanceWithItsSerialNumber) {
    ASSERT_EQ(Connect(L"ROOT\\CIMV2"), WBEM_S_NO_ERROR);
    IEnumWbemClassObject* found = nullptr;
    EXPECT_EQ(Query(L"SQL", L"SELECT SerialNumber FROM Win32_BIOS", &found),
              WBEM_E_INVALID_QUERY_TYPE);
    ASSERT_EQ(Query(L"WQL", L"SELECT SerialNumber FROM Win32_BIOS", &found), WBEM_S_NO_ERROR);

    IWbemClassObject* objects[2] = {};
    ULONG returned = 0;
    ASSERT_EQ(found->Next(static_cast<long>(WBEM_INFINITE), 1, objects, &returned),
              WBEM_S_NO_ERROR);
    ASSERT_EQ(returned, 1u);
    VARIANT cell;
    VariantInit(&cell);
    // Property names are compared without regard to case.
    ASSERT_EQ(objects[0]->Get(L"serialnumber", 0, &cell, nullptr, nullptr), WBEM_S_NO_ERROR);
    EXPECT_TRUE(cell.vt == VT_BSTR || cell.vt == VT_NULL) << cell.vt;
    VariantClear(&cell);
    EXPECT_EQ(objects[0]->Get(L"VarnexNoSuchProperty", 0, &cell, nullptr, nullptr),
              WBEM_E_NOT_FOUND);
    objects[0]->Release();

    EXPECT_EQ(found->Next(static_cast<long>(WBEM_INFINITE), 2, objects, &returned), WBEM_S_FALSE);
    EXPECT_EQ(returned, 0u);
    found->Release();
}

}  // namespace
}  // namespace Varnex::WinApiTests
