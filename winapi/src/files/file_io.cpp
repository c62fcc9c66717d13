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
#include "winapi/src/machine/machine.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

using namespace Varnex::WinApi;

namespace {

// The stream behind a file handle. ReadFile and WriteFile reach it through ByteStream, so they
// need not know that it is a file.
class OpenFile final : public ByteStream {
public:
    explicit OpenFile(Descriptor&& descriptor) : descriptor_(std::move(descriptor)) {}

    DWORD Read(void* buffer, DWORD size, DWORD& read) override {
        ssize_t count;
        do {
            // A signal can interrupt read before any byte arrives. That is no failure of the file,
            // so the call is repeated.
            count = ::read(descriptor_.Get(), buffer, size);
        } while (count < 0 && errno == EINTR);
        if (count < 0) return ErrorFromErrno(errno);
        // At the end of the file count is 0, which is reported as success with nothing read.
        read = static_cast<DWORD>(count);
        return ERROR_SUCCESS;
    }

    DWORD Write(const void* data, DWORD size, DWORD& written) override {
        return WriteAll(descriptor_.Get(), data, size, written);
    }

private:
    const Descriptor descriptor_;
};

// The host's open(2) flags for an access mask and a creation disposition; nothing for a
// disposition Windows does not have.
std::optional<int> OpenFlags(DWORD access, DWORD disposition) {
    const bool reads = access & GENERIC_READ;
    const bool writes = access & GENERIC_WRITE;
    // Access with neither generic bit opens read-only; other rights in the mask are not looked at.
    int flags = O_CLOEXEC | (reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY);
    switch (disposition) {
        case CREATE_NEW:
            // O_EXCL makes the host check for the name and create it in one step, so another
            // process cannot slip in between.
            return flags | O_CREAT | O_EXCL;
        case CREATE_ALWAYS:
            return flags | O_CREAT | O_TRUNC;
        case OPEN_EXISTING:
            return flags;
        case OPEN_ALWAYS:
            return flags | O_CREAT;
        case TRUNCATE_EXISTING:
            return flags | O_TRUNC;
        default:
            return std::nullopt;
    }
}

HANDLE Failed(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Checks the arguments, translates the name to a host path, opens it and wraps the descriptor in a
// handle. Failures go through Failed, which leaves the number for GetLastError.
HANDLE Create(LPCWSTR name, DWORD access, DWORD disposition) {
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
    // Has to come before open, after which a file just created could not be told from one that was
    // already there.
    const bool existed = ::stat(host->c_str(), &status) == 0;
    // The host would let a folder be opened for reading, so it is turned away here.
    if (existed && S_ISDIR(status.st_mode)) return Failed(ERROR_ACCESS_DENIED);
    Descriptor file(::open(host->c_str(), *flags, 0644));
    if (file.Get() < 0) {
        // Saved at once because the stat below may overwrite errno.
        const int number = errno;
        // A missing folder on the way is a missing path, a missing last name a missing file.
        const bool folderMissing =
            number == ENOENT && ::stat(host->parent_path().c_str(), &status) != 0;
        // Opening C:\a\b.txt without a folder a gives ERROR_PATH_NOT_FOUND; when a exists, ENOENT
        // goes through ErrorFromErrno.
        return Failed(folderMissing      ? ERROR_PATH_NOT_FOUND
                      : number == EEXIST ? ERROR_FILE_EXISTS
                                         : ErrorFromErrno(number));
    }
    HANDLE handle = Handles::Add(std::make_shared<OpenFile>(std::move(file)));
    // The last error is set on success too: it is how a caller learns that CREATE_ALWAYS or
    // OPEN_ALWAYS met an existing file.
    const bool reopened = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    SetLastError(reopened ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

}  // namespace

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD, HANDLE) {
    return GuardedCall(INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED,
                       [&] { return Create(lpFileName, dwDesiredAccess, dwCreationDisposition); });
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
