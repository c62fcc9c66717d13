// A new simulated machine for one test, and ways to stage what the test needs on it:
// files on its C: drive and registry values. Only for the native build.
#pragma once

#ifndef _WIN32
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/log_capture.h"
#include "winapi/windows_api.h"

namespace Varnex::TestSupport {

class FreshMachine {
public:
    FreshMachine() {
        const char* previous = std::getenv("VARNEX_MACHINE");
        previous_ = previous ? previous : "";
        ::setenv("VARNEX_MACHINE", folder_.Utf8().c_str(), 1);
        // The stand-in fills a new machine on first use; let that happen before staging.
        wchar_t path[MAX_PATH];
        SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    }
    ~FreshMachine() { ::setenv("VARNEX_MACHINE", previous_.c_str(), 1); }
    FreshMachine(const FreshMachine&) = delete;
    FreshMachine& operator=(const FreshMachine&) = delete;

    std::filesystem::path DriveC() const {
        return std::filesystem::u8path(folder_.Utf8()) / "drive_c";
    }

    void WriteFile(const std::filesystem::path& onDriveC, const std::string& content) const {
        const std::filesystem::path path = DriveC() / onDriveC;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }

    // The machine's WMI instances, which its wmic.exe and its in-process WMI answer
    // from: "Class.Property=value" (or "Class.Property" for NULL) a line.
    void WriteWmiInstances(const std::string& lines) const {
        std::ofstream(std::filesystem::u8path(folder_.Utf8()) / "wmi.txt",
                      std::ios::binary | std::ios::trunc)
            << lines;
    }

    // The WMI service disabled: the in-process WMI cannot connect; the simulated wmic.exe
    // does not look and still answers.
    void DisableWmiService() const {
        const DWORD disabled = 4;
        SetValue(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Winmgmt", "Start",
                 REG_DWORD, &disabled, sizeof disabled);
    }

    // A wmic.exe that runs the given shell commands.
    void FakeWmic(const std::string& commands) const {
        WriteFile("Windows/System32/wbem/wmic.exe", "#!/bin/sh\n" + commands + "\n");
    }

    void SetValue(HKEY root, const char* key, const char* name, DWORD type, const void* data,
                  DWORD size) const {
        HKEY opened = nullptr;
        ASSERT_EQ(RegCreateKeyA(root, key, &opened), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(opened, name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(opened);
    }

private:
    TempFolder folder_;
    std::string previous_;
};

}  // namespace Varnex::TestSupport
#endif
