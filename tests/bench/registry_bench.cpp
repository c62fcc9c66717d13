// The uninstall-list lookup for a name that no entry has, over 2,000 entries spread over
// the three lists, against a bare walk over the same entries that reads each "DisplayName"
// through the registry functions directly.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/factories.h"
#include "platform/registry_key.h"
#include "tests/bench/ratio_reporter.h"
#include "tests/support/log_capture.h"
#include "winapi/src/registry/registry_store.h"
#include "winapi/windows_api.h"

namespace {

namespace RegistryStore = Varnex::WinApi::RegistryStore;

// Both the number of entries staged and the item count each benchmark reports per iteration, so
// items per second stay comparable when it changes.
constexpr int Entries = 2000;
// Staged names run from "Program 0" to "Program 1999" and none contains this text, so the bare
// walk reads them all without a match.
constexpr const char* Absent = "Varnex Absent Program";

// Each list names its hive twice: as the handle the registry functions take and as the store's own
// value used for staging. The two must agree, or the walk would read a different hive from the one
// that was filled.
const struct {
    HKEY hive;
    RegistryStore::Hive storeHive;
    const char* path;
} Lists[] = {
    {HKEY_CURRENT_USER, RegistryStore::Hive::CurrentUser,
     "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    {HKEY_LOCAL_MACHINE, RegistryStore::Hive::LocalMachine,
     "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    {HKEY_LOCAL_MACHINE, RegistryStore::Hive::LocalMachine,
     "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
};

// "Software\Microsoft" gives {"Software", "Microsoft"}. An empty path gives one empty name, and a
// trailing backslash adds an empty name at the end.
std::vector<std::string> Split(const std::string& path) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t end = path.find('\\', at);
        names.push_back(path.substr(at, end == std::string::npos ? end : end - at));
        at = end == std::string::npos ? end : end + 1;
    }
    return names;
}

// Every entry in one change per hive, rather than a rewrite of the hive per value.
void StageEntries() {
    for (int list = 0; list < 3; ++list) {
        RegistryStore::Modify(Lists[list].storeHive, [list](Varnex::WinApi::RegistryNode& root) {
            // Starting at the list's number and stepping by 3 deals the entries out without
            // overlap: list 1 takes 1, 4, 7 up to 1999. The lists get 667, 667 and 666 entries,
            // 2000 together.
            for (int i = list; i < Entries; i += 3) {
                std::vector<std::string> path = Split(Lists[list].path);
                path.push_back("{" + std::to_string(100000 + i) + "}");
                bool created = false;
                auto& entry = root.FindOrCreate(path, created);
                // The data of a REG_SZ value includes its terminator, hence the NUL appended to
                // the text.
                entry.SetValue({"DisplayName", REG_SZ, "Program " + std::to_string(i) + '\0'});
                entry.SetValue({"DisplayVersion", REG_SZ, "1.0." + std::to_string(i) + '\0'});
            }
            return ERROR_SUCCESS;
        });
    }
}

void BM_UninstallDisplayVersion(benchmark::State& state) {
    for (auto _ : state) {
        const std::string version = Varnex::Platform::UninstallDisplayVersion(Absent);
        if (!version.empty()) state.SkipWithError("found a version");
    }
    state.SetItemsProcessed(state.iterations() * Entries);
}
// The ratio divides times given in each benchmark's own unit, so this unit and the one of
// BM_BareWalk must stay the same.
BENCHMARK(BM_UninstallDisplayVersion)->Unit(benchmark::kMillisecond);

// The same entries, each opened and its name read, with nothing of the program around it.
void BM_BareWalk(benchmark::State& state) {
    for (auto _ : state) {
        int matches = 0;
        for (const auto& list : Lists) {
            HKEY key = nullptr;
            if (RegOpenKeyExA(list.hive, list.path, 0, KEY_READ, &key) != ERROR_SUCCESS) continue;
            DWORD count = 0;
            RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr);
            for (DWORD index = 0; index < count; ++index) {
                char name[256];
                // The call overwrites the length with that of the name it returned, so it is set
                // back to the full buffer for each index.
                DWORD length = sizeof name;
                if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                    ERROR_SUCCESS) {
                    continue;
                }
                HKEY entry = nullptr;
                if (RegOpenKeyExA(key, name, 0, KEY_READ, &entry) != ERROR_SUCCESS) continue;
                char value[16383];
                DWORD size = sizeof value;
                if (RegGetValueA(entry, nullptr, "DisplayName", RRF_RT_REG_SZ, nullptr, value,
                                 &size) == ERROR_SUCCESS) {
                    // RegGetValueA terminates the string it returns, which strstr relies on.
                    // Counting the matches also gives the value read a use.
                    matches += std::strstr(value, Absent) != nullptr;
                }
                RegCloseKey(entry);
            }
            RegCloseKey(key);
        }
        if (matches != 0) state.SkipWithError("found the name");
    }
    state.SetItemsProcessed(state.iterations() * Entries);
}
BENCHMARK(BM_BareWalk)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Being static, the folder outlives main's body and so the whole benchmark run. Its path goes
    // into the environment before the factories are installed and the entries staged.
    static Varnex::TestSupport::TempFolder machine;
    ::setenv("VARNEX_MACHINE", machine.Utf8().c_str(), 1);
    Varnex::Platform::InstallFactories();
    Varnex::TestSupport::OpenTestLog();
    StageEntries();
    // Both names must match the reported ones exactly, because the reporter skips a pair it cannot
    // find without a message.
    return Varnex::Bench::RunWithRatios(argc, argv,
                                        {{"BM_UninstallDisplayVersion", "BM_BareWalk"}});
}
