// A named mutex of the user's session: the first process to name it creates it, and a
// later one learns that it exists, as long as a process holds it.
#pragma once

#include <memory>
#include <string>

namespace Varnex::Platform {

template <class Traits>
class ScopedHandle;
struct KernelHandleTraits;

class SessionMutex {
public:
    // Creates or opens "Local\\" + `name` (UTF-8, no backslash) and holds it while this
    // object lives. When Windows refuses, nothing is held and the name counts as new.
    explicit SessionMutex(const std::string& name);
    ~SessionMutex();
    SessionMutex(const SessionMutex&) = delete;
    SessionMutex& operator=(const SessionMutex&) = delete;

    // True when another holder had the name before.
    bool AlreadyExisted() const { return alreadyExisted_; }

private:
    std::unique_ptr<ScopedHandle<KernelHandleTraits>> mutex_;
    bool alreadyExisted_ = false;
};

// Restores the top-level window with this title and brings it in front of the others.
// False when there is none, or Windows keeps it behind.
bool ShowWindowInFront(const std::string& title);

}  // namespace Varnex::Platform
