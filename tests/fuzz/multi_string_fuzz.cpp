// The splitting of REG_MULTI_SZ data: the strings are non-empty, hold no zero, and joined
// with their zeros they are the data's beginning.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_key.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> strings{"kept"};
    Varnex::Platform::AppendMultiStrings(bytes, strings);
    if (strings.front() != "kept") std::abort();
    std::string joined;
    for (std::size_t i = 1; i < strings.size(); ++i) {
        if (strings[i].empty() || strings[i].find('\0') != std::string::npos) std::abort();
        joined += strings[i];
        joined += '\0';
    }
    // The last string may end with the data instead of a zero.
    if (!joined.empty() && joined.size() == bytes.size() + 1) joined.pop_back();
    if (bytes.substr(0, joined.size()) != joined) std::abort();
    return 0;
}
