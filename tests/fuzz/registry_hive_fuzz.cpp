// The stand-in's hive file reader on any text, and its round trip: what it reads, written
// out, reads again to the same hive (the same text when written once more).
#include <cstdlib>
#include <string>
#include <string_view>

#include "winapi/src/registry/registry_format.h"

namespace RegistryFormat = Varnex::WinApi::RegistryFormat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto parsed =
        RegistryFormat::Parse(std::string_view(reinterpret_cast<const char*>(data), size), error);
    if (!parsed) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    const std::string written = RegistryFormat::Write(*parsed);
    const auto again = RegistryFormat::Parse(written, error);
    if (!again) std::abort();
    if (again->nextIdentity != parsed->nextIdentity) std::abort();
    if (RegistryFormat::Write(*again) != written) std::abort();
    return 0;
}
