// Stand-in for the Windows API: named mutexes, shared by the processes of the simulated
// machine.
#pragma once

#include "winapi/standin/base.h"

// Creates the mutex `lpName` names, or opens it when it exists: then the last error is
// ERROR_ALREADY_EXISTS, else ERROR_SUCCESS. The name lives as long as any process holds a
// handle to it; a process that ends lets go of its handles. "Local\\" or no prefix names it
// in the user's session, "Global\\" on the machine; the rest of the name is compared with
// its case and may not hold a backslash (ERROR_PATH_NOT_FOUND). No name, or an empty one,
// makes a mutex of this process alone. The handle is inheritable when the attributes say
// so, but no child is given it. Ownership is not kept: bInitialOwner changes nothing, and
// no wait on a mutex is possible.
HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner,
                           LPCWSTR lpName);
