// The handle table of the stand-in: what each HANDLE value refers to. An object lives
// while a handle refers to it or while code holds it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "winapi/standin/base.h"

namespace Varnex::WinApi::Handles {

// An object a handle can refer to (a pipe end, a process, a token, an open registry key).
class Object {
public:
    virtual ~Object() = default;
};

HANDLE Add(std::shared_ptr<Object> object, bool inheritable = false);

// Nothing for an unknown or closed handle.
std::shared_ptr<Object> Find(HANDLE handle);

template <class T>
std::shared_ptr<T> FindAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(Find(handle));
}

// False for an unknown handle.
bool Remove(HANDLE handle);
// Removes the handle only when `accepts` its object; false for an unknown handle or one it
// refuses, which then stays open.
bool RemoveIf(HANDLE handle, const std::function<bool(const Object&)>& accepts);

template <class T>
bool RemoveAs(HANDLE handle) {
    return RemoveIf(
        handle, [](const Object& object) { return dynamic_cast<const T*>(&object) != nullptr; });
}

bool SetInheritable(HANDLE handle, bool inheritable);

// The objects behind every inheritable handle, for a new process to inherit.
std::vector<std::shared_ptr<Object>> InheritableObjects();

}  // namespace Varnex::WinApi::Handles
