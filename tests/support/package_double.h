// A package with nothing of a platform behind it, for tests that need the Core's part
// of a package only.
#pragma once

#include "core/package.h"

namespace Varnex::TestSupport {

class PackageDouble final : public Core::Package {
public:
    Core::CoreStatus Detection() override { return Core::CoreStatus::NotInstalled; }
    Core::CoreStatus Installing(const Core::Progress&) override {
        return Core::CoreStatus::InstallFailed;
    }
    Core::CoreStatus Configuring() override { return Core::CoreStatus::ConfigureFailed; }
};

}  // namespace Varnex::TestSupport
