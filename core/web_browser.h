// A web browser the bank supports: which kinds exist, their names, and what the program
// asks of the one it works with. The platform supplies the browsers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/version.h"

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

    virtual ~WebBrowser() = default;

    // The supported kinds installed, ascending.
    virtual std::vector<Type> Installed() = 0;
    // The kind taken as the user's default browser, or None.
    virtual Type Default() = 0;
    // Init of the kind so named; false for a name outside the table and for "None".
    virtual bool InitByName(const std::string& name) = 0;
    // Binds the object to a browser; None means the default browser.
    virtual bool Init(Type kind) = 0;
    // The bound browser's version, split at "."; empty when it is not found.
    virtual VersionNumbers Version() = 0;
    // Opens the address in the bound browser.
    virtual bool Open(const std::string& url) = 0;

    Type GetType() const { return type_; }
    const std::string& Name() const { return name_; }

protected:
    Type type_ = Type::None;
    std::string name_;
};

}  // namespace Varnex::Core
