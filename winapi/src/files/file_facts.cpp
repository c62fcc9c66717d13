/*
 * Turns one statx call into the attributes, size and times that Windows programs expect. Small
 * helpers convert each timestamp and derive the attributes from the mode. A failure sets the
 * caller's error and returns nothing; on success that error is left untouched.
 */
#include "winapi/src/files/file_facts.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "winapi/src/base/errno_mapping.h"
#include "winapi/standin/files.h"

namespace Varnex::WinApi {
namespace {

// 100-nanosecond steps since 1601-01-01; the host counts seconds since 1970-01-01.
FILETIME FileTimeOf(const statx_timestamp& time) {
    // Added while the seconds are still signed, so times between 1601 and 1970 come out right too.
    // One second and 250 ns after 1970 gives 116444736010000002 steps.
    constexpr std::int64_t SecondsFrom1601To1970 = 11644473600;
    const std::uint64_t steps =
        static_cast<std::uint64_t>(time.tv_sec + SecondsFrom1601To1970) * 10000000u +
        time.tv_nsec / 100u;
    return {static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
}

DWORD AttributesOf(const struct statx& info) {
    if (S_ISDIR(info.stx_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    // Only the owner's write bit counts, whoever runs the program.
    return FILE_ATTRIBUTE_ARCHIVE | ((info.stx_mode & S_IWUSR) ? 0 : FILE_ATTRIBUTE_READONLY);
}

}  // namespace

std::optional<FileFacts> FactsOf(const std::filesystem::path& path, DWORD& error) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        error = ErrorForPath(errno, path);
        return std::nullopt;
    }
    const bool folder = S_ISDIR(info.stx_mode);
    const FILETIME written = FileTimeOf(info.stx_mtime);
    // stx_mask tells whether the file system supplied a birth time; without that bit stx_btime
    // must not be used.
    return FileFacts{AttributesOf(info), folder ? 0 : info.stx_size,
                     (info.stx_mask & STATX_BTIME) ? FileTimeOf(info.stx_btime) : written,
                     FileTimeOf(info.stx_atime), written};
}

}  // namespace Varnex::WinApi
