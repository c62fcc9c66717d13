// How the Core obtains platform objects without naming a platform class: the program's
// composition root installs a maker per product at start; a product with no maker gives
// nothing, and the caller logs "no realization".
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace Varnex::Core {

template <class Product, class... Args>
class Factory {
public:
    using Maker = std::function<std::unique_ptr<Product>(Args...)>;

    // An empty maker makes the factory supply nothing. Returns the maker it replaces.
    static Maker Install(Maker maker) {
        std::lock_guard<std::mutex> guard(Lock());
        std::swap(Slot(), maker);
        return maker;
    }

    static std::unique_ptr<Product> Make(Args... args) {
        Maker maker;
        {
            std::lock_guard<std::mutex> guard(Lock());
            maker = Slot();
        }
        return maker ? maker(std::forward<Args>(args)...) : nullptr;
    }

private:
    static Maker& Slot() {
        static Maker maker;
        return maker;
    }
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
};

}  // namespace Varnex::Core
