#include "core/factory.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/scoped_maker.h"

namespace Varnex::Core {
namespace {

struct Product {
    int made;
};
using ProductFactory = Factory<Product, int>;

std::unique_ptr<Product> Times(int factor, int value) {
    return std::make_unique<Product>(Product{factor * value});
}

TEST(FactoryTest, ScopedMakerPutsThePreviousMakerBack) {
    EXPECT_EQ(ProductFactory::Make(1), nullptr);  // nothing installed: no realization
    ProductFactory::Install([](int value) { return Times(2, value); });
    {
        TestSupport::ScopedMaker<Product, int> scoped([](int value) { return Times(3, value); });
        EXPECT_EQ(ProductFactory::Make(5)->made, 15);
        scoped.Install(nullptr);
        EXPECT_EQ(ProductFactory::Make(5), nullptr);
    }
    EXPECT_EQ(ProductFactory::Make(5)->made, 10);
    EXPECT_NE(ProductFactory::Install(nullptr), nullptr);
    EXPECT_EQ(ProductFactory::Make(5), nullptr);
}

}  // namespace
}  // namespace Varnex::Core
