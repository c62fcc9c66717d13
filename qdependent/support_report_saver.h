// The report for support saved on the user's desktop: this run's summary and its whole
// log (Core::SupportReportText), under a name that no file there has yet.
#pragma once

#include <filesystem>

#include "core/configuration.h"
#include "core/package_journal.h"

namespace Varnex::QDependent {

// Runs on the worker. The file's path, or an empty path when it could not be saved; both
// are logged.
std::filesystem::path SaveSupportReport(const Core::Configuration* configuration,
                                        const Core::PackageJournal& journal);

}  // namespace Varnex::QDependent
