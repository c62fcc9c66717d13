// What this run has learnt of each package, by its gui name, from the reports of the
// group walks: what the last check found and the last status reported. The report for
// support reads it. The connector's jobs write and read it, all on the worker thread.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "core/core_status.h"

namespace Varnex::Core {

class PackageJournal {
public:
    struct Entry {
        std::optional<CoreStatus> found;  // Ok or NotInstalled, from the last check
        std::optional<CoreStatus> last;
        int percent = 0;  // of the last report, for InProgress
    };

    // A check's report is what detection found, and the package's last status too.
    void RecordCheck(const std::string& name, CoreStatus status);
    void Record(const std::string& name, CoreStatus status, int percent);

    // Empty for a package nothing was reported of.
    Entry Find(const std::string& name) const;

private:
    std::map<std::string, Entry> entries_;
};

}  // namespace Varnex::Core
