/*
 * Packs a certificate and its properties into one byte string and takes them apart again. Writing
 * puts the certificate last because parsing stops at it, and elements behind it would be ignored.
 * Integers are handled byte by byte, so the host's byte order does not matter.
 */
#include "winapi/src/crypto/serialized_certificate.h"

#include <cstdint>

namespace Varnex::WinApi::SerializedCertificate {
namespace {

constexpr std::uint32_t ElementEncoding = 1;

std::uint32_t LittleEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void AppendLittleEndian32(std::string& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

void AppendElement(std::string& blob, std::uint32_t id, const std::string& bytes) {
    AppendLittleEndian32(blob, id);
    AppendLittleEndian32(blob, ElementEncoding);
    AppendLittleEndian32(blob, static_cast<std::uint32_t>(bytes.size()));
    blob += bytes;
}

}  // namespace

std::optional<Contents> Parse(const std::string& blob) {
    Contents contents;
    std::size_t at = 0;
    // An element header takes 12 bytes. A shorter tail ends the loop, and without a certificate by
    // then the result is nothing.
    while (at + 12 <= blob.size()) {
        const std::uint32_t id = LittleEndian32(blob, at);
        // The encoding DWORD at offset 4 is passed over without a check.
        const std::uint32_t length = LittleEndian32(blob, at + 8);
        // The loop condition keeps this subtraction from wrapping. At the start of a 20-byte blob
        // a length of 8 still fits and 9 does not.
        if (length > blob.size() - at - 12) return std::nullopt;
        std::string bytes = blob.substr(at + 12, length);
        at += 12 + length;
        if (id == CertificateElement) {
            contents.encoded = std::move(bytes);
            return contents;
        }
        // A repeated identifier keeps its last value.
        contents.properties[id] = std::move(bytes);
    }
    return std::nullopt;
}

std::string Write(const CertificateProperties& properties, const std::vector<BYTE>& encoded) {
    std::string blob;
    for (const auto& [id, bytes] : properties) AppendElement(blob, id, bytes);
    AppendElement(blob, CertificateElement, std::string(encoded.begin(), encoded.end()));
    return blob;
}

}  // namespace Varnex::WinApi::SerializedCertificate
