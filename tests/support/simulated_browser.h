// A web browser installed on the machine the way Windows registers one, staged through the
// registry functions in both builds and gone when the staging ends. The test program's
// folder must hold the demo browser (VARNEX_DEMO_BROWSER, tools/demo_browser).
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/text_conversion.h"
#include "tests/support/program_beside.h"
#include "tests/support/registry_staging.h"
#include "winapi/windows_api.h"

namespace Varnex::TestSupport {

constexpr const char* UserClients = "Software\\Clients\\StartMenuInternet";
constexpr const char* MachineClients = "SOFTWARE\\WOW6432Node\\Clients\\StartMenuInternet";

// A Start-menu Internet client with that open command; none when the command is null.
inline void AddBrowserClient(RegistryStaging& staging, HKEY hive, const std::string& name,
                             const char* command) {
    const std::string key =
        std::string(hive == HKEY_CURRENT_USER ? UserClients : MachineClients) + "\\" + name;
    staging.AddKey(hive, key);
    if (command) staging.SetString(hive, key + "\\shell\\open\\command", "", command);
}
inline void AddBrowserClient(RegistryStaging& staging, HKEY hive, const std::string& name,
                             const std::string& command) {
    AddBrowserClient(staging, hive, name, command.c_str());
}

// A client whose open command is a copy of the demo browser named browser.exe, which records
// every argument it gets, and an uninstall entry with the version. One folder per client
// name. Returns the program's path.
inline std::wstring InstallBrowser(RegistryStaging& staging, HKEY hive,
                                   const std::string& clientName, const std::string& displayName,
                                   const std::string& version) {
    const std::wstring program = L"C:\\Program Files\\VarnexTest\\Браузеры\\" +
                                 Platform::Utf8ToWide(clientName) + L"\\browser.exe";
    const std::filesystem::path local = LocalPath(program);
    std::filesystem::create_directories(local.parent_path());
    std::filesystem::copy_file(Platform::PathFromWide(ProgramBeside(L"" VARNEX_DEMO_BROWSER)),
                               local, std::filesystem::copy_options::overwrite_existing);
    staging.RemoveLater(LocalPath(L"C:\\Program Files\\VarnexTest"));
    AddBrowserClient(staging, hive, clientName,
                     "\"" + Platform::Utf8ToAnsi(Platform::WideToUtf8(program)) + "\"");
    const std::string entry =
        std::string(hive == HKEY_CURRENT_USER ? "Software" : "SOFTWARE\\WOW6432Node") +
        "\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnex " + clientName;
    staging.SetString(hive, entry, "DisplayName", displayName);
    staging.SetString(hive, entry, "DisplayVersion", version);
    return program;
}

// The arguments the simulated browser at `program` has recorded, one a line; waits until
// `lines` have come, as the shell returns before the browser has run.
inline std::vector<std::string> OpenedBy(const std::wstring& program, std::size_t lines) {
    const std::filesystem::path record = LocalPath(program).parent_path() / "opened.txt";
    std::vector<std::string> opened;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        opened.clear();
        std::ifstream in(record, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        // Whole lines only: a browser may be writing the last one.
        for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
             at = end + 1) {
            opened.push_back(text.substr(at, end - at));
        }
        if (opened.size() >= lines) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return opened;
}

}  // namespace Varnex::TestSupport
