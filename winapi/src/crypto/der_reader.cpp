/*
 * Decodes DER in two layers: one function checks a single header and describes the element, and
 * Reader walks siblings by calling it. An Element only points into the bytes it was read from, so
 * that buffer must outlive each Element and Reader built on it. Object identifiers are turned into
 * dotted text from the contents alone.
 */
#include "winapi/src/crypto/der_reader.h"

#include "winapi/windows_api.h"

namespace Varnex::WinApi::Der {

HRESULT Read(const BYTE* bytes, std::size_t size, Element& element) {
    if (size < 2) return CRYPT_E_ASN1_EOD;
    std::size_t header = 2;
    std::size_t length = bytes[1];
    if (length & 0x80) {
        // In the long form the low seven bits count the length bytes that follow: 82 01 0A gives
        // count 2, length 266 and a header of 4.
        const std::size_t count = length & 0x7F;
        if (count == 0 || count > 4) return CRYPT_E_ASN1_CORRUPT;
        if (size < 2 + count) return CRYPT_E_ASN1_EOD;
        length = 0;
        for (std::size_t i = 0; i < count; ++i) length = (length << 8) | bytes[2 + i];
        header += count;
    }
    // Compared this way round because header is at most size here, so the subtraction cannot wrap.
    if (length > size - header) return CRYPT_E_ASN1_EOD;
    element = {bytes[0], bytes, header + length, bytes + header, length};
    return S_OK;
}

bool Reader::Take(BYTE tag, Element& element) {
    Element found;
    if (next_ == end_ || *next_ != tag ||
        Read(next_, static_cast<std::size_t>(end_ - next_), found) != S_OK) {
        return false;
    }
    element = found;
    next_ += found.size;
    return true;
}

Element Reader::Rest() const {
    const auto size = static_cast<std::size_t>(end_ - next_);
    return {0, next_, size, next_, size};
}

std::string ObjectIdentifier(const Element& element) {
    std::string text;
    unsigned long long arc = 0;
    for (std::size_t i = 0; i < element.length; ++i) {
        arc = (arc << 7) | (element.contents[i] & 0x7F);
        // A set high bit means the arc goes on: 86 48 gives 6 * 128 + 72 = 840.
        if (element.contents[i] & 0x80) continue;
        if (text.empty()) {
            // The first byte holds two arcs: 40 * first + second.
            const unsigned long long first = arc < 80 ? arc / 40 : 2;
            // Only a first arc of 2 allows a second above 39: 88 37 gives 1079, hence 2.999.
            text = std::to_string(first) + "." + std::to_string(arc - 40 * first);
        } else {
            text += "." + std::to_string(arc);
        }
        arc = 0;
    }
    return text;
}

}  // namespace Varnex::WinApi::Der
