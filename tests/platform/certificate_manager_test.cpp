// Installing certificates by address and as objects, through the platform's downloader and
// certificate stores and the tests' local server, checked through results, log lines and
// the store.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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
#include "tests/support/wine_departure.h"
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
// The test certificates differ in their serial numbers: leaf.der's is a001, root.der's,
// an authority's, a002.
std::string Cert(const std::string& serial) {
    return "cert: name \"Тестовый банк/Root\", issuer \"Varnex test CA\", serialNb \"" + serial +
           "\", dateValidFrom \"1.3.2024\", dateValidTo \"1.3.2034\", hasPrivateKey \"false\"";
}
constexpr const char* HttpsDeparture =
    "roots added to the machine's store are not trusted: Wine's Root store is the host's CA "
    "bundle";

class CertificateManagerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Running());
        Core::AppContext::Instance().downloadsFolder = downloads_.Host();
        // The test certificates' entries go when the test ends.
        for (const char* name : {"leaf", "root"}) {
            const std::string entry =
                "\\Certificates\\" + server_.FileBytes("certs/" + std::string(name) + ".sha1");
            for (const auto& [hive, store] :
                 {std::pair(HKEY_LOCAL_MACHINE, "Root"), std::pair(HKEY_CURRENT_USER, "My")}) {
                staging_.DeleteKeyLater(
                    hive, std::string("Software\\Microsoft\\SystemCertificates\\") + store + entry);
            }
        }
#ifndef _WIN32
        // This test's machine trusts the server's authority, as the whole run does on Windows.
        ASSERT_EQ(std::system((std::string(VARNEX_CERT_TOOL) + " add HKLM Root '" +
                               std::getenv("VARNEX_TEST_SERVER") + "/ca.der' >/dev/null")
                                  .c_str()),
                  0);
#endif
    }
    void TearDown() override { Core::AppContext::Instance().downloadsFolder.clear(); }

    std::string Url(const std::string& file, bool secure = false) const {
        return server_.Url("/files/certs/" + file, secure);
    }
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

    // Whether the download front was asked for the address.
    static bool Fetched(const TestSupport::LogCapture& log, const std::string& url) {
        const std::vector<std::string> lines = log.Lines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("DirectDownloader::DownloadFile " + url + " ") != std::string::npos;
        });
    }

    // How many certificates of the store are test certificates, by their serial numbers.
    static long Copies(StoreKind kind) {
        Platform::SystemManager system;
        EXPECT_EQ(system.OpenStore(kind), ErrorCode::Success);
        const Crypto::Certs certs = system.EnumCerts();
        return std::count_if(certs.begin(), certs.end(), [](const auto& cert) {
            return cert->serialNb == "a001" || cert->serialNb == "a002";
        });
    }

    const TestServer& server_ = TestServer::Get();
    // The machine first: the Downloads folder lies on its C: drive.
    TestSupport::RegistryStaging staging_;
    const WinApiTests::DriveCFolder downloads_{"varnex-downloads"};
};

TEST_F(CertificateManagerTest, DownloadsAndInstallsIntoTheMachinesRoots) {
    WINE_DEPARTS(HttpsDeparture)
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first time" : "again, replacing the copy");
        TestSupport::LogCapture log;
        EXPECT_EQ(Manager::AddCertToStore(Url("root.der", true), StoreKind::MachineRoot),
                  ErrorCode::Success);
        const std::string opening = "TRACE " + F + "opening \"" + Downloaded("root.der") + "\"";
        EXPECT_THAT(ManagerLines(log),
                    ElementsAre(opening, opening + ": success", "TRACE " + F + Cert("a002"),
                                "TRACE " + F + "opening cert store \"MachineRoot\"",
                                "TRACE " + F + "opening cert store \"MachineRoot\": success",
                                "TRACE " + F + "adding \"Тестовый банк/Root\"",
                                "TRACE " + F + "adding \"Тестовый банк/Root\": success"));
        EXPECT_EQ(Copies(StoreKind::MachineRoot), 1);
    }
}

TEST_F(CertificateManagerTest, RootCertificatesOfTheConfigurationReachTheMachinesRoots) {
    Core::Configuration configuration;
    configuration.SetMachineRootCertsToAdd({Url("root.der", true), Url("page.html", true)});
    TestSupport::LogCapture log;
    EXPECT_FALSE(configuration.InstallRootCerts());
    WINE_DEPARTS(HttpsDeparture) EXPECT_EQ(Copies(StoreKind::MachineRoot), 1);
    EXPECT_THAT(log.Lines(),
                testing::IsSupersetOf({"TRACE Varnex::Core::Configuration::InstallRootCerts: start",
                                       "TRACE Varnex::Core::Configuration::InstallRootCerts: "
                                       "unsuccessful"}));

    configuration.SetMachineRootCertsToAdd({Url("root.der", true)});
    WINE_DEPARTS(HttpsDeparture) EXPECT_TRUE(configuration.InstallRootCerts());
}

