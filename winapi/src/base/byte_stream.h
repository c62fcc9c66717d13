// What ReadFile and WriteFile work on: a handle object that bytes go in and out of (a
// pipe end, an open file).
#pragma once

#include "winapi/src/base/handles.h"

namespace Varnex::WinApi {

class ByteStream : public Handles::Object {
public:
    // ERROR_SUCCESS with the bytes read (0 at the end of a file), or an error number.
    virtual DWORD Read(void* buffer, DWORD size, DWORD& read) = 0;
    // ERROR_SUCCESS with every byte written, or an error number.
    virtual DWORD Write(const void* data, DWORD size, DWORD& written) = 0;
};

// The host's write(2) until every byte is out: ERROR_SUCCESS, or the error number of the
// failed call, with what was written before it in `written`.
DWORD WriteAll(int descriptor, const void* data, DWORD size, DWORD& written);

}  // namespace Varnex::WinApi
