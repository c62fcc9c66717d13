#include "platform/wmi_session.h"

#include "platform/text_conversion.h"
#include "platform/wmic_value.h"

namespace Varnex::Platform {
namespace {

ScopedBstr Bstr(std::string_view utf8) {
    return ScopedBstr(SysAllocString(Utf8ToWide(utf8).c_str()));
}

// The process's security is left as it is: the call blanket is set on the proxy alone.
ComPointer<IWbemServices> ConnectToCimv2() {
    ComPointer<IWbemLocator> locator;
    ComPointer<IWbemServices> services;
    const ScopedBstr cimv2 = Bstr("ROOT\\CIMV2");
    if (!cimv2.IsValid() ||
        FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                reinterpret_cast<void**>(locator.Receive()))) ||
        FAILED(locator.Get()->ConnectServer(cimv2.Get(), nullptr, nullptr, nullptr, 0, nullptr,
                                            nullptr, services.Receive())) ||
        FAILED(CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                 RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                 EOAC_NONE))) {
        return {};
    }
    return services;
}

}  // namespace

WmiSession::WmiSession() {
    if (apartment_.Usable()) services_ = ConnectToCimv2();
}

std::optional<std::string> WmiSession::Value(std::string_view className,
                                             std::string_view property) const {
    if (!services_.IsValid()) return std::nullopt;
    const ScopedBstr language = Bstr("WQL");
    const ScopedBstr query =
        Bstr("SELECT " + std::string(property) + " FROM " + std::string(className));
    const std::wstring name = Utf8ToWide(property);
    ComPointer<IEnumWbemClassObject> instances;
    if (!language.IsValid() || !query.IsValid() ||
        FAILED(services_.Get()->ExecQuery(language.Get(), query.Get(),
                                          WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                          nullptr, instances.Receive()))) {
        return std::nullopt;
    }
    std::string value;
    for (;;) {
        ComPointer<IWbemClassObject> instance;
        ULONG returned = 0;
        if (FAILED(instances.Get()->Next(static_cast<long>(WBEM_INFINITE), 1, instance.Receive(),
                                         &returned))) {
            return std::nullopt;
        }
        if (returned == 0) return value;
        ScopedVariant cell;
        if (FAILED(instance.Get()->Get(name.c_str(), 0, cell.Receive(), nullptr, nullptr))) {
            return std::nullopt;
        }
        if (cell.Get().vt == VT_BSTR) {
            const BSTR text = cell.Get().bstrVal;
            value += RunTogether(WideToOem(std::wstring_view(text, SysStringLen(text))));
        } else if (cell.Get().vt != VT_NULL) {
            return std::nullopt;
        }
    }
}

}  // namespace Varnex::Platform
