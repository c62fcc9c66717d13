#include "core/app_context.h"

#include <utility>

#include "core/worker.h"

namespace Varnex::Core {

AppContext& AppContext::Instance() {
    static AppContext context;
    return context;
}

AppContext::AppContext() : worker_(std::make_unique<Worker>()) {}

AppContext::~AppContext() = default;

std::string AppContext::ConfigUrl() const {
    std::lock_guard<std::mutex> guard(lock_);
    return configUrl_;
}

void AppContext::SetConfigUrl(std::string url) {
    std::lock_guard<std::mutex> guard(lock_);
    configUrl_ = std::move(url);
}

std::shared_ptr<WebBrowser> AppContext::ChosenBrowser() const {
    std::lock_guard<std::mutex> guard(lock_);
    return chosenBrowser_;
}

void AppContext::SetChosenBrowser(std::shared_ptr<WebBrowser> browser) {
    std::shared_ptr<WebBrowser> previous;
    {
        std::lock_guard<std::mutex> guard(lock_);
        previous = std::exchange(chosenBrowser_, std::move(browser));
    }
    // The old browser is released outside the lock.
}

std::int32_t AppContext::ExtensionVariant() const {
    std::lock_guard<std::mutex> guard(lock_);
    return extensionVariant_;
}

void AppContext::SetExtensionVariant(std::int32_t variant) {
    std::lock_guard<std::mutex> guard(lock_);
    extensionVariant_ = variant;
}

}  // namespace Varnex::Core
