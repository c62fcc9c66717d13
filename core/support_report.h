// The report a user saves for the bank's support when something failed: a short summary
// of this run, then the run's whole log. The summary tells nothing of the user that the
// log does not tell already.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/package_journal.h"
#include "core/system_info_collector.h"

namespace Varnex::Core {

class Configuration;

struct SupportReportPackage {
    std::string name;
    std::string minimumVersion;  // empty when any version will do
    PackageJournal::Entry journal;
};

struct SupportReportFacts {
    std::string program;  // its name and version
    std::string runGuid;
    std::string fingerprint;
    std::string osName;
    bool elevated = false;
    std::string configUrl;
    bool configurationLoaded = false;
    std::vector<SupportReportPackage> packages;
    std::string browser;  // the chosen browser's name and version; empty when none is chosen
};

// This run's facts: the application context's, the Windows generation from `collector`,
// every package of `configuration` (which may be null) with what `journal` learnt of it,
// and the chosen browser.
SupportReportFacts GatherSupportReportFacts(std::string program, const Configuration* configuration,
                                            const PackageJournal& journal,
                                            SystemInfoCollector& collector);

// One fact a line, each line ending in "\n". Outside text is made fit for one line.
std::string SupportReportSummary(const SupportReportFacts& facts);

// The file's bytes: a UTF-8 byte-order mark, the summary, then the log, or a note that it
// could not be read; every line ends in "\r\n", which every Windows editor reads.
std::string SupportReportText(const std::string& summary, const std::optional<std::string>& log);

// "Отчёт Мелвар 2027-01-03 15.40.12.txt" (UTF-8) for number 1, "... 15.40.12 (2).txt" for
// 2 and on. Windows allows no ":" in a file name, hence the dots of the time.
std::string SupportReportFileName(const LocalTimeInfo& time, int number);

}  // namespace Varnex::Core
