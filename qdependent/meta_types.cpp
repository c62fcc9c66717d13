#include "qdependent/meta_types.h"

namespace Varnex::QDependent::MetaTypes {

void Register() {
    qRegisterMetaType<CoreStatus>("::Varnex::QDependent::MetaTypes::CoreStatus");
    qRegisterMetaType<WebBrowserType>("::Varnex::QDependent::MetaTypes::WebBrowserType");
    qRegisterMetaType<Certs>("::Varnex::QDependent::MetaTypes::Certs");
}

}  // namespace Varnex::QDependent::MetaTypes
