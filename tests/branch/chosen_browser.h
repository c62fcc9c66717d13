// The application's chosen browser in tests: set for one test and put back afterwards, and
// read as its kind.
#pragma once

#include <memory>
#include <utility>

#include "core/app_context.h"
#include "core/web_browser.h"

namespace Varnex::BranchTests {

class ChosenBrowser {
public:
    explicit ChosenBrowser(std::shared_ptr<Core::WebBrowser> browser)
        : previous_(Core::AppContext::Instance().ChosenBrowser()) {
        Core::AppContext::Instance().SetChosenBrowser(std::move(browser));
    }
    ~ChosenBrowser() { Core::AppContext::Instance().SetChosenBrowser(previous_); }
    ChosenBrowser(const ChosenBrowser&) = delete;
    ChosenBrowser& operator=(const ChosenBrowser&) = delete;

private:
    std::shared_ptr<Core::WebBrowser> previous_;
};

// The kind of the chosen browser, None when there is none.
inline Core::WebBrowser::Type ChosenKind() {
    const auto chosen = Core::AppContext::Instance().ChosenBrowser();
    return chosen ? chosen->GetType() : Core::WebBrowser::Type::None;
}

}  // namespace Varnex::BranchTests
