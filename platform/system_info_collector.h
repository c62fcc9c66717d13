// Facts about this machine and process, asked of Windows.
#pragma once

#include <string>

#include "core/system_info_collector.h"

namespace Varnex::Platform {

// English names of a Windows day of the week (0 = Sunday) and of a month (1-12);
// empty outside the tables.
std::string DayName(unsigned day);
std::string MonthName(unsigned month);

class SystemInfoCollector final : public Core::SystemInfoCollector {
public:
    Core::LocalTimeInfo LocalTime() override;
    std::string NewGuid() override;
    std::string Fingerprint() override;
    std::wstring AppDataPath() override;
    std::string OsName() override;
    std::string UserName() override;
    bool IsElevated() override;
    bool RunElevated(const std::string& arguments) override;
};

}  // namespace Varnex::Platform
