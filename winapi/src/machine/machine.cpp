#include "winapi/src/machine/machine.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "winapi/src/machine/windows_path.h"
#include "winapi/src/machine/wmi_facts.h"
#include "winapi/src/registry/registry_store.h"

namespace fs = std::filesystem;

namespace Varnex::WinApi::Machine {
namespace {

constexpr const char* ProvisionedMark = ".provisioned";

struct HostUser {
    std::string name;
    std::string home;
};

// The user this process runs as, from the password database. getpwuid_r, because
// getpwuid's result lives in a buffer every thread shares.
std::optional<HostUser> CurrentHostUser() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(4096);
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (!found) return std::nullopt;
    return HostUser{found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : ""};
}

// Once per name and process, so that a program asking again and again says it once.
void ReportUnusableUserName(const std::string& name) {
    static std::mutex lock;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> guard(lock);
    if (!reported.insert(name).second) return;
    std::fprintf(stderr,
                 "varnex: the user name \"%s\" (USERNAME of HKCU\\Volatile Environment, else "
                 "the login name) cannot be a folder name; the user's name and folders are "
                 "unavailable\n",
                 name.c_str());
}

// Once per process: every call that needs the machine fails the same way.
void ReportNoRoot() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::fputs(
            "varnex: no folder for the simulated Windows machine (no VARNEX_MACHINE, "
            "XDG_DATA_HOME or HOME, and no home in the password database): set "
            "VARNEX_MACHINE or HOME\n",
            stderr);
    });
}

const char* Variable(const char* name) { return std::getenv(name); }

std::string AccountHome() {
    const auto user = CurrentHostUser();
    return user ? user->home : std::string();
}

// Populates a new machine folder once. Several processes may start on the same new
// machine, so the work happens under an exclusive lock on a file inside it.
void Provision(const fs::path& root) {
    fs::create_directories(root);
    const fs::path lockPath = root / ".provision.lock";
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::system_error(errno, std::generic_category(), "open " + lockPath.string());
    ::flock(fd, LOCK_EX);
    try {
        if (!fs::exists(root / ProvisionedMark)) {
            fs::create_directories(root / "registry");
            fs::create_directories(root / "drive_c" / "Program Files");
            fs::create_directories(root / "drive_c" / "Program Files (x86)");
            fs::create_directories(root / "drive_c" / "Windows" / "System32");
            InstallSystemPrograms(root / "drive_c");
            WriteWmiFacts(root);
            std::FILE* mark = std::fopen((root / ProvisionedMark).c_str(), "w");
            if (mark) std::fclose(mark);
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

}  // namespace

std::optional<fs::path> ChooseRoot(const std::function<const char*(const char*)>& variable,
                                   const std::function<std::string()>& accountHome) {
    const auto set = [&](const char* name) -> std::optional<std::string> {
        const char* value = variable(name);
        if (value && *value) return std::string(value);
        return std::nullopt;
    };
    if (const auto machine = set("VARNEX_MACHINE")) return fs::path(*machine);
    const fs::path underData = fs::path("varnex") / "machine";
    if (const auto data = set("XDG_DATA_HOME")) return fs::path(*data) / underData;
    std::string home = set("HOME").value_or(std::string());
    if (home.empty()) home = accountHome();
    if (home.empty()) return std::nullopt;
    return fs::path(home) / ".local" / "share" / underData;
}

fs::path Root() {
    const auto chosen = ChooseRoot(Variable, AccountHome);
    if (!chosen) {
        ReportNoRoot();
        throw std::runtime_error("no folder for the simulated Windows machine");
    }
    const fs::path& root = *chosen;

    static std::mutex lock;
    static fs::path provisioned;
    std::lock_guard<std::mutex> guard(lock);
    if (root != provisioned || !fs::exists(root / ProvisionedMark)) {
        Provision(root);
        provisioned = root;
    }
    return root;
}

fs::path RegistryFolder() { return Root() / "registry"; }

fs::path DriveC() { return Root() / "drive_c"; }

std::optional<std::string> UserName() {
    Root();  // the name is the machine's: without one there is none (this throws)
    auto name = RegistryStore::ReadString(RegistryStore::Hive::CurrentUser, "Volatile Environment",
                                          "USERNAME");
    if (!name) {
        const auto user = CurrentHostUser();
        name = user && !user->name.empty() ? user->name : "user";
    }
    if (WindowsPath::IsPlainName(*name)) return name;
    ReportUnusableUserName(*name);
    return std::nullopt;
}

std::optional<fs::path> RoamingAppData() {
    const auto name = UserName();
    if (!name) return std::nullopt;
    fs::path folder = DriveC() / "users" / fs::u8path(*name) / "AppData" / "Roaming";
    fs::create_directories(folder);
    return folder;
}

std::optional<fs::path> Desktop() {
    const auto name = UserName();
    if (!name) return std::nullopt;
    fs::path folder = DriveC() / "users" / fs::u8path(*name) / "Desktop";
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return folder;
}

}  // namespace Varnex::WinApi::Machine
