#include "winapi/src/wmi/wmi_objects.h"

#include <atomic>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "winapi/src/machine/wmi_facts.h"
#include "winapi/src/text/case_folding.h"
#include "winapi/src/text/text.h"

const CLSID CLSID_WbemLocator = {
    0x4590F811, 0x1D3A, 0x11D0, {0x89, 0x1F, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};
const IID IID_IWbemLocator = {
    0xDC12A687, 0x737F, 0x11CF, {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};

namespace Varnex::WinApi::Wmi {
namespace {

const IID IID_IWbemServices = {
    0x9556DC99, 0x828C, 0x11CF, {0xA3, 0x7E, 0x00, 0xAA, 0x00, 0x32, 0x40, 0xC7}};
const IID IID_IEnumWbemClassObject = {
    0x027947E1, 0xD731, 0x11CE, {0xA3, 0x57, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}};
const IID IID_IWbemClassObject = {
    0xDC12A681, 0x737F, 0x11CF, {0x88, 0x4D, 0x00, 0xAA, 0x00, 0x4B, 0x2E, 0x24}};

// The classes the simulated WMI knows, each with the one property the program reads.
struct KnownClass {
    const char* name;
    const char* property;
};
constexpr KnownClass KnownClasses[] = {{"Win32_ComputerSystemProduct", "UUID"},
                                       {"Win32_Processor", "ProcessorId"},
                                       {"Win32_BIOS", "SerialNumber"},
                                       {"Win32_DiskDrive", "SerialNumber"}};

std::string Utf8(const wchar_t* wide) {
    return Text::WideToUtf8(wide, Text::Invalid::Replace).value_or(std::string());
}

bool SameName(std::string_view left, std::string_view right) {
    return Text::CompareIgnoringCase(left, right) == 0;
}

// IUnknown for one interface: references counted, freed at the last Release.
template <class Interface>
class Counted : public Interface {
public:
    explicit Counted(const IID& iid) : iid_(iid) {}

    HRESULT WINAPI QueryInterface(REFIID riid, void** ppvObject) override {
        if (!ppvObject) return E_POINTER;
        if (!(riid == IID_IUnknown) && !(riid == iid_)) {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *ppvObject = static_cast<Interface*>(this);
        return S_OK;
    }
    ULONG WINAPI AddRef() override { return ++references_; }
    ULONG WINAPI Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~Counted() = default;

private:
    const IID& iid_;
    std::atomic<ULONG> references_{1};
};

// One instance, holding the one property its query selected.
class ClassObject final : public Counted<IWbemClassObject> {
public:
    ClassObject(std::string property, std::optional<std::wstring> value)
        : Counted(IID_IWbemClassObject), property_(std::move(property)), value_(std::move(value)) {}

    HRESULT WINAPI Get(LPCWSTR wszName, long, VARIANT* pVal, CIMTYPE* pType,
                       long* plFlavor) override {
        if (!wszName) return WBEM_E_INVALID_PARAMETER;
        if (!SameName(Utf8(wszName), property_)) return WBEM_E_NOT_FOUND;
        if (pType) *pType = CIM_STRING;
        if (plFlavor) *plFlavor = 0;
        if (!pVal) return WBEM_S_NO_ERROR;
        VariantInit(pVal);
        if (!value_) {
            pVal->vt = VT_NULL;
            return WBEM_S_NO_ERROR;
        }
        pVal->bstrVal = SysAllocString(value_->c_str());
        if (!pVal->bstrVal) return E_OUTOFMEMORY;
        pVal->vt = VT_BSTR;
        return WBEM_S_NO_ERROR;
    }

private:
    const std::string property_;
    const std::optional<std::wstring> value_;
};

class Enumerator final : public Counted<IEnumWbemClassObject> {
public:
    Enumerator(std::string property, std::vector<std::optional<std::wstring>> values)
        : Counted(IID_IEnumWbemClassObject),
          property_(std::move(property)),
          values_(std::move(values)) {}

    HRESULT WINAPI Next(long, ULONG uCount, IWbemClassObject** apObjects,
                        ULONG* puReturned) override {
        if (!apObjects || !puReturned) return WBEM_E_INVALID_PARAMETER;
        ULONG returned = 0;
        try {
            for (; returned < uCount && next_ < values_.size(); ++returned, ++next_) {
                apObjects[returned] = new ClassObject(property_, values_[next_]);
            }
        } catch (const std::bad_alloc&) {
            *puReturned = returned;
            return E_OUTOFMEMORY;
        }
        *puReturned = returned;
        return returned == uCount ? WBEM_S_NO_ERROR : WBEM_S_FALSE;
    }

private:
    const std::string property_;
    const std::vector<std::optional<std::wstring>> values_;
    std::size_t next_ = 0;
};

class Services final : public Counted<IWbemServices> {
public:
    Services() : Counted(IID_IWbemServices) {}

    HRESULT WINAPI ExecQuery(const BSTR strQueryLanguage, const BSTR strQuery, long, IWbemContext*,
                             IEnumWbemClassObject** ppEnum) override {
        if (!strQueryLanguage || !strQuery || !ppEnum) return WBEM_E_INVALID_PARAMETER;
        *ppEnum = nullptr;
        if (!SameName(Utf8(strQueryLanguage), "WQL")) return WBEM_E_INVALID_QUERY_TYPE;
        try {
            // SELECT <property> FROM <class>, the words in any letter case.
            std::istringstream words(Utf8(strQuery));
            std::string select, property, from, className, rest;
            if (!(words >> select >> property >> from >> className) || (words >> rest) ||
                !SameName(select, "SELECT") || !SameName(from, "FROM")) {
                return WBEM_E_INVALID_QUERY;
            }
            const KnownClass* known = nullptr;
            for (const KnownClass& candidate : KnownClasses) {
                if (SameName(candidate.name, className)) known = &candidate;
            }
            if (!known) return WBEM_E_INVALID_CLASS;
            if (!SameName(known->property, property)) return WBEM_E_INVALID_QUERY;
            std::vector<std::optional<std::wstring>> values;
            for (const auto& value : Machine::WmiPropertyValues(known->name, known->property)) {
                if (value) {
                    values.emplace_back(
                        Text::Utf8ToWide(*value, Text::Invalid::Replace).value_or(L""));
                } else {
                    values.emplace_back();
                }
            }
            *ppEnum = new Enumerator(known->property, std::move(values));
            return WBEM_S_NO_ERROR;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return WBEM_E_FAILED;
        }
    }
};

// Whether the machine's WMI service, Winmgmt, is disabled (start type 4).
bool ServiceDisabled() {
    constexpr DWORD Disabled = 4;
    DWORD start = 0;
    DWORD size = sizeof start;
    return RegGetValueA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Winmgmt", "Start",
                        RRF_RT_REG_DWORD, nullptr, &start, &size) == ERROR_SUCCESS &&
           start == Disabled;
}

// "ROOT\\CIMV2" of this computer, with or without "\\\\.\\" before it.
bool IsLocalCimv2(const BSTR resource) {
    std::string name = Utf8(resource);
    for (char& c : name) {
        if (c == '/') c = '\\';
    }
    if (name.rfind("\\\\.\\", 0) == 0) name.erase(0, 4);
    return SameName(name, "ROOT\\CIMV2");
}

class Locator final : public Counted<IWbemLocator> {
public:
    Locator() : Counted(IID_IWbemLocator) {}

    HRESULT WINAPI ConnectServer(const BSTR strNetworkResource, const BSTR, const BSTR, const BSTR,
                                 long, const BSTR, IWbemContext*,
                                 IWbemServices** ppNamespace) override {
        if (!ppNamespace) return WBEM_E_INVALID_PARAMETER;
        *ppNamespace = nullptr;
        try {
            if (ServiceDisabled()) return HRESULT_FROM_WIN32(ERROR_SERVICE_DISABLED);
            if (!strNetworkResource || !IsLocalCimv2(strNetworkResource)) {
                return WBEM_E_INVALID_NAMESPACE;
            }
            *ppNamespace = new Services;
            return WBEM_S_NO_ERROR;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
};

}  // namespace

IUnknown* NewLocator() noexcept { return new (std::nothrow) Locator; }

}  // namespace Varnex::WinApi::Wmi
