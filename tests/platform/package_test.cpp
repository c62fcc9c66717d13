// Whether a package is present: its uninstall entry and version, else the folder or the
// crypto provider that proves it; each case through its result and its log lines.
#include "platform/package.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/text.h"
#include "platform/text_conversion.h"
#include "platform/windows_path.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_staging.h"

namespace Varnex::PlatformTests {
namespace {

using Core::CoreStatus;
using testing::ElementsAre;
using testing::ElementsAreArray;

// Checks how Windows paths are joined and how a package is judged to be present. Each row of the
// detection table describes a machine and a package: Stage turns the first half into registry
// entries and folders, PackageOf the second into a package, and Detection is then compared by
// status and by its exact log lines. The log matters as much as the status, since it shows which
// proofs were tried and which were passed over. Staging lasts for one row, so rows do not see each
// other's machine.
constexpr const char* UninstallList = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* ProviderList = "SOFTWARE\\Microsoft\\Cryptography\\Defaults\\Provider";
constexpr const char* GostProvider = "Crypto-Pro GOST R 34.10-2012 Cryptographic Service Provider";

// A relative part that names another drive or a server replaces the base, even without a backslash
// after the drive, as in D:Tools. With the base's own drive, compared without case, only the rest
// is appended: c:Tools gives C:\Program Files\Tools. A leading backslash keeps just the drive. A
// bare C: gets no separator, because C:Tools and C:\Tools are different places.
TEST(AppendWindowsPath, ComposesAsWindowsDoes) {
    const struct {
        const wchar_t* base;
        const wchar_t* relative;
        const wchar_t* result;
    } cases[] = {
        {L"C:\\Program Files", L"Rutoken", L"C:\\Program Files\\Rutoken"},
        {L"C:\\Program Files", L"Infotecs\\Trust", L"C:\\Program Files\\Infotecs\\Trust"},
        {L"C:\\Program Files\\", L"Rutoken", L"C:\\Program Files\\Rutoken"},
        {L"C:\\Program Files", L"D:\\Tools", L"D:\\Tools"},
        {L"C:\\Program Files", L"D:Tools", L"D:Tools"},
        {L"C:\\Program Files", L"c:Tools", L"C:\\Program Files\\Tools"},
        {L"C:\\Program Files", L"\\Tools", L"C:\\Tools"},
        {L"C:\\Program Files", L"\\\\server\\share", L"\\\\server\\share"},
        {L"C:", L"Tools", L"C:Tools"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Platform::WideToUtf8(Platform::AppendWindowsPath(c.base, c.relative)),
                  Platform::WideToUtf8(c.result))
            << Platform::WideToUtf8(c.relative);
    }
}

// One row of the detection table: what the machine holds and what the package asks.
struct DetectionCase {
    const char* name;
    // The package.
    const char* tag;
    const char* displayName;
    const char* displayNameEn;
    // Empty means that any version will do. Once it is set, only an uninstall entry can satisfy
    // it; folder and provider no longer count.
    const char* required;
    // Relative to the program-files folders, and used twice: it is where the folder is staged and
    // what the package asks for. A row that sets a folder flag needs it non-empty, since its first
    // component is what gets registered for removal.
    const char* checkPath;
    // The machine: an uninstall entry (DisplayName, DisplayVersion) when entryName is set,
    // a folder with a file under Program Files and/or Program Files (x86), an empty one
    // under Program Files, the GOST provider.
    const char* entryName;
    // Read only when entryName is set, so both are null in rows without an entry.
    const char* entryVersion;
    bool fullFolder64;
    bool fullFolder32;
    bool emptyFolder64;
    bool provider;
    // The outcome.
    CoreStatus status;
    // The whole log in order; an extra line fails the row as a missing one does.
    std::vector<std::string> lines;
};

// A folder under a program-files folder, with a file in it or not; its top folder goes
// when the staging ends.
void MakeFolder(TestSupport::RegistryStaging& staging, bool x86, const std::string& relative,
                bool withFile) {
    const std::wstring programFiles = x86 ? L"C:\\Program Files (x86)" : L"C:\\Program Files";
    // The part before the first backslash, so "Varnex Rutoken\Drivers" gives "Varnex Rutoken" and
    // no empty parent is left behind. Without a backslash, find gives npos and substr takes the
    // whole text.
    const std::string top = relative.substr(0, relative.find('\\'));
    staging.RemoveLater(TestSupport::LocalPath(
        Platform::AppendWindowsPath(programFiles, Platform::Utf8ToWide(top))));
    const std::filesystem::path path = TestSupport::LocalPath(
        Platform::AppendWindowsPath(programFiles, Platform::Utf8ToWide(relative)));
    std::filesystem::create_directories(path);
    // The file is what makes the folder count: the table expects a folder without one to be passed
    // over in favour of the (x86) folder.
    if (withFile) std::ofstream(path / "driver.dll") << "MZ";
}

void Stage(TestSupport::RegistryStaging& staging, const DetectionCase& c) {
    if (c.entryName) {
        const std::string key = std::string(UninstallList) + "\\VarnexDetection";
        staging.SetString(HKEY_CURRENT_USER, key, "DisplayName", Platform::Utf8ToAnsi(c.entryName));
        staging.SetString(HKEY_CURRENT_USER, key, "DisplayVersion", c.entryVersion);
    }
    if (c.emptyFolder64) MakeFolder(staging, false, c.checkPath, false);
    if (c.fullFolder64) MakeFolder(staging, false, c.checkPath, true);
    if (c.fullFolder32) MakeFolder(staging, true, c.checkPath, true);
    if (c.provider) {
        staging.SetDword(HKEY_LOCAL_MACHINE, std::string(ProviderList) + "\\" + GostProvider,
                         "Type", 80);
    }
}

// Only the minimum version is set, not the package's own, so a "did not found" line ends with the
// required version, or with the name alone when none is required.
Platform::Package PackageOf(const DetectionCase& c) {
    Platform::Package package;
    package.SetPackageTag(c.tag);
    package.SetDisplayName(c.displayName);
    package.SetDisplayNameEn(c.displayNameEn);
    package.SetMinimumRequiredVersion(c.required);
    package.SetExistingCheckPath(Core::Utf8Path(c.checkPath));
    return package;
}

// An uninstall entry decides first, under either name, and its version must reach the required
// one; 5.0 is below 5.0.0. An entry that is too old is logged as found and then as not found, and
// a present provider does not make up for it. Without an entry and a required version,
// CryptoProCSP is proved only by the provider, the other kinds only by their folder, so the unused
// proof leaves no log line.
TEST(Detection, FindsPackagesByEntryVersionFolderOrProvider) {
    const std::string found = "TRACE Detection: found ";
    const std::string notFound = "TRACE Detection: did not found ";
    const std::string gostFound =
        std::string("TRACE FindCryptoProsSysProvider: found \"") + GostProvider + "\"";
    const std::string gostMissing =
        std::string("TRACE FindCryptoProsSysProvider: did not found \"") + GostProvider + "\"";
    // clang-format off
    const DetectionCase cases[] = {
        // name, tag, displayName, displayNameEn, required, checkPath,
        // entryName, entryVersion, fullFolder64, fullFolder32, emptyFolder64, provider,
        // status, lines
        {"newer than required", "CryptoProCSP", "Varnex КриптоПро CSP", "", "5.0.11455", "",
         "Varnex КриптоПро CSP", "5.0.12000", false, false, false, false,
         CoreStatus::Ok, {found + "\"Varnex КриптоПро CSP 5.0.12000\""}},
        {"older than required", "CryptoProCSP", "Varnex КриптоПро CSP", "", "5.0", "",
         "Varnex КриптоПро CSP", "4.0.9975", false, false, false, true,
         CoreStatus::NotInstalled,
         {found + "\"Varnex КриптоПро CSP 4.0.9975\"", notFound + "\"Varnex КриптоПро CSP 5.0\""}},
        {"a shorter version is lower", "TrustPlugin", "Varnex Trust", "", "5.0.0", "",
         "Varnex Trust", "5.0", false, false, false, false,
         CoreStatus::NotInstalled, {found + "\"Varnex Trust 5.0\"", notFound + "\"Varnex Trust 5.0.0\""}},
        {"a longer version is higher", "TrustPlugin", "Varnex Trust", "", "5.0", "",
         "Varnex Trust", "5.0.0", false, false, false, false,
         CoreStatus::Ok, {found + "\"Varnex Trust 5.0.0\""}},
        {"found under the English name", "RutokenPlugin", "Varnex Рутокен Плагин", "Varnex Rutoken Plugin", "", "",
         "Varnex Rutoken Plugin 4.1", "4.1.0", false, false, false, false,
         CoreStatus::Ok, {found + "\"Varnex Rutoken Plugin 4.1.0\""}},
        {"a required version needs the entry", "RutokenDrivers", "Varnex Рутокен", "", "4.0", "Varnex Rutoken",
         nullptr, nullptr, true, false, false, true,
         CoreStatus::NotInstalled, {notFound + "\"Varnex Рутокен 4.0\""}},
        {"the provider proves the crypto provider", "CryptoProCSP", "Varnex КриптоПро CSP", "", "", "",
         nullptr, nullptr, false, false, false, true,
         CoreStatus::Ok, {gostFound}},
        {"no provider, no crypto provider", "CryptoProCSP", "Varnex КриптоПро CSP", "", "", "Varnex Rutoken",
         nullptr, nullptr, true, false, false, false,
         CoreStatus::NotInstalled, {gostMissing, notFound + "\"Varnex КриптоПро CSP\""}},
        {"no check path", "RutokenDrivers", "Varnex Рутокен", "", "", "",
         nullptr, nullptr, false, false, false, true,
         CoreStatus::NotInstalled, {notFound + "\"Varnex Рутокен\""}},
        {"the (x86) folder when the other is empty", "RutokenDrivers", "Varnex Рутокен", "", "", "Varnex Rutoken\\Drivers",
         nullptr, nullptr, false, true, true, false,
         CoreStatus::Ok, {"TRACE FindSysPath: found \"C:/Program Files (x86)/Varnex Rutoken/Drivers\""}},
        {"no folder", "TrustPlugin", "Varnex Trust", "", "", "Varnex Absent",
         nullptr, nullptr, false, false, false, false,
         CoreStatus::NotInstalled,
         {"TRACE FindSysPath: did not found \"Varnex Absent\"", notFound + "\"Varnex Trust\""}},
    };
    // clang-format on
    for (const DetectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::RegistryStaging staging;
        Stage(staging, c);
        Platform::Package package = PackageOf(c);
        // Opened after the staging, so that it holds the lines of Detection alone.
        TestSupport::LogCapture log;
        EXPECT_EQ(package.Detection(), c.status);
        EXPECT_THAT(log.Lines(), ElementsAreArray(c.lines));
    }
}

// A check path is looked at only inside the program-files folders: one that would leave
// them is refused before anything is probed, even where it names a folder with files.
TEST(Detection, CheckPathsThatLeaveTheProgramFilesFoldersAreRefused) {
    TestSupport::RegistryStaging staging;
    for (const wchar_t* folder :
         {L"C:\\Program Files\\Varnex Inside\\Sub", L"C:\\Varnex Outside"}) {
        const std::filesystem::path path = TestSupport::LocalPath(folder);
        std::filesystem::create_directories(path);
        std::ofstream(path / "driver.dll") << "MZ";
    }
    staging.RemoveLater(TestSupport::LocalPath(L"C:\\Program Files\\Varnex Inside"));
    staging.RemoveLater(TestSupport::LocalPath(L"C:\\Varnex Outside"));

    enum class Seen { Found, NotFound, Refused };
    const struct {
        std::string path;
        Seen seen;
    } cases[] = {
        {"Varnex Inside\\Sub", Seen::Found},
        {"Varnex Inside/Sub", Seen::Found},
        {"Varnex Inside\\.\\Sub\\.", Seen::Found},
        {"Varnex Inside\\..Sub", Seen::NotFound},
        {"\\Varnex Outside", Seen::Refused},
        {"/Varnex Outside", Seen::Refused},
        {"C:\\Varnex Outside", Seen::Refused},
        {"c:/Varnex Outside", Seen::Refused},
        {"C:..\\Varnex Outside", Seen::Refused},
        {"C:Varnex Outside", Seen::Refused},
        {"..\\Varnex Outside", Seen::Refused},
        {"Varnex Inside\\..\\..\\Varnex Outside", Seen::Refused},
        {"Varnex Inside/../../Varnex Outside", Seen::Refused},
        {"Varnex Inside\\.. \\..\\Varnex Outside", Seen::Refused},
        {"Varnex Inside\\...", Seen::Refused},
        {"\\\\varnex-server\\share", Seen::Refused},
        {"//varnex-server/share", Seen::Refused},
        {"\\\\?\\C:\\Varnex Outside", Seen::Refused},
        {"\\\\.\\C:\\Varnex Outside", Seen::Refused},
        {"Varnex Inside\\Sub:stream", Seen::Refused},
        {"..\\Varnex Outside\n", Seen::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Platform::Package package;
        package.SetPackageTag("TrustPlugin");
        package.SetDisplayName("Varnex Trust");
        package.SetExistingCheckPath(Core::Utf8Path(c.path));
        TestSupport::LogCapture log;
        EXPECT_EQ(package.Detection(),
                  c.seen == Seen::Found ? CoreStatus::Ok : CoreStatus::NotInstalled);

        std::string shown = c.path;
        std::replace(shown.begin(), shown.end(), '\\', '/');
        shown = "\"" + Core::LogSafe(shown) + "\"";
        const std::string notFound = "TRACE Detection: did not found \"Varnex Trust\"";
        switch (c.seen) {
            case Seen::Found:
                EXPECT_THAT(
                    log.Lines(),
                    ElementsAre("TRACE FindSysPath: found \"C:/Program Files/" + shown.substr(1)));
                break;
            case Seen::NotFound:
                EXPECT_THAT(log.Lines(),
                            ElementsAre("TRACE FindSysPath: did not found " + shown, notFound));
                break;
            case Seen::Refused:
                EXPECT_THAT(
                    log.Lines(),
                    ElementsAre("WARN FindSysPath: " + shown +
                                    ": refused, not a path inside the program-files folders",
                                notFound));
                break;
        }
    }
}

}  // namespace
}  // namespace Varnex::PlatformTests
