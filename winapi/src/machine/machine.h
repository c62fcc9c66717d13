// The simulated Windows machine behind the stand-in: one folder holding the registry
// hives and the C: drive. Not part of the Windows API; the stand-in and the project's
// tools use it.
#pragma once

#include <filesystem>
#include <string>

namespace Varnex::WinApi::Machine {

// The machine's folder: $VARNEX_MACHINE, else varnex/machine under the user's data
// folder. Read on every call so that a test can switch machines. Created, and filled
// with what a new Windows has, on first use.
std::filesystem::path Root();

std::filesystem::path RegistryFolder();
std::filesystem::path DriveC();

// "C:\\Program Files\\X" or "C:/Program Files/X" -> <root>/drive_c/Program Files/X.
// Any other path (a host path, a relative path) is returned as it is.
std::filesystem::path HostPath(const std::string& windowsPathUtf8);

// The simulated user's name ("USERNAME" of HKCU\Volatile Environment, else the login name).
std::string UserName();

// The roaming application-data folder of the simulated user, created on demand.
std::filesystem::path RoamingAppData();

// What a new Windows brings on its C: drive (wmic.exe, ...). Run once, when a machine
// folder is first populated.
void InstallSystemPrograms(const std::filesystem::path& driveC);

}  // namespace Varnex::WinApi::Machine
