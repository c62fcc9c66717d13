#include "winapi/src/base/handles.h"

#include <map>
#include <mutex>

namespace Varnex::WinApi::Handles {
namespace {

struct Entry {
    std::shared_ptr<Object> object;
    bool inheritable = false;
};

// Handle values are multiples of four, as on Windows, and never reused.
class Table {
public:
    HANDLE Add(std::shared_ptr<Object> object, bool inheritable) {
        std::lock_guard<std::mutex> guard(lock_);
        next_ += 4;
        entries_[next_] = Entry{std::move(object), inheritable};
        return reinterpret_cast<HANDLE>(next_);
    }

    std::shared_ptr<Object> Find(HANDLE handle) {
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = entries_.find(Key(handle));
        return found == entries_.end() ? nullptr : found->second.object;
    }

    bool Remove(HANDLE handle, const std::function<bool(const Object&)>& accepts) {
        std::shared_ptr<Object> released;  // destroyed after the lock is given up
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = entries_.find(Key(handle));
        if (found == entries_.end() || !accepts(*found->second.object)) return false;
        released = std::move(found->second.object);
        entries_.erase(found);
        return true;
    }

    bool SetInheritable(HANDLE handle, bool inheritable) {
        std::lock_guard<std::mutex> guard(lock_);
        const auto found = entries_.find(Key(handle));
        if (found == entries_.end()) return false;
        found->second.inheritable = inheritable;
        return true;
    }

    std::vector<std::shared_ptr<Object>> InheritableObjects() {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<std::shared_ptr<Object>> objects;
        for (const auto& [key, entry] : entries_) {
            if (entry.inheritable) objects.push_back(entry.object);
        }
        return objects;
    }

private:
    static std::uintptr_t Key(HANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

    std::mutex lock_;
    std::uintptr_t next_ = 0x100;
    std::map<std::uintptr_t, Entry> entries_;
};

Table& TheTable() {
    static Table* table = new Table;  // outlives static destruction: handles may close late
    return *table;
}

}  // namespace

HANDLE Add(std::shared_ptr<Object> object, bool inheritable) {
    return TheTable().Add(std::move(object), inheritable);
}

std::shared_ptr<Object> Find(HANDLE handle) { return TheTable().Find(handle); }

bool Remove(HANDLE handle) {
    return TheTable().Remove(handle, [](const Object&) { return true; });
}

bool RemoveIf(HANDLE handle, const std::function<bool(const Object&)>& accepts) {
    return TheTable().Remove(handle, accepts);
}

bool SetInheritable(HANDLE handle, bool inheritable) {
    return TheTable().SetInheritable(handle, inheritable);
}

std::vector<std::shared_ptr<Object>> InheritableObjects() {
    return TheTable().InheritableObjects();
}

}  // namespace Varnex::WinApi::Handles
