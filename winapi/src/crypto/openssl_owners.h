// Owners of OpenSSL's objects, each freed by its own function, and the two ways bytes
// become one: for the stand-in and for the tools that work on its certificates.
#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstddef>
#include <memory>
#include <string_view>
#include <type_traits>

namespace Varnex::WinApi::OpenSsl {

template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

// OpenSSL's stack functions are macros; an owner needs a function.
inline void FreeCertificateStack(STACK_OF(X509) * stack) { sk_X509_free(stack); }

using Bio = Owned<BIO, BIO_free_all>;
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using Certificate = Owned<X509, X509_free>;
// The stack is the owner's; its certificates may be another object's.
using CertificateStack = Owned<STACK_OF(X509), FreeCertificateStack>;
using Name = Owned<X509_NAME, X509_NAME_free>;
using GeneralNames = Owned<GENERAL_NAMES, GENERAL_NAMES_free>;
using Extension = Owned<X509_EXTENSION, X509_EXTENSION_free>;
using Pkcs7 = Owned<PKCS7, PKCS7_free>;
using Store = Owned<X509_STORE, X509_STORE_free>;
using StoreContext = Owned<X509_STORE_CTX, X509_STORE_CTX_free>;

// A read-only memory BIO over `bytes`, which must outlive it.
inline Bio MemoryBio(std::string_view bytes) {
    return Bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// The certificate that DER bytes encode, or none; bytes after the certificate are ignored.
inline Certificate ParsedCertificate(const void* der, std::size_t size) {
    const auto* cursor = static_cast<const unsigned char*>(der);
    return Certificate(d2i_X509(nullptr, &cursor, static_cast<long>(size)));
}

}  // namespace Varnex::WinApi::OpenSsl
