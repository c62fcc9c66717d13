// Installing packages on the simulated machine: installers fetched from the tests' local
// server, checked for their signature, then run as programs that register what they
// install (watched with their children) or handed to Windows Installer. Natively only:
// the installers are the simulated machine's scripts and packages.
#ifndef _WIN32
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/app_context.h"
#include "core/text.h"
#include "platform/package.h"
#include "platform/registry_key.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_staging.h"
#include "tests/support/test_server.h"
#include "tests/winapi/child_program.h"
#include "tests/winapi/drive_c_folder.h"

namespace Varnex::PlatformTests {
namespace {

namespace fs = std::filesystem;
using Core::CoreStatus;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using TestSupport::TestServer;

const std::string Name = "Varnex Installer Test";
const std::string Stage = "TRACE Installing: \"" + Name + " 1.0\": ";

// Runs a command of the simulated machine's tools; its output is dropped.
void RunTool(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

class InstallingTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Running());
        Core::AppContext::Instance().downloadsFolder = downloads_.Host();
        // A publisher whose root this machine trusts, as Windows trusts public publishers.
        RunTool(std::string(VARNEX_SIGN_TOOL) + " make-publisher '" + Publisher() + "'");
        RunTool(std::string(VARNEX_CERT_TOOL) + " add HKLM Root '" + Publisher() + "/root.der'");
    }
    void TearDown() override { Core::AppContext::Instance().downloadsFolder.clear(); }

    std::string Publisher() const { return (work_.Host() / "publisher").string(); }

    // An installer served by the local server under `name`, signed unless told otherwise.
    std::string Serve(const std::string& name, const std::string& content, bool sign = true) {
        const std::string url = server_.Serve("installers/" + name, content);
        if (sign) {
            const fs::path file =
                fs::path(std::getenv("VARNEX_TEST_SERVER")) / "files" / "installers" / name;
            RunTool(std::string(VARNEX_SIGN_TOOL) + " '" + file.string() + "' --cert '" +
                    Publisher() + "/publisher.pem' --key '" + Publisher() + "/publisher-key.pem'");
        }
        return url;
    }

    // A script installer that registers the package when it runs (and records that it ran).
    std::string Script(const std::string& body) const {
        return "#!/bin/sh\n" + body + "\nexit 0\n";
    }
    // Commands that register the package and leave the marker "ran"; double quotes only,
    // so that they fit into a single-quoted command.
    std::string Registers() const {
        const std::string add =
            std::string("\"") + VARNEX_REG_TOOL +
            "\" add \"HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
            "\\VarnexInstaller\" /f /v ";
        return add + "DisplayName /d \"" + Name + "\" >/dev/null; " + add +
               "DisplayVersion /d 1.0 >/dev/null; touch \"" + Marker("ran") + "\"";
    }
    std::string Marker(const std::string& name) const { return (work_.Host() / name).string(); }

    Platform::Package PackageFor(const std::string& url, const std::string& installerName,
                                 const std::string& flags = "") const {
        Platform::Package package;
        package.SetPackageTag("TrustPlugin");
        package.SetDisplayName(Name);
        package.SetVersion("1.0");
        package.SetDirectUrl(url);
        package.SetInstallerName(installerName);
        package.SetInstallerFlags(flags);
        return package;
    }

    const TestServer& server_ = TestServer::Get();
    TestSupport::RegistryStaging staging_;  // first: the folders lie on this machine's C: drive
    const WinApiTests::DriveCFolder downloads_{"varnex-downloads"};
    const WinApiTests::DriveCFolder work_{"varnex-installer-work"};
};

