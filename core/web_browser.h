// The browsers the bank supports, and the names by which the configuration and the log
// refer to them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Varnex::Core {

class WebBrowser {
public:
    enum class Type : std::int32_t {
        None = -1,
        Yandex = 0,
        GoogleChrome = 1,
        MozillaFirefox = 2,
        Opera = 3,
        MicrosoftEdge = 4,
        Atom = 5,
    };

    // Every kind with its name text, None included.
    static const std::map<Type, std::string>& Names();

    // The kind whose name equals the text exactly (case counts); None when there is none.
    static Type KindFromName(std::string_view name);
};

}  // namespace Varnex::Core
