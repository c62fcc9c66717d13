// The headers of the vendor's answer, any names and values: the distribution number is
// the value of the last DISTRIBUTION-NUMBER header when that is a 32-bit number, else 0.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "qdependent/vendor_headers.h"

using Varnex::QDependent::HeaderPairs;

namespace {

QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    HeaderPairs headers;
    while (input.remaining_bytes() > 0) {
        // Now and then a name the exchange reads, in any case, with a value of any bytes.
        std::string name = input.ConsumeRandomLengthString(32);
        if (input.ConsumeBool()) {
            name = input.PickValueInArray({"DISTRIBUTION-NUMBER", "distribution-number", "GOST",
                                           "Gost", "VERSION", "version"});
        }
        headers.append({Bytes(name), Bytes(input.ConsumeRandomLengthString(64))});
    }
    Varnex::Core::VendorDownloader::Result result;
    Varnex::QDependent::ReadVendorHeaders(headers, result);
    if (result.code != 1) std::abort();
    return 0;
}