TEST_F(InstallingTest, ExecutableIsWatchedWithItsChildrenButNotItsGrandchildren) {
    // The bootstrapper leaves a child that installs after a while and starts a grandchild
    // of its own that outlives everything (in a session of its own, as a service would);
    // the grandchild's id is recorded.
    const std::string child = "sleep 4; " + Registers() + "; setsid sleep 60 & echo $! > \"" +
                              Marker("grandchild") + "\"";
    Platform::Package package =
        PackageFor(Serve("bootstrap.exe", Script("sh -c '" + child + "' &")), "bootstrap.exe");
    TestSupport::LogCapture log;
    EXPECT_EQ(package.Installing(nullptr), CoreStatus::Ok);
    EXPECT_TRUE(fs::exists(Marker("ran")));
    std::ifstream grandchild(Marker("grandchild"));
    int id = 0;
    ASSERT_TRUE(grandchild >> id);
    EXPECT_TRUE(fs::exists("/proc/" + std::to_string(id))) << "the grandchild was waited for";
    ::kill(id, SIGKILL);
    EXPECT_THAT(log.Lines(),
                testing::IsSupersetOf(
                    {Stage + "start",
                     "TRACE Installing: " + Name + " 1.0: Install exe: Create process successfull",
                     Stage + "successful"}));
}

