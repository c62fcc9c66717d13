// Windows Installer packages of the simulated machine (winapi/README.md: "Windows Installer
// packages"): what an installation puts on the machine for each result, packages that
// cannot be installed, and the record of each installation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/winapi/drive_c_folder.h"
#include "winapi/windows_api.h"

namespace Varnex::WinApiTests {
namespace {

const char UninstallList[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char ProviderList[] = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider\\";

std::optional<std::string> MachineText(const std::string& key, const char* value) {
    char text[256];
    DWORD size = sizeof text;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), value, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::string(text);
}

std::optional<DWORD> MachineNumber(const std::string& key, const char* value) {
    DWORD number = 0;
    DWORD size = sizeof number;
    if (RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), value, RRF_RT_REG_DWORD, nullptr, &number,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return number;
}

std::string LastRecord() {
    std::ifstream log(std::filesystem::path(std::getenv("VARNEX_MACHINE")) / "msi.log");
    std::string line;
    std::string last;
    while (std::getline(log, line)) last = line;
    return last;
}

class PackageTest : public testing::Test {
protected:
    std::wstring WritePackage(const std::string& name, const std::string& text) const {
        folder.WriteFile(name, text);
        return folder.Windows() + L"\\" + std::wstring(name.begin(), name.end());
    }

    DriveCFolder folder{"msi-packages"};
};

TEST_F(PackageTest, ItsDeclarationsAreInstalledOnlyWithASuccessfulResult) {
    const struct {
        UINT result;
        bool installs;
    } cases[] = {{0, true}, {3010, true}, {1638, false}, {1603, false}};
    for (const auto& [result, installs] : cases) {
        const std::string number = std::to_string(result);
        const std::string product = "Product " + number;
        const std::wstring package = WritePackage(
            number + ".msi",
            "VARNEX-MSI 1\n"
            "# a product with an uninstall entry, a file and a provider\n"
            "uninstall {P-" +
                number + "} | DisplayName=" + product + " | DisplayVersion=5.0." + number +
                "\n"
                "file C:\\msi-packages\\Program Files\\P" +
                number +
                "\\p.dll\n"
                "provider " +
                product +
                " Provider | 80\n"
                "result " +
                number + "\n");

        EXPECT_EQ(MsiInstallProductW(package.c_str(), L""), result);
        const std::string entry = UninstallList + std::string("{P-") + number + "}";
        EXPECT_EQ(MachineText(entry, "DisplayName"),
                  installs ? std::optional(product) : std::nullopt)
            << number;
        EXPECT_EQ(MachineText(entry, "DisplayVersion"),
                  installs ? std::optional("5.0." + number) : std::nullopt)
            << number;
        EXPECT_EQ(std::filesystem::is_regular_file(folder.Host() / "Program Files" /
                                                   ("P" + number) / "p.dll"),
                  installs)
            << number;
        EXPECT_EQ(MachineNumber(ProviderList + product + " Provider", "Type"),
                  installs ? std::optional<DWORD>(80) : std::nullopt)
            << number;
    }
}

TEST_F(PackageTest, WhatCannotBeReadOrIsNoPackageIsRefused) {
    folder.MakeFolder("folder.msi");
    const struct {
        std::string name;
        std::optional<std::string> text;  // nothing: no such file
        UINT result;
    } cases[] = {
        {"missing.msi", std::nullopt, ERROR_INSTALL_PACKAGE_OPEN_FAILED},
        {"folder.msi", std::nullopt, ERROR_INSTALL_PACKAGE_OPEN_FAILED},
        {"empty.msi", "", ERROR_INSTALL_PACKAGE_INVALID},
        {"other.msi", "MZ\x90\x00", ERROR_INSTALL_PACKAGE_INVALID},
        {"version.msi", "VARNEX-MSI 2\nresult 0\n", ERROR_INSTALL_PACKAGE_INVALID},
        {"unknown.msi", "VARNEX-MSI 1\nservice X\n", ERROR_INSTALL_PACKAGE_INVALID},
        {"result.msi", "VARNEX-MSI 1\nresult soon\n", ERROR_INSTALL_PACKAGE_INVALID},
        {"provider.msi", "VARNEX-MSI 1\nprovider X\n", ERROR_INSTALL_PACKAGE_INVALID},
        {"value.msi", "VARNEX-MSI 1\nuninstall K | DisplayName\n", ERROR_INSTALL_PACKAGE_INVALID},
        {"outside.msi", "VARNEX-MSI 1\nfile D:\\x.dll\nuninstall Outside | A=b\n",
         ERROR_INSTALL_FAILURE},
    };
    for (const auto& [name, text, result] : cases) {
        const std::wstring package =
            text ? WritePackage(name, *text)
                 : folder.Windows() + L"\\" + std::wstring(name.begin(), name.end());
        EXPECT_EQ(MsiInstallProductW(package.c_str(), nullptr), result) << name;
    }
    EXPECT_EQ(MachineText(UninstallList + std::string("Outside"), "A"), std::nullopt);
}

TEST_F(PackageTest, EachInstallationIsRecordedWithTheLevelInEffect) {
    const std::wstring package = WritePackage("quiet.msi", "VARNEX-MSI 1\nresult 0\n");
    const INSTALLUILEVEL found = MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    EXPECT_EQ(MsiInstallProductW(package.c_str(), L"ACCEPT=YES REBOOT=ReallySuppress"), 0u);
    EXPECT_EQ(
        LastRecord(),
        "ui=2\tpackage=C:\\msi-packages\\quiet.msi\tcommand=ACCEPT=YES REBOOT=ReallySuppress");
    MsiSetInternalUI(INSTALLUILEVEL_DEFAULT, nullptr);
    EXPECT_EQ(MsiInstallProductW(package.c_str(), L""), 0u);
    EXPECT_EQ(LastRecord(), "ui=1\tpackage=C:\\msi-packages\\quiet.msi\tcommand=");
    MsiSetInternalUI(found, nullptr);
}

}  // namespace
}  // namespace Varnex::WinApiTests
