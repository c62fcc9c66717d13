/*
 * Keeps share modes as one-byte advisory locks at seven offsets: three for access held, three for
 * access denied, one for being open at all. Mark takes a MachineLock, asks Conflict, then sets its
 * bytes; Refusal and IsOpen only probe, and their MachineLock parameter obliges the caller to hold
 * the lock meanwhile. Each of the three probes through a freshly opened description, so other
 * handles of the same process count too.
 */
#include "winapi/src/files/sharing.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "winapi/src/base/errno_mapping.h"
#include "winapi/src/machine/machine.h"
#include "winapi/standin/files.h"

namespace Varnex::WinApi::Sharing {
namespace {

// Far past the end of any file the machine holds; the marks take no room on the disk.
constexpr off_t MarksStart = 0x7FFFFFFF00000000;
constexpr DWORD Kinds[] = {Read, Write, Delete};
constexpr off_t OpenMark = MarksStart + 6;

// Write has index 1, so it is held at MarksStart + 1 and denied at MarksStart + 4.
off_t Index(DWORD kind) { return kind == Read ? 0 : kind == Write ? 1 : 2; }
off_t HoldsMark(DWORD kind) { return MarksStart + Index(kind); }
off_t DeniesMark(DWORD kind) { return MarksStart + 3 + Index(kind); }

struct flock Lock(short type, off_t mark) {
    // Zeroed because the F_OFD commands demand an l_pid of 0.
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = mark;
    lock.l_len = 1;
    return lock;
}

// Whether a handle other than the one of `descriptor` set the mark.
bool IsMarked(int descriptor, off_t mark) {
    // A write lock clashes with the read locks SetMark places, so asking about one finds them;
    // F_OFD_GETLK itself places nothing.
    struct flock probe = Lock(F_WRLCK, mark);
    if (::fcntl(descriptor, F_OFD_GETLK, &probe) != 0) {
        throw std::system_error(errno, std::generic_category(), "probe a share mark");
    }
    return probe.l_type != F_UNLCK;
}

void SetMark(int descriptor, off_t mark) {
    struct flock lock = Lock(F_RDLCK, mark);
    if (::fcntl(descriptor, F_OFD_SETLK, &lock) != 0) {
        throw std::system_error(errno, std::generic_category(), "set a share mark");
    }
}

DWORD Conflict(int descriptor, DWORD access, DWORD share) {
    if (access == 0) return ERROR_SUCCESS;  // no access to the data: no sharing either
    // Asking for Read while sharing Read and Write fails if another handle denies Read (mark 3) or
    // holds Delete (mark 2).
    for (const DWORD kind : Kinds) {
        if ((access & kind) && IsMarked(descriptor, DeniesMark(kind))) {
            return ERROR_SHARING_VIOLATION;
        }
        if (!(share & kind) && IsMarked(descriptor, HoldsMark(kind))) {
            return ERROR_SHARING_VIOLATION;
        }
    }
    return ERROR_SUCCESS;
}

// An open file description of its own on a file, for reading, as shared locks need.
Descriptor OwnDescription(const std::filesystem::path& path) {
    return Descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

}  // namespace

// Each MachineLock locks a description of its own, so a second one taken while the first lives
// waits for it, even in one thread: do not call Mark while holding one.
MachineLock::MachineLock()
    : descriptor_(
          ::open((Machine::Root() / ".sharing.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (descriptor_.Get() < 0) {
        throw std::system_error(errno, std::generic_category(), "open the sharing lock");
    }
    while (::flock(descriptor_.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "lock the sharing lock");
        }
    }
}

DWORD AccessOf(DWORD desiredAccess) {
    return ((desiredAccess & GENERIC_READ) ? Read : 0) |
           ((desiredAccess & GENERIC_WRITE) ? Write : 0);
}

DWORD Mark(int file, DWORD access, DWORD share, Descriptor& marks) {
    // Reopening through /proc gives a new description; a duplicated descriptor would share the old
    // one and its locks.
    Descriptor own = OwnDescription("/proc/self/fd/" + std::to_string(file));
    if (own.Get() < 0) return ErrorFromErrno(errno);
    const MachineLock lock;
    if (const DWORD refused = Conflict(own.Get(), access, share)) return refused;
    if (access != 0) {
        for (const DWORD kind : Kinds) {
            if (access & kind) SetMark(own.Get(), HoldsMark(kind));
            if (!(share & kind)) SetMark(own.Get(), DeniesMark(kind));
        }
    }
    // Set even when access is 0, so that IsOpen sees such handles as well.
    SetMark(own.Get(), OpenMark);
    marks = std::move(own);
    return ERROR_SUCCESS;
}

DWORD Refusal(const std::filesystem::path& path, DWORD access, DWORD share, const MachineLock&) {
    const Descriptor own = OwnDescription(path);
    return own.Get() < 0 ? ERROR_SUCCESS : Conflict(own.Get(), access, share);
}

bool IsOpen(const std::filesystem::path& path, const MachineLock&) {
    const Descriptor own = OwnDescription(path);
    return own.Get() >= 0 && IsMarked(own.Get(), OpenMark);
}

}  // namespace Varnex::WinApi::Sharing
