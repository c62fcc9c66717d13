// The machine's WMI, read in-process: the values the WMI command-line tool would print,
// without starting it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/scoped_handle.h"

namespace Varnex::Platform {

// A connection to this computer's ROOT\CIMV2 namespace, made on the calling thread and
// used only there. COM is initialised for the session's life unless the thread already
// has it.
class WmiSession {
public:
    WmiSession();

    // Every instance's `property` of `className`, in WMI's order, as the tool prints it
    // and WmicValue reads it: in the OEM code page, the tokens run together, a NULL as
    // nothing. Nothing when COM or WMI fails, or when the property is no string.
    std::optional<std::string> Value(std::string_view className, std::string_view property) const;

private:
    // Declared first: COM stays initialised until every reference is released.
    ComApartment apartment_;
    ComPointer<IWbemServices> services_;
};

}  // namespace Varnex::Platform
