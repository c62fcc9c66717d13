// Stand-in for the Windows API: the small part of COM, OLE Automation and WMI that reads
// WMI properties in-process. Interfaces are abstract classes with the methods the
// platform layer calls, in their documented order, IUnknown's first.
#pragma once

#include <algorithm>

#include "winapi/standin/base.h"
#include "winapi/standin/sysinfo.h"

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using OLECHAR = WCHAR;
using BSTR = OLECHAR*;
using VARTYPE = std::uint16_t;
using CIMTYPE = long;
using RPC_AUTH_IDENTITY_HANDLE = void*;

inline bool operator==(const GUID& left, const GUID& right) {
    return left.Data1 == right.Data1 && left.Data2 == right.Data2 && left.Data3 == right.Data3 &&
           std::equal(left.Data4, left.Data4 + 8, right.Data4);
}

// Results.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);

constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
    return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}

// COM on a thread. CoInitializeEx answers S_OK the first time, S_FALSE again in the same
// concurrency model and RPC_E_CHANGED_MODE in the other; each success needs its
// CoUninitialize. CoCreateInstance on a thread without COM gives CO_E_NOTINITIALIZED.
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
void WINAPI CoUninitialize();

class IUnknown {
public:
    virtual HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG WINAPI AddRef() = 0;
    virtual ULONG WINAPI Release() = 0;

protected:
    ~IUnknown() = default;
};

extern const IID IID_IUnknown;

// Only the WMI locator is a class here; any other gives REGDB_E_CLASSNOTREG.
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                                REFIID riid, LPVOID* ppv);

// Security of calls through a proxy. The simulated WMI lives in the caller's process, so
// any blanket is accepted.
constexpr DWORD RPC_C_AUTHN_WINNT = 10;
constexpr DWORD RPC_C_AUTHZ_NONE = 0;
constexpr DWORD RPC_C_AUTHN_LEVEL_CALL = 3;
constexpr DWORD RPC_C_IMP_LEVEL_IMPERSONATE = 3;
constexpr DWORD EOAC_NONE = 0;

HRESULT WINAPI CoSetProxyBlanket(IUnknown* pProxy, DWORD dwAuthnSvc, DWORD dwAuthzSvc,
                                 OLECHAR* pServerPrincName, DWORD dwAuthnLevel, DWORD dwImpLevel,
                                 RPC_AUTH_IDENTITY_HANDLE pAuthInfo, DWORD dwCapabilities);

// Strings of OLE Automation: a length kept before the characters, and a terminator.
BSTR WINAPI SysAllocString(const OLECHAR* psz);
void WINAPI SysFreeString(BSTR bstrString);
UINT WINAPI SysStringLen(BSTR pbstr);  // 0 for NULL

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_BSTR = 8;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {  // the value, by vt; only strings here
        BSTR bstrVal;
    };
};

void WINAPI VariantInit(VARIANT* pvarg);
// Frees what the variant owns (a BSTR) and leaves it VT_EMPTY.
HRESULT WINAPI VariantClear(VARIANT* pvarg);

// WMI.
constexpr HRESULT WBEM_S_NO_ERROR = 0;
constexpr HRESULT WBEM_S_FALSE = 1;
constexpr HRESULT WBEM_E_FAILED = static_cast<HRESULT>(0x80041001u);
constexpr HRESULT WBEM_E_NOT_FOUND = static_cast<HRESULT>(0x80041002u);
constexpr HRESULT WBEM_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80041008u);
constexpr HRESULT WBEM_E_INVALID_NAMESPACE = static_cast<HRESULT>(0x8004100Eu);
constexpr HRESULT WBEM_E_INVALID_CLASS = static_cast<HRESULT>(0x80041010u);
constexpr HRESULT WBEM_E_INVALID_QUERY = static_cast<HRESULT>(0x80041017u);
constexpr HRESULT WBEM_E_INVALID_QUERY_TYPE = static_cast<HRESULT>(0x80041018u);

constexpr long WBEM_FLAG_RETURN_IMMEDIATELY = 0x10;
constexpr long WBEM_FLAG_FORWARD_ONLY = 0x20;
constexpr long WBEM_INFINITE = -1;
constexpr CIMTYPE CIM_STRING = 8;

class IWbemContext;

class IWbemClassObject : public IUnknown {
public:
    // A property by name (any letter case): VT_BSTR, or VT_NULL when it has no value;
    // WBEM_E_NOT_FOUND for a name the class lacks.
    virtual HRESULT WINAPI Get(LPCWSTR wszName, long lFlags, VARIANT* pVal, CIMTYPE* pType,
                               long* plFlavor) = 0;
};

class IEnumWbemClassObject : public IUnknown {
public:
    // WBEM_S_NO_ERROR when uCount objects came, WBEM_S_FALSE when fewer.
    virtual HRESULT WINAPI Next(long lTimeout, ULONG uCount, IWbemClassObject** apObjects,
                                ULONG* puReturned) = 0;
};

class IWbemServices : public IUnknown {
public:
    // "SELECT <property> FROM <class>" in "WQL"; the instances in the machine's order.
    virtual HRESULT WINAPI ExecQuery(const BSTR strQueryLanguage, const BSTR strQuery, long lFlags,
                                     IWbemContext* pCtx, IEnumWbemClassObject** ppEnum) = 0;
};

class IWbemLocator : public IUnknown {
public:
    // Only the local "ROOT\\CIMV2" namespace; HRESULT_FROM_WIN32(ERROR_SERVICE_DISABLED)
    // when the machine's WMI service (Winmgmt) is disabled.
    virtual HRESULT WINAPI ConnectServer(const BSTR strNetworkResource, const BSTR strUser,
                                         const BSTR strPassword, const BSTR strLocale,
                                         long lSecurityFlags, const BSTR strAuthority,
                                         IWbemContext* pCtx, IWbemServices** ppNamespace) = 0;
};

extern const CLSID CLSID_WbemLocator;
extern const IID IID_IWbemLocator;
