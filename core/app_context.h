// The process-wide facts of this run, created on first use.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace Varnex::QDependent {
class Application;
}

namespace Varnex::Core {

class WebBrowser;
class Worker;

// Which signing extension the user needs.
enum ExtensionVariant : std::int32_t {
    NoExtension = 0,
    CryptoProExtension = 1,
    InfotecsExtension = 2
};

class AppContext {
public:
    static AppContext& Instance();

    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;
    ~AppContext();

    // Written once by start-up before any job is posted; read-only afterwards.
    QDependent::Application* application = nullptr;
    bool elevated = false;
    std::string runGuid;
    std::string fingerprint;
    std::filesystem::path dataFolder;
    std::filesystem::path downloadsFolder;

    Worker* worker() const { return worker_.get(); }

    // Written by the GUI thread and read by jobs, so these go through the context's lock.
    std::string ConfigUrl() const;
    void SetConfigUrl(std::string url);
    // A copy: the caller keeps the browser alive even if a screen replaces it meanwhile.
    std::shared_ptr<WebBrowser> ChosenBrowser() const;
    void SetChosenBrowser(std::shared_ptr<WebBrowser> browser);
    std::int32_t ExtensionVariant() const;
    void SetExtensionVariant(std::int32_t variant);

private:
    AppContext();

    std::unique_ptr<Worker> worker_;
    mutable std::mutex lock_;
    std::string configUrl_;
    std::shared_ptr<WebBrowser> chosenBrowser_;
    std::int32_t extensionVariant_ = NoExtension;
};

}  // namespace Varnex::Core
