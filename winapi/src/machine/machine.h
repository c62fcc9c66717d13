// The simulated Windows machine behind the stand-in: one folder holding the registry
// hives and the C: drive. Not part of the Windows API; the stand-in and the project's
// tools use it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "winapi/standin/base.h"

namespace Varnex::WinApi::Machine {

// The machine's folder: $VARNEX_MACHINE, else varnex/machine under the user's data
// folder. Read on every call so that a test can switch machines. Created, and filled
// with what a new Windows has, on first use. Throws when no folder is chosen (see
// ChooseRoot), after one line on stderr.
std::filesystem::path Root();

// The folder the settings choose: VARNEX_MACHINE, else varnex/machine under
// XDG_DATA_HOME, else under ~/.local/share with the home folder from HOME, else from
// the password database (`accountHome`, asked only then). Empty values count as unset.
// Nothing when none names a folder: a shared place such as /tmp, which anyone can
// write, must not hold the programs the stand-in runs.
std::optional<std::filesystem::path> ChooseRoot(
    const std::function<const char*(const char*)>& variable,
    const std::function<std::string()>& accountHome);

std::filesystem::path RegistryFolder();
std::filesystem::path DriveC();

// The one rule for every path a Windows function is given (UTF-8): where it lies on the
// host. "C:\\Program Files\\X" and "c:/program files/x" are <root>/drive_c/Program Files/X:
// names are read as Windows reads them (WindowsPath::Resolve; ".." stops at the drive's
// root) and each matches an entry whatever its letter case, keeping the given spelling
// where none matches. A host path counts when it lies inside the C: drive or in the
// running program's own folder (the places the stand-in hands out), a relative path when
// it lands there from the current folder. Nothing, with ERROR_PATH_NOT_FOUND, for any
// other place: another drive, a UNC path, the rest of the host; with ERROR_INVALID_NAME
// for a name Windows cannot hold.
std::optional<std::filesystem::path> HostPath(std::string_view windowsPathUtf8, DWORD& error);

// The simulated user's name: "USERNAME" of HKCU\Volatile Environment, else the login
// name. It names the user's folder (drive_c/users/<name>), so a name that is not one
// plain folder name (WindowsPath::IsPlainName: empty, ".", "..", with a slash or a
// backslash, ...) is refused: nothing, and one line on stderr names it.
std::optional<std::string> UserName();

// The roaming application-data folder of the simulated user, created on demand; nothing
// when the user's name is refused.
std::optional<std::filesystem::path> RoamingAppData();

// The simulated user's desktop, drive_c/users/<name>/Desktop, made when missing. When
// something else stands in its place, the path is still given, as Windows gives the folder
// it has on record; nothing can be written there then.
std::optional<std::filesystem::path> Desktop();

// What a new Windows brings on its C: drive (wmic.exe, ...). Run once, when a machine
// folder is first populated.
void InstallSystemPrograms(const std::filesystem::path& driveC);

}  // namespace Varnex::WinApi::Machine
