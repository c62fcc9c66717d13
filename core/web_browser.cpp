#include "core/web_browser.h"

namespace Varnex::Core {

const std::map<WebBrowser::Type, std::string>& WebBrowser::Names() {
    static const std::map<Type, std::string> names = {
        {Type::None, "None"},
        {Type::Yandex, "Yandex"},
        {Type::GoogleChrome, "Google Chrome"},
        {Type::MozillaFirefox, "Mozilla Firefox"},
        {Type::Opera, "Opera"},
        {Type::MicrosoftEdge, "Microsoft Edge"},
        {Type::Atom, "Атом"},
    };
    return names;
}

WebBrowser::Type WebBrowser::KindFromName(std::string_view name) {
    for (const auto& [kind, text] : Names()) {
        if (text == name) return kind;
    }
    return Type::None;
}

}  // namespace Varnex::Core
