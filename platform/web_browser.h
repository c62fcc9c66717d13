// The browsers of this Windows: which supported ones are installed (the Start-menu
// Internet clients), which one is the user's default (the https UserChoice), their
// versions (the uninstall lists) and opening an address in one (the shell).
#pragma once

#include <string>
#include <string_view>

#include "core/web_browser.h"

namespace Varnex::Platform {

class WebBrowser final : public Core::WebBrowser {
public:
    // The kind whose test text occurs in a Start-menu client name or a program
    // identifier, rows tried in order; None when no row matches.
    static Type KindFromRegistryName(std::string_view text);

    std::vector<Type> Installed() override;
    Type Default() override;
    bool InitByName(const std::string& name) override;
    bool Init(Type kind) override;
    Core::VersionNumbers Version() override;
    // Only an http or https address is opened, handed to the browser as one argument.
    bool Open(const std::string& url) override;

private:
    std::wstring command_;  // the registered open command, as FindBin gives it
};

// The command line registered to open the browser of that kind, from the current user's
// Start-menu Internet clients, else the machine's; empty when neither has one.
std::wstring FindBin(Core::WebBrowser::Type kind);

}  // namespace Varnex::Platform
