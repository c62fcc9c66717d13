// The stand-in's functions are Windows API functions: whatever goes wrong beneath them
// (a machine folder that cannot be created, memory running out) is an error number for
// the caller, never an exception.
#pragma once

#include <new>
#include <optional>

#include "winapi/standin/base.h"

namespace Varnex::WinApi {

// `work`'s error number; ERROR_NOT_ENOUGH_MEMORY when it runs out of memory and
// `otherwise` when it throws anything else.
template <class Work>
DWORD Guarded(DWORD otherwise, const Work& work) noexcept {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return otherwise;
    }
}

// The body of a Windows function that reports failures through the last error: what
// `work` returns, or, when it throws, `failure` with the last error Guarded gives.
template <class Result, class Work>
Result GuardedCall(Result failure, DWORD otherwise, const Work& work) noexcept {
    std::optional<Result> result;
    const DWORD error = Guarded(otherwise, [&] {
        result = work();
        return ERROR_SUCCESS;
    });
    if (error == ERROR_SUCCESS) return *result;
    SetLastError(error);
    return failure;
}

}  // namespace Varnex::WinApi
