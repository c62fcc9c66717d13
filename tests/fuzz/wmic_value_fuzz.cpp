// ValueAfterHeader on any output of the WMI tool and any header: the value is made of the
// output's non-blank bytes only, so it is never longer than the output and holds no blank.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "platform/wmic_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string header = input.ConsumeRandomLengthString(64);
    const std::string output = input.ConsumeRemainingBytesAsString();
    const std::string value = Varnex::Platform::ValueAfterHeader(output, header);
    if (value.size() > output.size()) std::abort();
    if (value.find_first_of(" \t\n\v\f\r") != std::string::npos) std::abort();
    return 0;
}
