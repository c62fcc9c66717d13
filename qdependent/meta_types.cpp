#include "qdependent/meta_types.h"

#include "qdependent/crypto_pro_form.h"

namespace Varnex::QDependent::MetaTypes {

void Register() {
    qRegisterMetaType<CoreStatus>("::Varnex::QDependent::MetaTypes::CoreStatus");
    qRegisterMetaType<WebBrowserType>("::Varnex::QDependent::MetaTypes::WebBrowserType");
    qRegisterMetaType<Certs>("::Varnex::QDependent::MetaTypes::Certs");
    qRegisterMetaType<CryptoProForm::User>("::Varnex::QDependent::CryptoProForm::User");
}

}  // namespace Varnex::QDependent::MetaTypes
