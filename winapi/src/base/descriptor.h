// A host file descriptor with one owner, closed with it.
#pragma once

#include <unistd.h>

#include <utility>

namespace Varnex::WinApi {

class Descriptor {
public:
    explicit Descriptor(int descriptor = -1) noexcept : descriptor_(descriptor) {}
    ~Descriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(descriptor_, other.descriptor_);
        return *this;
    }

    int Get() const noexcept { return descriptor_; }

private:
    int descriptor_;
};

}  // namespace Varnex::WinApi
