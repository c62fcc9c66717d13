// The one path rule of the stand-in: which host file a path given to a Windows function
// names, and which paths it refuses.
#include <optional>
#include <system_error>

#include "winapi/src/machine/machine.h"
#include "winapi/src/machine/windows_path.h"
#include "winapi/src/text/case_folding.h"

namespace fs = std::filesystem;

namespace Varnex::WinApi::Machine {
namespace {

using Names = std::vector<std::string>;

// The names of an absolute host path, "." and ".." resolved.
Names NamesOf(const fs::path& path) {
    Names names;
    for (const fs::path& part : fs::absolute(path).lexically_normal().relative_path()) {
        if (!part.empty()) names.push_back(part.u8string());
    }
    return names;
}

fs::path Joined(const Names& names) {
    fs::path path("/");
    for (const std::string& name : names) path /= fs::u8path(name);
    return path;
}

// The names after `prefix` when `names` starts with it.
std::optional<Names> After(const Names& prefix, const Names& names) {
    if (names.size() < prefix.size() || !std::equal(prefix.begin(), prefix.end(), names.begin())) {
        return std::nullopt;
    }
    return Names(names.begin() + static_cast<std::ptrdiff_t>(prefix.size()), names.end());
}

// The entry of `folder` that Windows takes for `name`: the one spelled so, else one that
// differs only in letter case, else none.
std::optional<std::string> EntryNamed(const fs::path& folder, const std::string& name) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(folder / fs::u8path(name), error))) return name;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string candidate = entry->path().filename().u8string();
        if (Text::CompareIgnoringCase(candidate, name) == 0) return candidate;
    }
    return std::nullopt;
}

// `names` under the C: drive, each spelled as the drive spells it; from the first one the
// drive lacks on, as given, so that a new file is created as spelled.
fs::path OnDriveC(const fs::path& driveC, const Names& names) {
    fs::path path = driveC;
    bool found = true;
    for (const std::string& name : names) {
        const std::optional<std::string> entry = found ? EntryNamed(path, name) : std::nullopt;
        found = entry.has_value();
        path /= fs::u8path(entry.value_or(name));
    }
    return path;
}

// The running program's folder and what it holds directly: GetModuleFileNameW hands out
// the program's host path, and programs start their companions from there.
bool InProgramFolder(const Names& names) {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return false;
    const std::optional<Names> rest = After(NamesOf(self.parent_path()), names);
    return rest && rest->size() <= 1;
}

}  // namespace

std::optional<fs::path> HostPath(std::string_view windowsPath, DWORD& error) {
    const WindowsPath::Split split = WindowsPath::SplitPath(windowsPath);
    error = ERROR_PATH_NOT_FOUND;
    if (split.start == WindowsPath::Start::Elsewhere) return std::nullopt;
    const Names base =
        split.start == WindowsPath::Start::Current ? NamesOf(fs::current_path()) : Names();
    const std::optional<Names> names = WindowsPath::Resolve(base, split.names, error);
    if (!names) return std::nullopt;

    const fs::path driveC = DriveC();
    if (split.start == WindowsPath::Start::DriveC) return OnDriveC(driveC, *names);
    if (const auto inside = After(NamesOf(driveC), *names)) return OnDriveC(driveC, *inside);
    // The machine's folder may be named through a symbolic link; the current folder is
    // always the real one.
    std::error_code noRealPath;
    const fs::path realDriveC = fs::canonical(driveC, noRealPath);
    if (!noRealPath) {
        if (const auto inside = After(NamesOf(realDriveC), *names)) {
            return OnDriveC(driveC, *inside);
        }
    }
    if (InProgramFolder(*names)) return Joined(*names);
    error = ERROR_PATH_NOT_FOUND;
    return std::nullopt;
}

}  // namespace Varnex::WinApi::Machine
