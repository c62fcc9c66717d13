#include "core/package_journal.h"

namespace Varnex::Core {

void PackageJournal::RecordCheck(const std::string& name, CoreStatus status) {
    entries_[name].found = status;
    Record(name, status, 0);
}

void PackageJournal::Record(const std::string& name, CoreStatus status, int percent) {
    Entry& entry = entries_[name];
    entry.last = status;
    entry.percent = percent;
}

PackageJournal::Entry PackageJournal::Find(const std::string& name) const {
    const auto found = entries_.find(name);
    return found == entries_.end() ? Entry{} : found->second;
}

}  // namespace Varnex::Core
