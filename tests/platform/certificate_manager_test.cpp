// Installing certificates by address and as objects, through the platform's downloader and
// certificate stores and the tests' local server, checked through results, log lines and
// the store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/app_context.h"
#include "core/configuration.h"
#include "core/factory.h"
#include "core/text.h"
#include "crypto/manager.h"
#include "crypto/system_manager.h"
#include "platform/cert.h"
#include "platform/system_manager.h"
#include "tests/support/log_capture.h"
#include "tests/support/registry_staging.h"
#include "tests/support/scoped_maker.h"
#include "tests/support/test_server.h"
#include "tests/winapi/drive_c_folder.h"

namespace Varnex::PlatformTests {
namespace {

using Core::ErrorCode;
using Crypto::Manager;
using Crypto::StoreKind;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using TestSupport::TestServer;

const std::string F = "Varnex::Crypto::Manager::AddCertToStore: ";
const std::string Cert =
    "cert: name \"Тестовый банк/Root\", issuer \"Varnex test CA\", serialNb \"a001\", "
    "dateValidFrom \"1.3.2024\", dateValidTo \"1.3.2034\", hasPrivateKey \"false\"";

class CertificateManagerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Running());
        Core::AppContext::Instance().downloadsFolder = downloads_.Host();
        // The test certificate's entries go when the test ends.
        const std::string entry = "\\Certificates\\" + Thumbprint();
        staging_.DeleteKeyLater(HKEY_LOCAL_MACHINE,
                                "SOFTWARE\\Microsoft\\SystemCertificates\\Root" + entry);
        staging_.DeleteKeyLater(HKEY_CURRENT_USER,
                                "Software\\Microsoft\\SystemCertificates\\My" + entry);
    }
    void TearDown() override { Core::AppContext::Instance().downloadsFolder.clear(); }

    std::string Thumbprint() const { return server_.FileBytes("certs/leaf.sha1"); }
    std::string Url(const std::string& file) const { return server_.Url("/files/certs/" + file); }
    std::string Downloaded(const std::string& file) const {
        return Core::PathText(downloads_.Host() / file);
    }

    // This run's lines of the certificate manager.
    static std::vector<std::string> ManagerLines(const TestSupport::LogCapture& log) {
        std::vector<std::string> lines;
        for (const std::string& line : log.Lines()) {
            if (line.find("Varnex::Crypto::Manager") != std::string::npos) lines.push_back(line);
        }
        return lines;
    }

    // How many certificates of the store carry the test certificate's serial number.
    static long Copies(StoreKind kind) {
        Platform::SystemManager system;
        EXPECT_EQ(system.OpenStore(kind), ErrorCode::Success);
        const Crypto::Certs certs = system.EnumCerts();
        return std::count_if(certs.begin(), certs.end(),
                             [](const auto& cert) { return cert->serialNb == "a001"; });
    }

    const TestServer& server_ = TestServer::Get();
    // The machine first: the Downloads folder lies on its C: drive.
    TestSupport::RegistryStaging staging_;
    const WinApiTests::DriveCFolder downloads_{"varnex-downloads"};
};

TEST_F(CertificateManagerTest, DownloadsAndInstallsIntoTheMachinesRoots) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first time" : "again, replacing the copy");
        TestSupport::LogCapture log;
        EXPECT_EQ(Manager::AddCertToStore(Url("leaf.der"), StoreKind::MachineRoot),
                  ErrorCode::Success);
        const std::string opening = "TRACE " + F + "opening \"" + Downloaded("leaf.der") + "\"";
        EXPECT_THAT(ManagerLines(log),
                    ElementsAre(opening, opening + ": success", "TRACE " + F + Cert,
                                "TRACE " + F + "opening cert store \"MachineRoot\"",
                                "TRACE " + F + "opening cert store \"MachineRoot\": success",
                                "TRACE " + F + "adding \"Тестовый банк/Root\"",
                                "TRACE " + F + "adding \"Тестовый банк/Root\": success"));
        EXPECT_EQ(Copies(StoreKind::MachineRoot), 1);
    }
}

TEST_F(CertificateManagerTest, RootCertificatesOfTheConfigurationReachTheMachinesRoots) {
    Core::Configuration configuration;
    configuration.SetMachineRootCertsToAdd({Url("leaf.der"), Url("page.html")});
    TestSupport::LogCapture log;
    EXPECT_FALSE(configuration.InstallRootCerts());
    EXPECT_EQ(Copies(StoreKind::MachineRoot), 1);
    EXPECT_THAT(log.Lines(),
                testing::IsSupersetOf({"TRACE Varnex::Core::Configuration::InstallRootCerts: start",
                                       "TRACE Varnex::Core::Configuration::InstallRootCerts: "
                                       "unsuccessful"}));

    configuration.SetMachineRootCertsToAdd({Url("leaf.der")});
    EXPECT_TRUE(configuration.InstallRootCerts());
}

