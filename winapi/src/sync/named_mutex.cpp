// Named mutexes over lock files of the machine's folder. Every handle to a named mutex
// holds a read lock on its name's file (an open-file-description lock, which the system
// drops when the last descriptor closes or the process ends); whoever gets the write lock
// finds nobody holding the name, so creates it, and turns the lock into a read lock in
// one step.
#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "winapi/src/base/descriptor.h"
#include "winapi/src/base/errno_mapping.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/base/handles.h"
#include "winapi/src/crypto/sha256.h"
#include "winapi/src/machine/machine.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

namespace fs = std::filesystem;
using namespace Varnex::WinApi;

namespace {

class Mutex final : public Handles::Object {
public:
    explicit Mutex(Descriptor lockFile = Descriptor()) : lockFile_(std::move(lockFile)) {}

private:
    Descriptor lockFile_;  // none for a mutex without a name
};

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Names are compared with their case and may hold any character but a backslash: the file
// is named by the digest of the name.
std::string Digest(const std::string& text) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : Sha256::Of(text)) {
        hex += Hex[byte >> 4];
        hex += Hex[byte & 0x0F];
    }
    return hex;
}

// The lock file of a name: the session's namespace ("Local\\" or no prefix) or the
// machine's ("Global\\").
std::optional<fs::path> LockFile(std::wstring_view name, DWORD& error) {
    std::string space = "session";
    if (StartsWith(name, L"Global\\")) {
        space = "global";
        name.remove_prefix(7);
    } else if (StartsWith(name, L"Local\\")) {
        name.remove_prefix(6);
    }
    const auto utf8 = Text::WideToUtf8(name);
    if (!utf8 || name.find(L'\\') != std::wstring_view::npos) {
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    return Machine::Root() / "objects" / space / Digest(*utf8);
}

bool Lock(int file, short type, int command) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    int result;
    do {
        result = ::fcntl(file, command, &lock);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Opens the name's file with a read lock; `existed` tells whether another handle held it.
DWORD Hold(const fs::path& path, Descriptor& file, bool& existed) {
    fs::create_directories(path.parent_path());
    file = Descriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (file.Get() < 0) return ErrorFromErrno(errno);
    if (Lock(file.Get(), F_WRLCK, F_OFD_SETLK)) {
        existed = false;
        return Lock(file.Get(), F_RDLCK, F_OFD_SETLK) ? ERROR_SUCCESS : ErrorFromErrno(errno);
    }
    if (errno != EAGAIN && errno != EACCES) return ErrorFromErrno(errno);
    existed = true;
    // A creator holds the write lock only for a moment.
    return Lock(file.Get(), F_RDLCK, F_OFD_SETLKW) ? ERROR_SUCCESS : ErrorFromErrno(errno);
}

}  // namespace

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL, LPCWSTR lpName) {
    return GuardedCall<HANDLE>(nullptr, ERROR_PATH_NOT_FOUND, [&]() -> HANDLE {
        const bool inheritable = lpMutexAttributes && lpMutexAttributes->bInheritHandle;
        bool existed = false;
        Descriptor file;
        if (lpName && *lpName) {
            DWORD error = ERROR_SUCCESS;
            const auto path = LockFile(lpName, error);
            if (path) error = Hold(*path, file, existed);
            if (error != ERROR_SUCCESS) {
                SetLastError(error);
                return nullptr;
            }
        }
        const HANDLE handle = Handles::Add(std::make_shared<Mutex>(std::move(file)), inheritable);
        SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return handle;
    });
}
