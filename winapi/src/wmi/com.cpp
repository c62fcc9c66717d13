// COM on a thread, and the strings and variants of OLE Automation.
#include <cstdlib>
#include <cstring>

#include "winapi/src/wmi/wmi_objects.h"
#include "winapi/windows_api.h"

namespace {

// The calling thread's COM: how often it was initialised, and in which model.
struct ThreadCom {
    unsigned count = 0;
    DWORD model = COINIT_MULTITHREADED;
};
thread_local ThreadCom threadCom;

// A BSTR is preceded by its length in bytes, as on Windows.
using BstrLength = std::uint32_t;

BstrLength* LengthOf(BSTR text) { return reinterpret_cast<BstrLength*>(text) - 1; }

}  // namespace

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD dwCoInit) {
    const DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
    if (threadCom.count > 0 && threadCom.model != model) return RPC_E_CHANGED_MODE;
    threadCom.model = model;
    return threadCom.count++ == 0 ? S_OK : S_FALSE;
}

void WINAPI CoUninitialize() {
    if (threadCom.count > 0) --threadCom.count;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                                REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (threadCom.count == 0) return CO_E_NOTINITIALIZED;
    if (!(rclsid == CLSID_WbemLocator) || !(dwClsContext & CLSCTX_INPROC_SERVER)) {
        return REGDB_E_CLASSNOTREG;
    }
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    IUnknown* locator = Varnex::WinApi::Wmi::NewLocator();
    if (!locator) return E_OUTOFMEMORY;
    const HRESULT result = locator->QueryInterface(riid, ppv);
    locator->Release();
    return result;
}

HRESULT WINAPI CoSetProxyBlanket(IUnknown* pProxy, DWORD, DWORD, OLECHAR*, DWORD, DWORD,
                                 RPC_AUTH_IDENTITY_HANDLE, DWORD) {
    return pProxy ? S_OK : E_INVALIDARG;
}

BSTR WINAPI SysAllocString(const OLECHAR* psz) {
    if (!psz) return nullptr;
    const std::size_t length = std::wcslen(psz);
    void* block = std::malloc(sizeof(BstrLength) + (length + 1) * sizeof(OLECHAR));
    if (!block) return nullptr;
    *static_cast<BstrLength*>(block) = static_cast<BstrLength>(length * sizeof(OLECHAR));
    const BSTR text = reinterpret_cast<BSTR>(static_cast<BstrLength*>(block) + 1);
    std::memcpy(text, psz, (length + 1) * sizeof(OLECHAR));
    return text;
}

void WINAPI SysFreeString(BSTR bstrString) {
    if (bstrString) std::free(LengthOf(bstrString));
}

UINT WINAPI SysStringLen(BSTR pbstr) { return pbstr ? *LengthOf(pbstr) / sizeof(OLECHAR) : 0; }

void WINAPI VariantInit(VARIANT* pvarg) {
    std::memset(pvarg, 0, sizeof *pvarg);
    pvarg->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANT* pvarg) {
    if (!pvarg) return E_INVALIDARG;
    if (pvarg->vt == VT_BSTR) SysFreeString(pvarg->bstrVal);
    VariantInit(pvarg);
    return S_OK;
}
