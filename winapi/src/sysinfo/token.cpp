// The process token, as far as elevation goes: elevated means running as root.
#include <unistd.h>

#include "winapi/src/base/fail.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/base/handles.h"
#include "winapi/src/process/child_process.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace {

// Remembers just the access asked for at opening, which GetTokenInformation checks later. It is
// const, so threads can share a token without a lock.
class ProcessToken final : public Handles::Object {
public:
    explicit ProcessToken(DWORD access) : access(access) {}
    const DWORD access;
};

}  // namespace

// The token does not record which process it was opened for, as the answer would be the same for
// each. The requested access is granted as it stands.
BOOL WINAPI OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle) {
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        if (!TokenHandle) return Fail(ERROR_INVALID_PARAMETER);
        // Every process here runs as the same host user as this one.
        if (ProcessHandle != GetCurrentProcess() && !Handles::FindAs<ChildProcess>(ProcessHandle)) {
            return Fail(ERROR_INVALID_HANDLE);
        }
        *TokenHandle = Handles::Add(std::make_shared<ProcessToken>(DesiredAccess));
        return TRUE;
    });
}

// The checks run from the handle to its access rights, then the class asked for, then the buffer;
// the first that fails decides the error.
BOOL WINAPI GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                                LPVOID TokenInformation, DWORD TokenInformationLength,
                                PDWORD ReturnLength) {
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        const auto token = Handles::FindAs<ProcessToken>(TokenHandle);
        if (!token) return Fail(ERROR_INVALID_HANDLE);
        if (!(token->access & TOKEN_QUERY)) return Fail(ERROR_ACCESS_DENIED);
        if (TokenInformationClass != TokenElevation || !ReturnLength) {
            return Fail(ERROR_INVALID_PARAMETER);
        }
        *ReturnLength = sizeof(TOKEN_ELEVATION);
        // The length has been stored by now, so a first call without a buffer fails but tells the
        // caller how much to allocate.
        if (!TokenInformation || TokenInformationLength < sizeof(TOKEN_ELEVATION)) {
            return Fail(ERROR_INSUFFICIENT_BUFFER);
        }
        // The effective user is looked up at each query, so a token opened earlier reflects a
        // later change of user.
        static_cast<TOKEN_ELEVATION*>(TokenInformation)->TokenIsElevated = ::geteuid() == 0 ? 1 : 0;
        return TRUE;
    });
}
