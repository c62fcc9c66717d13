// Owners of Windows handles (and of COM references, strings and variants): each holds
// one handle and closes it on every path, so code
// with many early returns needs no closing code and closes in the reverse order of
// opening by construction.
#pragma once

#include <utility>

#include "winapi/windows_api.h"

namespace Varnex::Platform {

// Traits name the handle type, its empty value, what counts as valid and how to close it.
template <class Traits>
class ScopedHandle {
public:
    using Handle = typename Traits::Handle;

    ScopedHandle() = default;
    explicit ScopedHandle(Handle handle) : handle_(handle) {}
    ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Take()) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        Set(other.Take());
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ~ScopedHandle() { Close(); }

    bool IsValid() const { return Traits::IsValid(handle_); }
    Handle Get() const { return handle_; }

    // Closes the handle held, then holds `handle`.
    void Set(Handle handle) {
        if (handle == handle_) return;
        Close();
        handle_ = handle;
    }

    // Gives the handle up without closing it.
    Handle Take() { return std::exchange(handle_, Traits::Empty()); }

    void Close() {
        if (IsValid()) Traits::Close(handle_);
        handle_ = Traits::Empty();
    }

    // For the functions that return a handle through a pointer: closes the one held and
    // hands out the place for the new one.
    Handle* Receive() {
        Close();
        return &handle_;
    }

private:
    Handle handle_ = Traits::Empty();
};

// Kernel objects: processes, threads, pipes, files, tokens, tool-help snapshots. Both
// NULL and INVALID_HANDLE_VALUE mean none.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle handle) { return handle && handle != INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) { CloseHandle(handle); }
};

// Directory listings of FindFirstFileW.
struct FindHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Handle handle) { return handle && handle != INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) { FindClose(handle); }
};

struct RegistryKeyTraits {
    using Handle = HKEY;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { RegCloseKey(handle); }
};

struct CryptProviderTraits {
    using Handle = HCRYPTPROV;
    static Handle Empty() { return 0; }
    static bool IsValid(Handle handle) { return handle != 0; }
    static void Close(Handle handle) { CryptReleaseContext(handle, 0); }
};

struct CryptHashTraits {
    using Handle = HCRYPTHASH;
    static Handle Empty() { return 0; }
    static bool IsValid(Handle handle) { return handle != 0; }
    static void Close(Handle handle) { CryptDestroyHash(handle); }
};

struct WinHttpHandleTraits {
    using Handle = HINTERNET;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { WinHttpCloseHandle(handle); }
};

struct CertStoreTraits {
    using Handle = HCERTSTORE;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { CertCloseStore(handle, 0); }
};

struct CertContextTraits {
    using Handle = PCCERT_CONTEXT;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { CertFreeCertificateContext(handle); }
};

struct SmartCardContextTraits {
    using Handle = SCARDCONTEXT;
    static Handle Empty() { return 0; }
    static bool IsValid(Handle handle) { return handle != 0; }
    static void Close(Handle handle) { SCardReleaseContext(handle); }
};

// COM interfaces: one reference each, released.
template <class Interface>
struct ComTraits {
    using Handle = Interface*;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { handle->Release(); }
};

struct BstrTraits {
    using Handle = BSTR;
    static Handle Empty() { return nullptr; }
    static bool IsValid(Handle handle) { return handle != nullptr; }
    static void Close(Handle handle) { SysFreeString(handle); }
};

using KernelHandle = ScopedHandle<KernelHandleTraits>;
using FindHandle = ScopedHandle<FindHandleTraits>;
using RegistryKeyHandle = ScopedHandle<RegistryKeyTraits>;
using CryptProviderHandle = ScopedHandle<CryptProviderTraits>;
using CryptHashHandle = ScopedHandle<CryptHashTraits>;
using WinHttpHandle = ScopedHandle<WinHttpHandleTraits>;
using CertStoreHandle = ScopedHandle<CertStoreTraits>;
using CertContextHandle = ScopedHandle<CertContextTraits>;
using SmartCardContextHandle = ScopedHandle<SmartCardContextTraits>;
template <class Interface>
using ComPointer = ScopedHandle<ComTraits<Interface>>;
using ScopedBstr = ScopedHandle<BstrTraits>;

// A VARIANT, cleared (what it owns freed) on every path.
class ScopedVariant {
public:
    ScopedVariant() { VariantInit(&variant_); }
    ~ScopedVariant() { VariantClear(&variant_); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;

    const VARIANT& Get() const { return variant_; }
    // Clears the value held and hands out the place for a new one.
    VARIANT* Receive() {
        VariantClear(&variant_);
        return &variant_;
    }

private:
    VARIANT variant_;
};

// COM on the calling thread for the owner's life: initialised, and uninitialised when
// that succeeded. A thread whose COM already runs in the other concurrency model
// (RPC_E_CHANGED_MODE) can use it as it is, and is left as it was.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    bool Usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

private:
    HRESULT result_;
};

}  // namespace Varnex::Platform
