// A browser bound from the start to the kind and version a test gives, which records the
// addresses it is asked to open.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/web_browser.h"

namespace Varnex::TestSupport {

class WebBrowserDouble final : public Core::WebBrowser {
public:
    WebBrowserDouble(Type kind, Core::VersionNumbers version) : version_(std::move(version)) {
        type_ = kind;
        name_ = Names().at(kind);
    }

    std::vector<Type> Installed() override { return {type_}; }
    Type Default() override { return type_; }
    // Binds only to the kind it already stands for.
    bool InitByName(const std::string& name) override { return Init(KindFromName(name)); }
    bool Init(Type kind) override { return kind == type_; }
    Core::VersionNumbers Version() override { return version_; }
    bool Open(const std::string& url) override {
        opened.push_back(url);
        return opens;
    }

    bool opens = true;
    std::vector<std::string> opened;

private:
    Core::VersionNumbers version_;
};

}  // namespace Varnex::TestSupport
