// The demo bank's installer (tools/demo_installer) on Windows: what the manifest appended to
// its file says is done, Unicode text intact, whatever its command line; a manifest that
// does not read changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/text_conversion.h"
#include "tests/support/program_beside.h"
#include "tests/winapi/child_program.h"
#include "winapi/windows_api.h"

namespace Varnex::WindowsDemoTests {
namespace {

using Platform::WideToUtf8;
using WinApiTests::Captured;
using WinApiTests::Quoted;
using WinApiTests::RunCaptured;

constexpr const wchar_t* TestKey = L"Software\\Varnex Demo Installer Test";
const std::string TestKeyText = "HKCU\\Software\\Varnex Demo Installer Test";
const std::string Header = "VARNEX-DEMO-INSTALLER 1\n";

bool KeyExists(const std::wstring& subKey) {
    HKEY key = nullptr;
    const LSTATUS status = RegOpenKeyExW(
        HKEY_CURRENT_USER, (std::wstring(TestKey) + L"\\" + subKey).c_str(), 0, KEY_READ, &key);
    if (status == ERROR_SUCCESS) RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

class DemoInstallerTest : public testing::Test {
protected:
    void SetUp() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, TestKey);
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        ASSERT_GT(length, 0u);
        folder_ = std::wstring(temp, length) + L"varnex-demo-installer-test-" +
                  std::to_wstring(GetCurrentProcessId());
        std::filesystem::remove_all(folder_);
        ASSERT_TRUE(std::filesystem::create_directories(folder_));
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, TestKey);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A copy of the installer with `manifest` appended, started with the silent flags of
    // the configuration and waited for.
    Captured Install(const std::string& manifest) {
        const std::wstring installer = folder_ + L"\\setup.exe";
        std::filesystem::copy_file(TestSupport::ProgramBeside(L"" VARNEX_DEMO_INSTALLER), installer,
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(std::filesystem::path(installer), std::ios::binary | std::ios::app)
            << manifest;
        return RunCaptured(installer, Quoted(installer) + L" -silent -noreboot -nodlg");
    }

    std::wstring folder_;
};

TEST_F(DemoInstallerTest, CarriesEveryStepWithItsUnicodeText) {
    const std::wstring file = folder_ + L"\\Папка с пробелом\\установлено.txt";
    const Captured run = Install(
        "VARNEX-DEMO-INSTALLER 1\r\n# КриптоПро CSP: a comment\r\n\r\n"
        "string\t" +
        TestKeyText +
        "\\Мелвар\tDisplayName\tМелвар Трастед Плагин «1.3.7»\r\n"
        "dword\t" +
        TestKeyText +
        "\\Мелвар\tType\t4294967295\n"
        "key\t" +
        TestKeyText +
        "\\Пустой ключ\n"
        "file\t" +
        WideToUtf8(file) + "\tTrustPlugin Мелвар\n");
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_EQ(run.exitCode, 0u) << run.output;

    const std::wstring key = std::wstring(TestKey) + L"\\Мелвар";
    wchar_t text[64];
    DWORD size = sizeof text;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"DisplayName", RRF_RT_REG_SZ, nullptr,
                           text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(WideToUtf8(text), "Мелвар Трастед Плагин «1.3.7»");
    DWORD number = 0;
    size = sizeof number;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Type", RRF_RT_REG_DWORD, nullptr,
                           &number, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(number, 0xFFFFFFFFu);
    EXPECT_TRUE(KeyExists(L"Пустой ключ"));
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "TrustPlugin Мелвар\n");
}

TEST_F(DemoInstallerTest, ManifestsThatDoNotReadChangeNothing) {
    const std::string good = "string\t" + TestKeyText + "\\Мелвар\tDisplayName\tМелвар\n";
    const struct {
        const char* name;
        std::string manifest;
    } cases[] = {
        {"nothing appended", ""},
        {"another first line", "VARNEX-DEMO-INSTALLER 2\n" + good},
        {"no step", Header + "# a comment alone\n"},
        {"an unknown step", Header + good + "delete\t" + TestKeyText + "\n"},
        {"a field too few", Header + good + "string\t" + TestKeyText + "\\Мелвар\tName\n"},
        {"a number that is not decimal",
         Header + good + "dword\t" + TestKeyText + "\tType\t0x50\n"},
        {"a number above 32 bits",
         Header + good + "dword\t" + TestKeyText + "\tType\t4294967296\n"},
        {"another hive", Header + good + "key\tHKEY_LOCAL_MACHINE\\Software\\Varnex\n"},
        {"a relative file", Header + good + "file\tinstalled.txt\tTrustPlugin\n"},
        {"text that is not UTF-8", Header + good + "string\t" + TestKeyText + "\tName\t\xFF\xFE\n"},
    };
    for (const auto& c : cases) {
        const Captured run = Install(c.manifest);
        ASSERT_TRUE(run.started) << c.name << ": " << run.startError;
        EXPECT_EQ(run.exitCode, 2u) << c.name << ": " << run.output;
        EXPECT_FALSE(KeyExists(L"Мелвар")) << c.name;
    }
}

TEST_F(DemoInstallerTest, AStepThatWindowsRefusesEndsTheRun) {
    std::ofstream(std::filesystem::path(folder_ + L"\\plain.txt")) << "a file, not a folder";
    const Captured run =
        Install(Header + "key\t" + TestKeyText + "\\Раньше\n" + "file\t" + WideToUtf8(folder_) +
                "\\plain.txt\\inner.txt\tTrustPlugin\n" + "key\t" + TestKeyText + "\\Позже\n");
    ASSERT_TRUE(run.started) << run.startError;
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_TRUE(KeyExists(L"Раньше"));
    EXPECT_FALSE(KeyExists(L"Позже"));
}

}  // namespace
}  // namespace Varnex::WindowsDemoTests
