// One end of an anonymous pipe: a file descriptor of the host, closed with the last
// handle. Data looked at by PeekNamedPipe stays here until it is read.
#pragma once

#include <mutex>
#include <string>

#include "winapi/src/base/byte_stream.h"
#include "winapi/src/base/descriptor.h"

namespace Varnex::WinApi {

class PipeEnd final : public ByteStream {
public:
    explicit PipeEnd(Descriptor&& descriptor) : descriptor_(std::move(descriptor)) {}

    int HostDescriptor() const { return descriptor_.Get(); }

    // Blocks until some data or the end of the pipe. Returns ERROR_SUCCESS with the bytes
    // read, ERROR_BROKEN_PIPE when every write end has gone, or another error number.
    DWORD Read(void* buffer, DWORD size, DWORD& read) override;
    // ERROR_NO_DATA when no reader is left.
    DWORD Write(const void* data, DWORD size, DWORD& written) override;

    // What can be read now without blocking; copies up to `size` bytes of it when a
    // buffer is given. ERROR_BROKEN_PIPE when nothing is left and no writer remains.
    DWORD Peek(void* buffer, DWORD size, DWORD& copied, DWORD& available);

private:
    // Moves what the descriptor holds now into pending_. Called with lock_ held.
    DWORD FillPending(std::size_t wanted);

    const Descriptor descriptor_;
    std::mutex lock_;
    std::string pending_;
};

}  // namespace Varnex::WinApi
