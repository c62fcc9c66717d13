// A reader of DER elements, enough to find the parts of a certificate that CryptoAPI
// hands out as they were encoded.
#pragma once

#include <cstddef>
#include <string>

#include "winapi/standin/base.h"

namespace Varnex::WinApi::Der {

struct Element {
    BYTE tag = 0;
    const BYTE* start = nullptr;  // the whole encoding
    std::size_t size = 0;
    const BYTE* contents = nullptr;
    std::size_t length = 0;
};

// The element at the start of `bytes`: S_OK, CRYPT_E_ASN1_EOD when the bytes end before it
// does, CRYPT_E_ASN1_CORRUPT for a length DER does not allow (indefinite, or over 4 bytes).
HRESULT Read(const BYTE* bytes, std::size_t size, Element& element);

// The elements inside a constructed one, one after another.
class Reader {
public:
    explicit Reader(const Element& constructed)
        : next_(constructed.contents), end_(constructed.contents + constructed.length) {}

    // The next element when it has `tag`; false, leaving it unread, otherwise.
    bool Take(BYTE tag, Element& element);
    // What is left, unread.
    Element Rest() const;

private:
    const BYTE* next_;
    const BYTE* end_;
};

// "1.2.840.10045.2.1" for an OBJECT IDENTIFIER's contents.
std::string ObjectIdentifier(const Element& element);

}  // namespace Varnex::WinApi::Der
