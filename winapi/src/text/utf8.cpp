#include "winapi/src/text/utf8.h"

namespace Varnex::WinApi::Utf8 {

Sequence Decode(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = 0;
    char32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return {0, 0};
    }
    if (at + length > text.size()) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    static constexpr char32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < Smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        return {0, 0};
    }
    return {point, length};
}

void Append(std::string& text, char32_t point) {
    const auto unit = [&](char32_t bits) { text += static_cast<char>(bits); };
    if (point < 0x80) {
        unit(point);
    } else if (point < 0x800) {
        unit(0xC0 | (point >> 6));
        unit(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        unit(0xE0 | (point >> 12));
        unit(0x80 | ((point >> 6) & 0x3F));
        unit(0x80 | (point & 0x3F));
    } else {
        unit(0xF0 | (point >> 18));
        unit(0x80 | ((point >> 12) & 0x3F));
        unit(0x80 | ((point >> 6) & 0x3F));
        unit(0x80 | (point & 0x3F));
    }
}

}  // namespace Varnex::WinApi::Utf8
