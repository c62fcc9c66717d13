// A file opened with CreateFileW: its host descriptor, and the marks of its share mode,
// which go with it.
#pragma once

#include <optional>
#include <string>

#include "winapi/src/base/byte_stream.h"
#include "winapi/src/base/descriptor.h"

namespace Varnex::WinApi {

class OpenFile final : public ByteStream {
public:
    OpenFile(Descriptor&& descriptor, Descriptor&& marks)
        : descriptor_(std::move(descriptor)), marks_(std::move(marks)) {}

    DWORD Read(void* buffer, DWORD size, DWORD& read) override;
    DWORD Write(const void* data, DWORD size, DWORD& written) override;

    // The whole file from its start, leaving the file pointer where it is; nothing, with
    // the error number, when the handle cannot read.
    std::optional<std::string> Content(DWORD& error) const;

private:
    const Descriptor descriptor_;
    const Descriptor marks_;
};

}  // namespace Varnex::WinApi
