#include "branch/browser_kinds.h"

#include <algorithm>
#include <utility>

#include "core/app_context.h"
#include "core/factory.h"

namespace Varnex::Branch::BrowserKinds {

bool IsOffered(Kind kind) { return kind == Kind::Yandex || kind == Kind::GoogleChrome; }

QString DisplayName(Kind kind) {
    switch (kind) {
        case Kind::Yandex:
            return QStringLiteral("Яндекс Браузер");
        case Kind::GoogleChrome:
            return QStringLiteral("Google Chrome");
        default:
            return {};
    }
}

QString IconPath(Kind kind) {
    switch (kind) {
        case Kind::Yandex:
            return QStringLiteral(":/branch/icons/yandex.png");
        case Kind::GoogleChrome:
            return QStringLiteral(":/branch/icons/chrome.png");
        default:
            return QStringLiteral(":/branch/icons/warning.png");
    }
}

bool Contains(const std::vector<Kind>& kinds, Kind kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::vector<Kind> Installed(const std::shared_ptr<Core::WebBrowser>& browser) {
    if (browser) return browser->Installed();
    const std::unique_ptr<Core::WebBrowser> temporary = Core::Factory<Core::WebBrowser>::Make();
    return temporary ? temporary->Installed() : std::vector<Kind>{};
}

Kind ChosenKind() {
    const auto chosen = Core::AppContext::Instance().ChosenBrowser();
    return chosen ? chosen->GetType() : Kind::None;
}

bool Choose(Kind kind) {
    std::shared_ptr<Core::WebBrowser> browser = Core::Factory<Core::WebBrowser>::Make();
    if (!browser || !browser->Init(kind)) return false;
    Core::AppContext::Instance().SetChosenBrowser(std::move(browser));
    return true;
}

}  // namespace Varnex::Branch::BrowserKinds
