// A check where Wine is known to depart from Windows' documented behaviour, which the
// stand-in follows. The check stays one check in both builds: it runs natively and on
// Windows; under Wine it is skipped and the departure is printed, so that it stays
// visible. Every use is listed in tests/README.md.
//
//   WINE_DEPARTS("empty REG_SZ comes back without its terminator")
//   EXPECT_EQ(read, Terminated(""));
#pragma once

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

namespace Varnex::TestSupport {

inline bool RunningUnderWine() {
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// True when the check that follows must be skipped.
inline bool SkippedForWine(const char* departure) {
    if (!RunningUnderWine()) return false;
    std::printf("[ WINE DEPARTS ] %s\n", departure);
    return true;
}

}  // namespace Varnex::TestSupport

#define WINE_DEPARTS(departure)                             \
    if (::Varnex::TestSupport::SkippedForWine(departure)) { \
    } else
