#include "core/package_operations.h"

#include "core/log.h"
#include "core/text.h"

namespace Varnex::Core {
namespace {

using Log::Stage;

void Report(const StatusReport& report, const Package& package, CoreStatus status,
            int percent = 0) {
    if (report) report(package.GuiName(), status, percent);
}

}  // namespace

bool CheckingPackages(const std::string& groupName, const PackageList& packages,
                      const StatusReport& report) {
    const std::string subject = "CheckingPackages: " + LogSafe(groupName);
    Log::WriteStage(subject, Stage::Start);
    bool result = true;
    for (const auto& package : packages) {
        if (package->Hide()) continue;
        const bool present = package->Detection() == CoreStatus::Ok;
        Report(report, *package, present ? CoreStatus::Ok : CoreStatus::NotInstalled);
        result = result && present;
    }
    Log::WriteStage(subject, result ? Stage::Successful : Stage::Unsuccessful);
    return result;
}

bool InstallingAndConfiguringPackages(const std::string& groupName, const PackageList& packages,
                                      const StatusReport& report) {
    const std::string subject = "InstallingAndConfiguringPackages: " + LogSafe(groupName);
    Log::WriteStage(subject, Stage::Start);
    bool result = true;
    for (const auto& package : packages) {
        if (package->Hide()) continue;
        // The step first, so that a failure before it does not skip the package.
        result = InstallAndConfigure(*package, report) && result;
    }
    Log::WriteStage(subject, result ? Stage::Successful : Stage::Unsuccessful);
    return result;
}

bool InstallAndConfigure(Package& package, const StatusReport& report) {
    if (package.Detection() == CoreStatus::Ok) {
        const bool configured = package.Configuring() == CoreStatus::Ok;
        Report(report, package,
               configured ? CoreStatus::AlreadyInstalled : CoreStatus::ConfigureFailed);
        return configured;
    }

    const Progress relay = [&](int percent) {
        Report(report, package, CoreStatus::InProgress, percent);
    };
    const CoreStatus installed = package.Installing(relay);
    Report(report, package, installed);
    if (installed == CoreStatus::Ok || installed == CoreStatus::AlreadyInstalled) {
        if (package.Configuring() == CoreStatus::Ok) return true;
        Report(report, package, CoreStatus::ConfigureFailed);
    }
    return !package.MandatoryDelivery();
}

}  // namespace Varnex::Core
