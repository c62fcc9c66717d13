// What a Windows call that failed leaves for its caller's log line.
#pragma once

#include <string>
#include <system_error>

namespace Varnex::Platform {

// The Windows call that failed and its error; an empty function means success.
struct CallFailure {
    std::string function;
    std::error_code error;

    explicit operator bool() const { return !function.empty(); }
};

}  // namespace Varnex::Platform
