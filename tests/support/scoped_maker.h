// Installs a maker for one test's lifetime and puts the previous one back afterwards, so
// that no double outlives the test that installed it.
#pragma once

#include <utility>

#include "core/factory.h"

namespace Varnex::TestSupport {

template <class Product, class... Args>
class ScopedMaker {
public:
    using Factory = Core::Factory<Product, Args...>;

    explicit ScopedMaker(typename Factory::Maker maker)
        : previous_(Factory::Install(std::move(maker))) {}
    ~ScopedMaker() { Factory::Install(std::move(previous_)); }
    ScopedMaker(const ScopedMaker&) = delete;
    ScopedMaker& operator=(const ScopedMaker&) = delete;

    // Replaces this scope's maker; the previous one still comes back at the end.
    void Install(typename Factory::Maker maker) { Factory::Install(std::move(maker)); }

private:
    typename Factory::Maker previous_;
};

}  // namespace Varnex::TestSupport