TEST_F(CertificateManagerTest, UnknownStoreKindOpensNothing) {
    Platform::Cert cert;
    cert.FromEncoded([&] {
        const std::string bytes = server_.FileBytes("certs/leaf.der");
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }());
    TestSupport::LogCapture log;
    EXPECT_EQ(Manager::AddCertToStore(cert, static_cast<StoreKind>(7)),
              ErrorCode::UnknownStoreType);
    EXPECT_THAT(
        ManagerLines(log),
        ElementsAre("TRACE " + F + Cert, "TRACE " + F + "opening cert store \"UnknownStore\"",
                    "TRACE " + F + "opening cert store \"UnknownStore\": unknown store type",
                    "TRACE " + F + "adding \"Тестовый банк/Root\": failed"));
}

TEST_F(CertificateManagerTest, WhatIsNoCertificateIsASystemError) {
    TestSupport::LogCapture log;
    EXPECT_EQ(Manager::AddCertToStore(Url("page.html"), StoreKind::UserPersonal),
              ErrorCode::SystemError);
    const std::vector<std::string> lines = ManagerLines(log);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "TRACE " + F + "opening \"" + Downloaded("page.html") + "\"");
    EXPECT_THAT(lines[1], testing::StartsWith("ERROR " + F));
    EXPECT_EQ(Copies(StoreKind::UserPersonal), 0);
}

TEST_F(CertificateManagerTest, FailedDownloadsOpenNothing) {
#ifndef _WIN32
    // This test's machine trusts the server's authority, so that its https address is
    // refused only for the redirect.
    ASSERT_EQ(std::system((std::string(VARNEX_CERT_TOOL) + " add HKLM Root '" +
                           std::getenv("VARNEX_TEST_SERVER") + "/ca.der' >/dev/null")
                              .c_str()),
              0);
#endif
    // The manager names the file after the address's last "/": a query ends with one.
    const auto broken = [this](const std::string& query) {
        return Url("leaf.der") + "?" + query + "&as=/leaf.der";
    };
    const struct {
        const char* name;
        std::string url;
        std::string line;  // what the download front says; else that it failed for leaf.der
    } cases[] = {
        {"missing file", Url("missing.der"), ": failed"},
        {"an address ending in /", Url(""), "unsafe file name"},
        {"an error status", broken("status=500"), ""},
        {"a dropped connection", broken("drop=100"), ""},
        {"a body shorter than announced", broken("short=100"), ""},
        {"a slow body, then dropped", broken("chunks=50,50&pause=300&drop=150"), ""},
        {"a server that no trusted authority signed", server_.UntrustedUrl("/files/certs/leaf.der"),
         ""},
        {"a redirect from https to http", server_.Url("/redirect?to=" + Url("leaf.der"), true), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::LogCapture log;
        EXPECT_EQ(Manager::AddCertToStore(c.url, StoreKind::UserPersonal),
                  ErrorCode::DownloadError);
        EXPECT_THAT(ManagerLines(log), IsEmpty());
        const std::string line =
            c.line.empty() ? c.url + " " + Downloaded("leaf.der") + ": failed" : c.line;
        EXPECT_THAT(log.Lines(), testing::Contains(HasSubstr(line)));
        EXPECT_EQ(Copies(StoreKind::UserPersonal), 0);
    }
}

TEST_F(CertificateManagerTest, NoRealizationWithoutTheSystemManager) {
    TestSupport::ScopedMaker<Crypto::SystemManager> noSystem(nullptr);
    Platform::Cert cert;
    TestSupport::LogCapture log;
    EXPECT_EQ(Manager::AddCertToStore(Url("leaf.der"), StoreKind::UserPersonal),
              ErrorCode::NoRealization);
    EXPECT_EQ(Manager::AddCertToStore(cert, StoreKind::UserPersonal), ErrorCode::NoRealization);
    EXPECT_THAT(ManagerLines(log),
                ElementsAre("ERROR " + F + "no realization",
                            "TRACE " + F +
                                "cert: name \"\", issuer \"\", serialNb \"\", dateValidFrom \"\", "
                                "dateValidTo \"\", hasPrivateKey \"false\"",
                            "ERROR " + F + "no realization"));
}

}  // namespace
}  // namespace Varnex::PlatformTests
