// Files opened with CreateFileW, and ReadFile and WriteFile over files and pipes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "winapi/src/base/byte_stream.h"
#include "winapi/src/base/descriptor.h"
#include "winapi/src/base/errno_mapping.h"
#include "winapi/src/base/fail.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/files/open_file.h"
#include "winapi/src/files/sharing.h"
#include "winapi/src/machine/machine.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace Varnex::WinApi {

DWORD OpenFile::Read(void* buffer, DWORD size, DWORD& read) {
    ssize_t count;
    do {
        count = ::read(descriptor_.Get(), buffer, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0) return ErrorFromErrno(errno);
    read = static_cast<DWORD>(count);
    return ERROR_SUCCESS;
}

DWORD OpenFile::Write(const void* data, DWORD size, DWORD& written) {
    return WriteAll(descriptor_.Get(), data, size, written);
}

std::optional<std::string> OpenFile::Content(DWORD& error) const {
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t count =
            ::pread(descriptor_.Get(), buffer, sizeof buffer, static_cast<off_t>(content.size()));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            error = ErrorFromErrno(errno);
            return std::nullopt;
        }
        if (count == 0) return content;
        content.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace Varnex::WinApi

namespace {

// The host's open(2) flags for an access mask and a creation disposition; nothing for a
// disposition Windows does not have. Truncating waits until the share modes allow the open.
std::optional<int> OpenFlags(DWORD access, DWORD disposition) {
    const bool reads = access & GENERIC_READ;
    const bool writes = access & GENERIC_WRITE;
    int flags = O_CLOEXEC | (reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY);
    switch (disposition) {
        case CREATE_NEW:
            return flags | O_CREAT | O_EXCL;
        case CREATE_ALWAYS:
            return flags | O_CREAT;
        case OPEN_EXISTING:
            return flags;
        case OPEN_ALWAYS:
            return flags | O_CREAT;
        case TRUNCATE_EXISTING:
            return flags;
        default:
            return std::nullopt;
    }
}

HANDLE Failed(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

bool Truncates(DWORD disposition) {
    return disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
}

// Empties the file behind the descriptor, which may be open for reading only, as
// CREATE_ALWAYS allows. Only a plain file: the host ignores truncating anything else too.
DWORD Truncate(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return ErrorFromErrno(errno);
    if (!S_ISREG(status.st_mode)) return ERROR_SUCCESS;
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    return ::truncate(self.c_str(), 0) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
}

HANDLE Create(LPCWSTR name, DWORD access, DWORD share, DWORD disposition) {
    const auto flags = OpenFlags(access, disposition);
    if (!name || !flags) return Failed(ERROR_INVALID_PARAMETER);
    // Truncating needs the right to write, as on Windows.
    if (disposition == TRUNCATE_EXISTING && !(access & GENERIC_WRITE)) {
        return Failed(ERROR_INVALID_PARAMETER);
    }
    const auto utf8 = Text::WideToUtf8(name);
    if (!utf8) return Failed(ERROR_INVALID_NAME);
    DWORD error = ERROR_SUCCESS;
    const auto host = Machine::HostPath(*utf8, error);
    if (!host) return Failed(error);

    struct stat status {};
    const bool existed = ::stat(host->c_str(), &status) == 0;
    if (existed && S_ISDIR(status.st_mode)) return Failed(ERROR_ACCESS_DENIED);
    Descriptor file(::open(host->c_str(), *flags, 0644));
    if (file.Get() < 0) {
        const int number = errno;
        // A missing folder on the way is a missing path, a missing last name a missing file.
        const bool folderMissing =
            number == ENOENT && ::stat(host->parent_path().c_str(), &status) != 0;
        return Failed(folderMissing      ? ERROR_PATH_NOT_FOUND
                      : number == EEXIST ? ERROR_FILE_EXISTS
                                         : ErrorFromErrno(number));
    }
    Descriptor marks;
    if (const DWORD refused = Sharing::Mark(file.Get(), Sharing::AccessOf(access), share, marks)) {
        return Failed(refused);
    }
    if (Truncates(disposition)) {
        if (const DWORD refused = Truncate(file.Get())) return Failed(refused);
    }
    HANDLE handle = Handles::Add(std::make_shared<OpenFile>(std::move(file), std::move(marks)));
    const bool reopened = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reopened ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

}  // namespace

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition, DWORD, HANDLE) {
    return GuardedCall(INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED, [&] {
        return Create(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition);
    });
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        // Reads are synchronous: an OVERLAPPED is refused, and without one the count pointer is
        // the only place to report the bytes.
        if (lpOverlapped || !lpNumberOfBytesRead) return Fail(ERROR_INVALID_PARAMETER);
        *lpNumberOfBytesRead = 0;
        const auto stream = Handles::FindAs<ByteStream>(hFile);
        if (!stream) return Fail(ERROR_INVALID_HANDLE);
        const DWORD error = stream->Read(lpBuffer, nNumberOfBytesToRead, *lpNumberOfBytesRead);
        return error == ERROR_SUCCESS ? TRUE : Fail(error);
    });
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        if (lpOverlapped || !lpNumberOfBytesWritten) return Fail(ERROR_INVALID_PARAMETER);
        *lpNumberOfBytesWritten = 0;
        // The lookup asks for a ByteStream, so a handle of another kind, such as a folder search,
        // counts as invalid. The count is already 0 by then.
        const auto stream = Handles::FindAs<ByteStream>(hFile);
        if (!stream) return Fail(ERROR_INVALID_HANDLE);
        const DWORD error = stream->Write(lpBuffer, nNumberOfBytesToWrite, *lpNumberOfBytesWritten);
        return error == ERROR_SUCCESS ? TRUE : Fail(error);
    });
}
