// Sets the application's chosen browser for one test and puts the previous one back.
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

}  // namespace Varnex::BranchTests
