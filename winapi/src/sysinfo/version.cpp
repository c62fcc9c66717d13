// Version tests against the simulated registry's Windows version.
#include <optional>

#include "winapi/src/base/fail.h"
#include "winapi/windows_api.h"

using Varnex::WinApi::Fail;

namespace {

constexpr const char* CurrentVersionKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

struct Version {
    DWORD major;
    DWORD minor;
    DWORD servicePackMajor;
    DWORD servicePackMinor;
};

// Reads one number below CurrentVersionKey. The flag restricts the read to REG_DWORD, so a value
// of another type counts as absent, just like a missing one.
DWORD RegistryNumber(const char* name, DWORD absent) {
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status = RegGetValueA(HKEY_LOCAL_MACHINE, CurrentVersionKey, name,
                                        RRF_RT_REG_DWORD, nullptr, &value, &size);
    return status == ERROR_SUCCESS ? value : absent;
}

// Without the registry values the version is 10.0. The service pack is fixed at 0.0.
Version RunningVersion() {
    return {RegistryNumber("CurrentMajorVersionNumber", 10),
            RegistryNumber("CurrentMinorVersionNumber", 0), 0, 0};
}

// Finds the position of the type bit by shifting it down to 1, then takes the three bits at three
// times that position. This must match the layout VerSetConditionMask writes: VER_MAJORVERSION is
// 2, so its position is 1 and its condition sits in bits 3 to 5.
BYTE ConditionOf(DWORDLONG conditions, DWORD typeBit) {
    int index = 0;
    while (typeBit > 1) {
        typeBit >>= 1;
        ++index;
    }
    return static_cast<BYTE>((conditions >> (3 * index)) & 7);
}

// Whether `comparison` (running against requested: -1, 0, 1) satisfies the condition;
// nothing for a condition that is not a comparison.
std::optional<bool> Satisfies(BYTE condition, int comparison) {
    // A type whose condition was never set reads as 0 and ends in the default case, which
    // VerifyVersionInfoW reports as an invalid parameter.
    switch (condition) {
        case VER_EQUAL:
            return comparison == 0;
        case VER_GREATER:
            return comparison > 0;
        case VER_GREATER_EQUAL:
            return comparison >= 0;
        case VER_LESS:
            return comparison < 0;
        case VER_LESS_EQUAL:
            return comparison <= 0;
        default:
            return std::nullopt;
    }
}

// Compares instead of subtracting, because the difference of two unsigned numbers would wrap: 6
// minus 10 is not negative.
int Compare(DWORD running, DWORD requested) {
    return running < requested ? -1 : running > requested ? 1 : 0;
}

}  // namespace

// Conditions are ORed in and old ones are not cleared, so each type should be set once. Setting
// VER_EQUAL (1) and then VER_GREATER (2) for one type leaves 3, which is VER_GREATER_EQUAL.
ULONGLONG WINAPI VerSetConditionMask(ULONGLONG ConditionMask, DWORD TypeMask, BYTE Condition) {
    // Three bits per type bit, in the order of the type bits.
    for (int index = 0; index < 8; ++index) {
        if (TypeMask & (1u << index)) {
            ConditionMask |= static_cast<ULONGLONG>(Condition & 7) << (3 * index);
        }
    }
    return ConditionMask;
}

BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW lpVersionInformation, DWORD dwTypeMask,
                               DWORDLONG dwlConditionMask) {
    constexpr DWORD Supported = VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR |
                                VER_SERVICEPACKMINOR | VER_PLATFORMID;
    // A type bit outside the supported set, such as the build number, fails the whole call instead
    // of being ignored.
    if (!lpVersionInformation || dwTypeMask == 0 || (dwTypeMask & ~Supported)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const Version running = RunningVersion();
    const OSVERSIONINFOEXW& wanted = *lpVersionInformation;

    // Major, minor and service-pack numbers form one version, compared as a whole under
    // the condition of its highest part tested.
    const struct {
        DWORD bit;
        DWORD running;
        DWORD requested;
    } parts[] = {{VER_MAJORVERSION, running.major, wanted.dwMajorVersion},
                 {VER_MINORVERSION, running.minor, wanted.dwMinorVersion},
                 {VER_SERVICEPACKMAJOR, running.servicePackMajor, wanted.wServicePackMajor},
                 {VER_SERVICEPACKMINOR, running.servicePackMinor, wanted.wServicePackMinor}};
    // Stays empty when no part of the version number is tested, as in a test of the platform
    // alone.
    std::optional<BYTE> condition;
    int comparison = 0;
    // The parts must run from highest to lowest. The first one tested supplies the condition, and
    // the first that differs settles the comparison. With 10.0 running and "at least 6.1" wanted,
    // major gives 1 and minor is no longer compared; taken alone, 0 against 1 would fail.
    for (const auto& part : parts) {
        if (!(dwTypeMask & part.bit)) continue;
        if (!condition) condition = ConditionOf(dwlConditionMask, part.bit);
        if (comparison == 0) comparison = Compare(part.running, part.requested);
    }
    if (condition) {
        const auto holds = Satisfies(*condition, comparison);
        // A meaningless condition is the caller's mistake, while a version that does not satisfy a
        // proper one gives ERROR_OLD_WIN_VERSION. The two errors must stay distinct.
        if (!holds) return Fail(ERROR_INVALID_PARAMETER);
        if (!*holds) return Fail(ERROR_OLD_WIN_VERSION);
    }
    // The platform is no part of the version number, so it is tested separately under its own
    // condition, and both tests must hold.
    if (dwTypeMask & VER_PLATFORMID) {
        const auto holds = Satisfies(ConditionOf(dwlConditionMask, VER_PLATFORMID),
                                     Compare(VER_PLATFORM_WIN32_NT, wanted.dwPlatformId));
        if (!holds) return Fail(ERROR_INVALID_PARAMETER);
        if (!*holds) return Fail(ERROR_OLD_WIN_VERSION);
    }
    return TRUE;
}
