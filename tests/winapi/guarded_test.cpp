// Native only: the one wrapper that keeps exceptions inside the stand-in's functions.
#include "winapi/src/base/guarded.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

#include "tests/winapi/last_error.h"
#include "winapi/src/base/fail.h"

namespace {

using Varnex::WinApi::Fail;
using Varnex::WinApi::GuardedCall;

// Runs GuardedCall over callables that return, call Fail or throw, and checks the value it gives
// together with the last error. What a callable returns comes through unchanged, while an
// exception turns into the failure value passed as first argument. std::bad_alloc gets an error
// number of its own; the other two exceptions end in the number passed as second argument.
TEST(GuardedCall, ExceptionsBecomeTheFailureAndAnErrorNumber) {
    constexpr DWORD Untouched = 1234;
    const struct {
        const char* what;
        std::function<BOOL()> work;
        BOOL result;
        DWORD error;
    } cases[] = {
        {"succeeds", [] { return TRUE; }, TRUE, Untouched},
        {"fails by itself", [] { return Fail(ERROR_ACCESS_DENIED); }, FALSE, ERROR_ACCESS_DENIED},
        {"runs out of memory", []() -> BOOL { throw std::bad_alloc(); }, FALSE,
         ERROR_NOT_ENOUGH_MEMORY},
        {"cannot create a folder",
         []() -> BOOL {
             throw std::filesystem::filesystem_error(
                 "create", std::make_error_code(std::errc::read_only_file_system));
         },
         FALSE, ERROR_PATH_NOT_FOUND},
        {"throws anything else", []() -> BOOL { throw std::runtime_error("broken"); }, FALSE,
         ERROR_PATH_NOT_FOUND},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.what);
        // Set before each call, so the succeeding case shows that GuardedCall leaves the last
        // error alone, and no case can pass on the number of the one before.
        SetLastError(Untouched);
        EXPECT_EQ(GuardedCall(FALSE, ERROR_PATH_NOT_FOUND, entry.work), entry.result);
        EXPECT_LAST_ERROR(entry.error);
    }
}

}  // namespace
