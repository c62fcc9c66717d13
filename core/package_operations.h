// The walks over a group of packages that the wizard's check and configuration steps run:
// each visible package in list order, every one visited whatever the others gave.
#pragma once

#include <functional>
#include <string>

#include "core/core_status.h"
#include "core/package.h"

namespace Varnex::Core {

// Hears of one package: its gui name, its status and, for InProgress, the percentage
// (0 otherwise). May be empty, which reports nothing.
using StatusReport = std::function<void(const std::string& name, CoreStatus status, int percent)>;

// True when every visible package is present and new enough.
bool CheckingPackages(const std::string& groupName, const PackageList& packages,
                      const StatusReport& report);

// True when every visible package ended in an acceptable state.
bool InstallingAndConfiguringPackages(const std::string& groupName, const PackageList& packages,
                                      const StatusReport& report);

// Configures a package that is present; installs and then configures one that is not. A
// failed install fails only a mandatory package, a failed configuration of a package
// that was present fails any.
bool InstallAndConfigure(Package& package, const StatusReport& report);

}  // namespace Varnex::Core