TEST_F(InstallingTest, InstallerThatEndsAtOnceIsWaitedForThreeSeconds) {
    Platform::Package package = PackageFor(Serve("quick.exe", Script(Registers())), "quick.exe");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(package.Installing(nullptr), CoreStatus::Ok);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST_F(InstallingTest, InstallerThatInstalledNothingFails) {
    Platform::Package package =
        PackageFor(Serve("nothing.exe", Script("touch '" + Marker("ran") + "'")), "nothing.exe");
    TestSupport::LogCapture log;
    EXPECT_EQ(package.Installing(nullptr), CoreStatus::InstallFailed);
    EXPECT_TRUE(fs::exists(Marker("ran")));
    EXPECT_THAT(log.Lines(),
                testing::IsSupersetOf({"ERROR Installing: \"" + Name +
                                           " 1.0\": not present after its installer ended",
                                       Stage + "unsuccessful"}));
}

// The installer checked is the one that runs: from its download until it has run it is
// held, so another program of the user can neither change, delete nor replace it. The
// installer itself tries, as such a program would, and still runs from the held file.
TEST_F(InstallingTest, TheInstallerIsHeldUnchangedFromItsDownloadUntilItRan) {
    const std::string child = fs::path(WinApiTests::ChildProgram()).string();
    const std::string tamper = "'" + child + "' tamper \"$0\" > '" + Marker("tamper") + "'";
    Platform::Package package =
        PackageFor(Serve("held.exe", Script(tamper + "\n" + Registers())), "held.exe");

    EXPECT_EQ(package.Installing(nullptr), CoreStatus::Ok);

    std::ifstream attempts(Marker("tamper"));
    std::string seen;
    std::getline(attempts, seen);
    EXPECT_EQ(seen, "[write 32][delete 32][replace 5]");
    // Let go once installed.
    const std::wstring installer = (downloads_.Host() / "held.exe").wstring();
    EXPECT_TRUE(DeleteFileW(installer.c_str())) << GetLastError();
}

TEST_F(InstallingTest, InstallersWhoseSignatureFailsAreNotRun) {
    const std::string content = Script(Registers());
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"unsigned", Serve("unsigned.exe", content, false)},
        {"a byte changed after signing",
         [&] {
             const std::string url = Serve("changed.exe", content);
             const fs::path file =
                 fs::path(std::getenv("VARNEX_TEST_SERVER")) / "files/installers/changed.exe";
             std::fstream patch(file, std::ios::binary | std::ios::in | std::ios::out);
             patch.seekp(12);
             patch.put('#');
             return url;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Package package = PackageFor(c.url, "setup.exe");
        TestSupport::LogCapture log;
        EXPECT_EQ(package.Installing(nullptr), CoreStatus::InstallFailed);
        EXPECT_FALSE(fs::exists(Marker("ran")));
        EXPECT_THAT(log.Lines(), Contains(HasSubstr("ERROR Installing: WinVerifyTrust \"")));
        EXPECT_THAT(log.Lines(), Contains(Stage + "unsuccessful"));
    }
}

TEST_F(InstallingTest, OtherInstallersGoToWindowsInstallerWithoutDialogs) {
    const struct {
        const char* result;
        CoreStatus status;
        bool error;  // an ERROR line and the stage "unsuccessful"
    } cases[] = {
        {"0", CoreStatus::Ok, false},
        {"3010", CoreStatus::Ok, false},
        {"1638", CoreStatus::AlreadyInstalled, true},
        {"1603", CoreStatus::InstallFailed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        // Capitals are no ".exe": this one goes to Windows Installer too.
        const std::string url =
            Serve("setup.EXE", "VARNEX-MSI 1\nuninstall VarnexMsi | DisplayName=" + Name +
                                   " | DisplayVersion=1.0\nresult " + c.result + "\n");
        Platform::Package package = PackageFor(url, "setup.EXE", "/qn ALLUSERS=1");
        TestSupport::LogCapture log;
        EXPECT_EQ(package.Installing(nullptr), c.status);
        std::vector<std::string> lines;  // this operation's own
        for (const std::string& line : log.Lines()) {
            if (line.find(" Installing: ") != std::string::npos) lines.push_back(line);
        }
        if (c.error) {
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_THAT(lines[1], testing::StartsWith("ERROR Installing: MsiInstallProductW: "));
            EXPECT_EQ(lines[2], Stage + "unsuccessful");
        } else {
            EXPECT_THAT(lines, Contains(Stage + "successful"));
        }
    }
    // Each installation ran without dialogs, with the flags as its command line.
    std::ifstream record(fs::path(std::getenv("VARNEX_MACHINE")) / "msi.log");
    int installations = 0;
    for (std::string line; std::getline(record, line); ++installations) {
        EXPECT_THAT(line, testing::StartsWith("ui=2\t"));
        EXPECT_THAT(line, testing::EndsWith("\tcommand=/qn ALLUSERS=1"));
    }
    EXPECT_EQ(installations, 4);
}

// Every way the installer's download can break: the download front names it failed, and
// a good installer, signed and whole on the server, is neither run nor installed.
TEST_F(InstallingTest, FailedDownloadRunsNothing) {
    // This test's machine trusts the server's authority, so that its https address is
    // refused only for what follows.
    RunTool(std::string(VARNEX_CERT_TOOL) + " add HKLM Root '" + std::getenv("VARNEX_TEST_SERVER") +
            "/ca.der'");
    const std::string url = Serve("sweep.exe", Script(Registers()));
    const std::string path = "/files/installers/sweep.exe";
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"a missing file", server_.Url("/files/installers/none.exe")},
        {"an error status", url + "?status=500"},
        {"a dropped connection", url + "?drop=100"},
        {"a body shorter than announced", url + "?short=100"},
        {"a slow body, then dropped", url + "?chunks=50,50&pause=300&drop=150"},
        {"a server that no trusted authority signed", server_.UntrustedUrl(path)},
        {"a redirect from https to http", server_.Url("/redirect?to=" + url, true)},
    };
    const std::string downloaded = Core::PathText(downloads_.Host() / "sweep.exe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Package package = PackageFor(c.url, "sweep.exe");
        TestSupport::LogCapture log;
        EXPECT_EQ(package.Installing(nullptr), CoreStatus::DownloadFailed);
        EXPECT_FALSE(fs::exists(Marker("ran")));
        EXPECT_EQ(Platform::UninstallDisplayVersion(Name), "");
        EXPECT_THAT(log.Lines(), Contains("TRACE Varnex::Core::DirectDownloader::DownloadFile " +
                                          c.url + " " + downloaded + ": failed"));
        EXPECT_THAT(log.Lines(), Contains(Stage + "unsuccessful"));
    }
}

}  // namespace
}  // namespace Varnex::PlatformTests
#endif
