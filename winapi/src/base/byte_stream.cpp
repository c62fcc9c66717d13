#include "winapi/src/base/byte_stream.h"

#include <unistd.h>

#include <cerrno>

#include "winapi/src/base/errno_mapping.h"

namespace Varnex::WinApi {

DWORD WriteAll(int descriptor, const void* data, DWORD size, DWORD& written) {
    written = 0;
    const char* bytes = static_cast<const char*>(data);
    while (written < size) {
        const ssize_t count = ::write(descriptor, bytes + written, size - written);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return ErrorFromErrno(errno);
        written += static_cast<DWORD>(count);
    }
    return ERROR_SUCCESS;
}

}  // namespace Varnex::WinApi