// A Root store takes only an authority's certificate fetched over https; no store takes a
// file too large to be one.
TEST_F(CertificateManagerTest, RootStoresTakeOnlyAuthoritiesFetchedOverHttps) {
    using testing::Matcher;
    const auto trace = [](const std::string& text) {
        return Matcher<std::string>("TRACE " + F + text);
    };
    const auto refused = [](const std::string& object, const std::string& why) {
        return Matcher<std::string>("ERROR " + F + "refused \"" + object + "\": " + why);
    };
    const auto opened = [&](const std::string& file) {
        const std::string opening = "opening \"" + Downloaded(file) + "\"";
        return std::vector<Matcher<std::string>>{trace(opening), trace(opening + ": success")};
    };
    const auto then = [](std::vector<Matcher<std::string>> lines,
                         std::initializer_list<Matcher<std::string>> more) {
        lines.insert(lines.end(), more);
        return lines;
    };
    std::string shouting = Url("root.der", true);
    shouting.replace(0, 5, "HTTPS");
    const std::string big = server_.Url("/bytes/65537", true);
    const std::string bigOverHttp = server_.Url("/bytes/65537");
    const struct {
        const char* name;
        std::string url;
        StoreKind kind;
        bool secure;  // needs a download over https
        bool fetched;
        ErrorCode result;
        std::vector<Matcher<std::string>> lines;
    } cases[] = {
        {"over http, to the machine's roots",
         Url("root.der"),
         StoreKind::MachineRoot,
         false,
         false,
         ErrorCode::DownloadError,
         {refused(Url("root.der"), "not fetched over https")}},
        {"over http, to the user's roots",
         Url("root.der"),
         StoreKind::UserRoot,
         false,
         false,
         ErrorCode::DownloadError,
         {refused(Url("root.der"), "not fetched over https")}},
        {"no authority's", Url("leaf.der", true), StoreKind::MachineRoot, true, true,
         ErrorCode::DownloadError,
         then(opened("leaf.der"),
              {refused("Тестовый банк/Root", "not a certification authority")})},
        {"larger than 64 KiB, to the machine's roots",
         big,
         StoreKind::MachineRoot,
         true,
         true,
         ErrorCode::DownloadError,
         {refused(Downloaded("65537"), "larger than 65536 bytes")}},
        {"larger than 64 KiB, to a personal store",
         bigOverHttp,
         StoreKind::UserPersonal,
         false,
         true,
         ErrorCode::DownloadError,
         {refused(Downloaded("65537"), "larger than 65536 bytes")}},
        {"64 KiB exactly is read",
         server_.Url("/bytes/65536"),
         StoreKind::UserPersonal,
         false,
         true,
         ErrorCode::SystemError,
         {trace("opening \"" + Downloaded("65536") + "\""), testing::StartsWith("ERROR " + F)}},
        {"an authority's over https, the scheme in capitals", shouting, StoreKind::MachineRoot,
         true, true, ErrorCode::Success,
         then(opened("root.der"), {trace(Cert("a002")), trace("opening cert store \"MachineRoot\""),
                                   trace("opening cert store \"MachineRoot\": success"),
                                   trace("adding \"Тестовый банк/Root\""),
                                   trace("adding \"Тестовый банк/Root\": success")})},
        {"no authority's over http, to a personal store", Url("leaf.der"), StoreKind::UserPersonal,
         false, true, ErrorCode::Success,
         then(opened("leaf.der"),
              {trace(Cert("a001")), trace("opening cert store \"UserPersonal\""),
               trace("opening cert store \"UserPersonal\": success"),
               trace("adding \"Тестовый банк/Root\""),
               trace("adding \"Тестовый банк/Root\": success")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.secure && TestSupport::SkippedForWine(HttpsDeparture)) continue;
        TestSupport::LogCapture log;
        EXPECT_EQ(Manager::AddCertToStore(c.url, c.kind), c.result);
        EXPECT_THAT(ManagerLines(log), testing::ElementsAreArray(c.lines));
        EXPECT_EQ(Fetched(log, c.url), c.fetched);
        EXPECT_EQ(Copies(c.kind), c.result == ErrorCode::Success ? 1 : 0);
    }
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
        ElementsAre("TRACE " + F + Cert("a001"),
                    "TRACE " + F + "opening cert store \"UnknownStore\"",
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
