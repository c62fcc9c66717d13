#pragma once

#include <cstdint>
#include <string>

namespace Varnex::Core {

struct LocalTimeInfo {
    std::uint32_t millisecond = 0;
    std::uint32_t second = 0;
    std::uint32_t minute = 0;
    std::uint32_t hour = 0;
    std::uint32_t day = 0;
    std::uint32_t month = 0;
    std::uint32_t year = 0;
    std::string dayName;
    std::string monthName;
};

// Facts about this machine and process. Implementations hold no state, so one object
// may serve any number of threads.
class SystemInfoCollector {
public:
    virtual ~SystemInfoCollector() = default;

    virtual LocalTimeInfo LocalTime() = 0;
    virtual std::string NewGuid() = 0;
    virtual std::string Fingerprint() = 0;
    virtual std::wstring AppDataPath() = 0;
    virtual std::string OsName() = 0;
    virtual std::string UserName() = 0;
    virtual bool IsElevated() = 0;
    virtual bool RunElevated(const std::string& arguments) = 0;
};

}  // namespace Varnex::Core
