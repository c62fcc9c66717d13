// A time source that always answers 5 December 2022, 14:03:07.123 (a Monday).
#pragma once

#include "core/system_info_collector.h"

namespace Varnex::TestSupport {

class FixedClock final : public Core::SystemInfoCollector {
public:
    Core::LocalTimeInfo LocalTime() override {
        return {123, 7, 3, 14, 5, 12, 2022, "Mon", "December"};
    }
    std::string NewGuid() override { return {}; }
    std::string Fingerprint() override { return "none"; }
    std::wstring AppDataPath() override { return {}; }
    std::string OsName() override { return "Unavailable"; }
    std::string UserName() override { return "Unavailable"; }
    bool IsElevated() override { return false; }
    bool RunElevated(const std::string&) override { return false; }
};

}  // namespace Varnex::TestSupport
