#include "tools/demo_installer/appended_text.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Varnex::DemoInstaller {
namespace {

template <class Header>
bool ReadAt(std::string_view file, std::size_t offset, Header& header) {
    if (offset > file.size() || file.size() - offset < sizeof header) return false;
    std::memcpy(&header, file.data() + offset, sizeof header);
    return true;
}

}  // namespace

std::string_view AppendedText(std::string_view file) {
    IMAGE_DOS_HEADER dos;
    if (!ReadAt(file, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) {
        return {};
    }
    const std::size_t headersAt = static_cast<std::size_t>(dos.e_lfanew);
    IMAGE_NT_HEADERS64 headers;
    if (!ReadAt(file, headersAt, headers) || headers.Signature != IMAGE_NT_SIGNATURE ||
        headers.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        return {};
    }

    std::size_t imageEnd = 0;
    const std::size_t sectionsAt = headersAt + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                                   headers.FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < headers.FileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section;
        if (!ReadAt(file, sectionsAt + i * sizeof section, section)) return {};
        imageEnd = std::max(
            imageEnd, std::size_t{section.PointerToRawData} + std::size_t{section.SizeOfRawData});
    }
    // GNU ld leaves the COFF symbols of an unstripped program after the sections.
    if (headers.FileHeader.PointerToSymbolTable != 0) {
        const std::size_t stringsAt =
            std::size_t{headers.FileHeader.PointerToSymbolTable} +
            std::size_t{headers.FileHeader.NumberOfSymbols} * IMAGE_SIZEOF_SYMBOL;
        DWORD stringsSize = 0;
        if (!ReadAt(file, stringsAt, stringsSize)) return {};
        imageEnd = std::max(imageEnd, stringsAt + stringsSize);
    }

    std::size_t appendedEnd = file.size();
    if (headers.OptionalHeader.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_SECURITY) {
        // The certificate table's "address" is a file offset: it is not mapped.
        const DWORD certificates =
            headers.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_SECURITY].VirtualAddress;
        if (certificates != 0) appendedEnd = certificates;
    }
    if (imageEnd >= appendedEnd || appendedEnd > file.size()) return {};
    std::string_view appended = file.substr(imageEnd, appendedEnd - imageEnd);
    while (!appended.empty() && appended.back() == '\0') appended.remove_suffix(1);
    return appended;
}

}  // namespace Varnex::DemoInstaller
