#include "qdependent/meta_types.h"

#include <gtest/gtest.h>

#include <QMetaType>

#include "qdependent/crypto_pro_form.h"

namespace Varnex::QDependent {
namespace {

TEST(MetaTypesTest, RegisteredUnderTheirFullNames) {
    MetaTypes::Register();
    EXPECT_EQ(QMetaType::type("::Varnex::QDependent::MetaTypes::CoreStatus"),
              qMetaTypeId<MetaTypes::CoreStatus>());
    EXPECT_EQ(QMetaType::type("::Varnex::QDependent::MetaTypes::WebBrowserType"),
              qMetaTypeId<MetaTypes::WebBrowserType>());
    EXPECT_EQ(QMetaType::type("::Varnex::QDependent::MetaTypes::Certs"),
              qMetaTypeId<MetaTypes::Certs>());
    EXPECT_EQ(QMetaType::type("::Varnex::QDependent::CryptoProForm::User"),
              qMetaTypeId<CryptoProForm::User>());
}

}  // namespace
}  // namespace Varnex::QDependent
