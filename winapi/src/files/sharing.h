// Windows' share modes between the open handles of every process of the machine. Each
// handle marks on its file what access it holds and what access it denies others (the
// access its share mode leaves out), as shared open-file-description locks on bytes far
// past any data; a new open probes those marks for a conflict. The marks belong to the
// handle's own open file description, so they go when the handle closes or its process
// ends, however it ends. A short lock of the machine keeps probing and marking together.
#pragma once

#include <filesystem>

#include "winapi/src/base/descriptor.h"
#include "winapi/standin/base.h"

namespace Varnex::WinApi::Sharing {

// Kinds of access; their bits are those of FILE_SHARE_READ, _WRITE and _DELETE.
enum Access : DWORD { Read = 1, Write = 2, Delete = 4 };

// The machine's lock, held while marks are probed and then set or acted upon.
class MachineLock {
public:
    MachineLock();

private:
    const Descriptor descriptor_;
};

// The access kinds a CreateFileW access mask asks for.
DWORD AccessOf(DWORD desiredAccess);

// Marks `file` (a host descriptor open on it) as opened for `access`, sharing `share`;
// the marks live as long as the descriptor `marks` receives. ERROR_SHARING_VIOLATION when
// an open handle denies what is asked or holds what `share` leaves out.
DWORD Mark(int file, DWORD access, DWORD share, Descriptor& marks);

// What opening the file at `path` so would meet now: ERROR_SHARING_VIOLATION or
// ERROR_SUCCESS, also when it cannot be opened at all (the caller reports that its way).
DWORD Refusal(const std::filesystem::path& path, DWORD access, DWORD share, const MachineLock&);

// Whether any handle has the file open.
bool IsOpen(const std::filesystem::path& path, const MachineLock&);

}  // namespace Varnex::WinApi::Sharing
