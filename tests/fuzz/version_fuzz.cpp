// Core::ToNumbers on any text and separator, and the comparison of what it gives: the
// comparison must be a total order (reflexive, and of two lists one is at least the other).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "core/version.h"

using Varnex::Core::ToNumbers;
using Varnex::Core::VersionAtLeast;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const char separator = input.ConsumeIntegral<char>();
    const std::string first = input.ConsumeRandomLengthString();
    const std::string second = input.ConsumeRemainingBytesAsString();
    const auto installed = ToNumbers(first, separator);
    const auto required = ToNumbers(second, separator);
    // A piece needs at least one digit, and each piece is followed by a separator.
    if (installed.size() > first.size() / 2 + 1) std::abort();
    if (!VersionAtLeast(installed, installed)) std::abort();
    if (!VersionAtLeast(installed, required) && !VersionAtLeast(required, installed)) std::abort();
    return 0;
}
