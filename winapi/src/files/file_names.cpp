// Deleting and renaming files, under the share modes of their open handles.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "winapi/src/base/errno_mapping.h"
#include "winapi/src/base/fail.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/files/sharing.h"
#include "winapi/src/machine/machine.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

namespace fs = std::filesystem;
using namespace Varnex::WinApi;

namespace {

std::optional<fs::path> Host(LPCWSTR path, DWORD& error) {
    const auto utf8 = path ? Text::WideToUtf8(path) : std::nullopt;
    if (!utf8) {
        error = path ? ERROR_INVALID_NAME : ERROR_INVALID_PARAMETER;
        return std::nullopt;
    }
    return Machine::HostPath(*utf8, error);
}

// What `path` is: ERROR_SUCCESS for a file, or why it is none.
DWORD FileError(const fs::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return ErrorForPath(errno, path);
    return S_ISDIR(status.st_mode) ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
}

constexpr DWORD ShareAll = Sharing::Read | Sharing::Write | Sharing::Delete;

BOOL Delete(LPCWSTR name) {
    DWORD error = ERROR_SUCCESS;
    const auto path = Host(name, error);
    if (!path) return Fail(error);
    if (const DWORD notFile = FileError(*path)) return Fail(notFile);
    const Sharing::MachineLock lock;
    if (const DWORD refused = Sharing::Refusal(*path, Sharing::Delete, ShareAll, lock)) {
        return Fail(refused);
    }
    return ::unlink(path->c_str()) == 0 ? TRUE : Fail(ErrorFromErrno(errno));
}

BOOL Move(LPCWSTR existing, LPCWSTR replacement, DWORD flags) {
    if (flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    DWORD error = ERROR_SUCCESS;
    const auto from = Host(existing, error);
    const auto to = from ? Host(replacement, error) : std::nullopt;
    if (!to) return Fail(error);
    struct stat status {};
    if (::lstat(from->c_str(), &status) != 0) return Fail(ErrorForPath(errno, *from));
    const Sharing::MachineLock lock;
    if (const DWORD refused = Sharing::Refusal(*from, Sharing::Delete, ShareAll, lock)) {
        return Fail(refused);
    }
    if (::lstat(to->c_str(), &status) == 0) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(status.st_mode) || Sharing::IsOpen(*to, lock)) return Fail(ERROR_ACCESS_DENIED);
    }
    return std::rename(from->c_str(), to->c_str()) == 0 ? TRUE : Fail(ErrorFromErrno(errno));
}

}  // namespace

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
    return GuardedCall(FALSE, ERROR_ACCESS_DENIED, [&] { return Delete(lpFileName); });
}

BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
    return GuardedCall(FALSE, ERROR_ACCESS_DENIED,
                       [&] { return Move(lpExistingFileName, lpNewFileName, dwFlags); });
}
