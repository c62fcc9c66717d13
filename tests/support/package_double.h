// A package with nothing of a platform behind it, for tests that need the Core's part
// of a package only. Each operation gives what the test set (by default a package that
// is missing and cannot be had) and is recorded by name.
#pragma once

#include <string>
#include <vector>

#include "core/package.h"

namespace Varnex::TestSupport {

class PackageDouble final : public Core::Package {
public:
    Core::CoreStatus Detection() override {
        calls.push_back("Detection");
        return detection;
    }
    Core::CoreStatus Installing(const Core::Progress& progress) override {
        calls.push_back("Installing");
        for (const int percent : progressSteps) {
            if (progress) progress(percent);
        }
        return installing;
    }
    Core::CoreStatus Configuring() override {
        calls.push_back("Configuring");
        return configuring;
    }

    Core::CoreStatus detection = Core::CoreStatus::NotInstalled;
    Core::CoreStatus installing = Core::CoreStatus::InstallFailed;
    Core::CoreStatus configuring = Core::CoreStatus::ConfigureFailed;
    // The percentages Installing passes on before it returns.
    std::vector<int> progressSteps;
    std::vector<std::string> calls;
};

}  // namespace Varnex::TestSupport
