// The connector on the real worker: configurations downloaded from the tests' local
// server, the signals that come back to the GUI thread, and a connector released while
// its jobs wait.
#include "qdependent/core_connector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "core/app_context.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/worker.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_server.h"
#include "tests/support/web_browser_double.h"
#include "tests/winapi/drive_c_folder.h"

namespace Varnex::QDependent {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using TestSupport::TestServer;

// Drives the connector as the GUI does and compares the signals it sends, written down as text. A
// test serves a configuration, points the application context at it, calls the connector, which
// queues jobs on the worker, and lets Settle wait for them and deliver their signals. Only after
// Settle may the recorded signals or the configuration be read. The application context is shared
// by the whole process, so whatever a test sets there has to be put back.
class CoreConnectorTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Running());
        // The configuration is written here as config.json, which two of the tests look for by
        // that name.
        Core::AppContext::Instance().downloadsFolder = downloads_.Host();
        // Connected before a job is posted, so that no signal is missed. Package status signals
        // are left out here; the test of the group walks adds them itself.
        Record(&CoreConnector::CfgDownloaded, [] { return std::string("CfgDownloaded"); });
        Record(&CoreConnector::FoundMainBrowser, [](MetaTypes::WebBrowserType type) {
            return "FoundMainBrowser " + std::to_string(static_cast<int>(type));
        });
        Record(&CoreConnector::BrowserChecked, [](const QString& address) {
            return "BrowserChecked \"" + address.toStdString() + "\"";
        });
        Record(&CoreConnector::CryptoProChecked,
               [](bool result) { return "CryptoProChecked " + std::to_string(result); });
        Record(&CoreConnector::BCOChecked,
               [](bool result) { return "BCOChecked " + std::to_string(result); });
    }
    // The context outlives the fixture, whose downloads folder does not.
    void TearDown() override {
        Core::AppContext::Instance().downloadsFolder.clear();
        Core::AppContext::Instance().SetConfigUrl("");
    }

    // Each signal, as text, when it arrives on this (the GUI) thread.
    template <class Signal, class Text>
    void Record(Signal signal, Text text) {
        // With receiver_ as the context object, Qt queues a signal sent from the worker and runs
        // the lambda on the thread receiver_ belongs to. Without it the lambda would run on the
        // worker and change signals_ while the test uses it.
        QObject::connect(connector_.get(), signal, &receiver_, [this, text](auto... arguments) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            signals_.push_back(text(arguments...));
        });
    }

    // The address of a configuration file the server serves, named after this test so that
    // no other test program replaces it meanwhile.
    std::string Serve(const std::string& name, const std::string& content) const {
        // Gives, for example, core-connector-EachDownloadReplacesTheConfiguration-first.json.
        return server_.Serve(std::string("core-connector-") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 "-" + name,
                             content);
    }

    // Waits until every job posted so far has run, then delivers the signals they sent.
    void Settle() {
        // The worker takes its jobs in order, so when this last one runs, those posted before it
        // are done and their signals are queued. The steps cannot be swapped: signals delivered
        // before the wait would miss those of jobs still running.
        std::promise<void> done;
        Core::AppContext::Instance().worker()->Post([&done] { done.set_value(); });
        // The job refers to a promise on this stack frame, so the function must not return before
        // the job has run. If the worker is blocked, this waits for as long as it is.
        done.get_future().wait();
        // Delivers the queued signals directly, as no event loop runs in the tests.
        QCoreApplication::sendPostedEvents();
    }

    // The configuration address of the next DownloadCfg.
    static void Point(const std::string& url) { Core::AppContext::Instance().SetConfigUrl(url); }

    const TestServer& server_ = TestServer::Get();
    const WinApiTests::DriveCFolder downloads_{"varnex-downloads"};
    // Shared ownership lets the last test drop the connector and watch through a weak pointer
    // whether a queued job still holds it.
    std::shared_ptr<CoreConnector> connector_ = std::make_shared<CoreConnector>();
    QObject receiver_;
    std::vector<std::string> signals_;
};

// No browser is marked as the main one here, which is why looking for it later gives -1.
const char* const FirstConfig =
    R"({"browserCheckUrl": "first", "webBrowsers": [{"name": "Google Chrome"}]})";
// Google Chrome, listed second, carries the mark that the first configuration lacks; the search
// then reports 1.
const char* const SecondConfig = R"({"browserCheckUrl": "second",
    "webBrowsers": [{"name": "Yandex"}, {"name": "Google Chrome", "mainBrowser": true}]})";

TEST_F(CoreConnectorTest, EachDownloadReplacesTheConfiguration) {
    // The first address comes from its setting, as the main window takes it.
    const TestSupport::ScopedVariable configAddress("VARNEX_CONFIG_URL",
                                                    Serve("first.json", FirstConfig).c_str());
    Point(Core::Settings::ConfigUrl());
    connector_->DownloadCfg();
    Point(Serve("second.json", SecondConfig));
    connector_->DownloadCfg();
    // Queued behind both downloads without a Settle between them, so it has to work on the second
    // configuration.
    connector_->FindMainBrowser();
    Settle();
    EXPECT_THAT(signals_, ElementsAre("CfgDownloaded", "CfgDownloaded", "FoundMainBrowser 1"));
    ASSERT_NE(connector_->GetConfiguration(), nullptr);
    EXPECT_EQ(connector_->GetConfiguration()->BrowserCheckUrl(), "second");

    // A failed download keeps it; a file that is no JSON empties it.
    signals_.clear();
    // CfgDownloaded is sent after a failed download too: it says that the attempt is over, not
    // that it succeeded.
    Point(server_.Url("/files/missing.json"));
    connector_->DownloadCfg();
    Settle();
    EXPECT_THAT(signals_, ElementsAre("CfgDownloaded"));
    ASSERT_NE(connector_->GetConfiguration(), nullptr);

    // This file arrives whole, but its JSON breaks off after the colon. So the download succeeds
    // and the parsing fails, and that is the case in which the old configuration is dropped.
    Point(Serve("broken.json", "{\"browserCheckUrl\": "));
    connector_->DownloadCfg();
    connector_->CheckCryptoPro();
    connector_->FindMainBrowser();
    Settle();
    // The list was not cleared after the missing file, so the first CfgDownloaded is from that
    // download and the second from the broken file.
    EXPECT_THAT(signals_, ElementsAre("CfgDownloaded", "CfgDownloaded", "CryptoProChecked 0",
                                      "FoundMainBrowser 0"));
    EXPECT_EQ(connector_->GetConfiguration(), nullptr);
}

TEST_F(CoreConnectorTest, WithoutAConfigurationEverythingIsNegative) {
    // The connector is new in each test, so the failed download leaves it with no configuration at
    // all.
    Point(server_.Url("/files/missing.json"));
    connector_->DownloadCfg();
    connector_->CheckCryptoPro();
    connector_->CheckBCO();
    connector_->FindMainBrowser();
    connector_->CheckBrowser();
    Settle();
    // Every request is still answered by its signal, so a window waiting for one is not left
    // hanging.
    EXPECT_THAT(signals_, ElementsAre("CfgDownloaded", "CryptoProChecked 0", "BCOChecked 0",
                                      "FoundMainBrowser 0", "BrowserChecked \"\""));
    EXPECT_EQ(connector_->GetConfiguration(), nullptr);
}

// Every way the configuration's download can break: the download front names it failed,
// and the configuration loaded before stays, not a broken one read from a partial file.
TEST_F(CoreConnectorTest, BrokenDownloadsKeepTheConfigurationLoadedBefore) {
    // The machine trusts the server's authority while this test runs, so that its https
    // address is refused only for the redirect.
    const auto cert = [](const std::string& arguments) {
        // Returns the tool's exit status, zero for success.
        return std::system(
            (std::string(VARNEX_CERT_TOOL) + " " + arguments + " >/dev/null").c_str());
    };
    ASSERT_EQ(cert("add HKLM Root '" + std::string(std::getenv("VARNEX_TEST_SERVER")) + "/ca.der'"),
              0);
    const std::string url = Serve("first.json", FirstConfig);
    // The first four rows break the transfer itself through the server's query parameters, the
    // last two refuse the server or its redirect. The authority added above did not sign the
    // untrusted server, so that row still fails on its certificate.
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"an error status", url + "?status=500"},
        {"a dropped connection", url + "?drop=30"},
        {"a body shorter than announced", url + "?short=30"},
        {"a slow body, then dropped", url + "?chunks=10,10&pause=300&drop=30"},
        {"a server that no trusted authority signed", server_.UntrustedUrl("/files/first.json")},
        {"a redirect from https to http", server_.Url("/redirect?to=" + url, true)},
    };
    const std::string failed = " " + Core::PathText(downloads_.Host() / "config.json") + ": failed";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Loads the good configuration again in each round, so that the broken download always has
        // something to keep.
        Point(url);
        connector_->DownloadCfg();
        Settle();
        ASSERT_NE(connector_->GetConfiguration(), nullptr);
        signals_.clear();

        // Begins after the good download has settled; the parsing of that one would otherwise
        // appear in the log and break the last check.
        TestSupport::LogCapture log;
        Point(c.url);
        connector_->DownloadCfg();
        Settle();
        EXPECT_THAT(signals_, ElementsAre("CfgDownloaded"));
        ASSERT_NE(connector_->GetConfiguration(), nullptr);
        EXPECT_EQ(connector_->GetConfiguration()->BrowserCheckUrl(), "first");
        EXPECT_THAT(log.Lines(),
                    testing::Contains("TRACE Varnex::Core::DirectDownloader::DownloadFile " +
                                      c.url + failed));
        // No parsing was started: the partial file is not read at all, which is stronger than its
        // being read and rejected.
        EXPECT_THAT(log.Lines(),
                    testing::Not(testing::Contains(testing::HasSubstr("Json::CreateCfg"))));
    }
    EXPECT_EQ(cert("delete HKLM Root " + server_.CaThumbprint()), 0);
}

TEST_F(CoreConnectorTest, MainBrowserAndBrowserCheckOfALoadedConfiguration) {
    Point(Serve("first.json", FirstConfig));
    connector_->DownloadCfg();
    connector_->CheckCryptoPro();
    // Gives -1 because the configuration names no main browser; with no configuration loaded the
    // answer is 0.
    connector_->FindMainBrowser();
    TestSupport::LogCapture log;
    connector_->CheckBrowser();
    connector_->ConfigManually();
    Settle();
    // No package in either group: the check passes; no chosen browser: nothing to update.
    EXPECT_THAT(signals_, ElementsAre("CfgDownloaded", "CryptoProChecked 1", "FoundMainBrowser -1",
                                      "BrowserChecked \"\""));
    // Only these two lines matter; the capture also holds whatever else was logged while the jobs
    // ran.
    EXPECT_THAT(
        log.Lines(),
        testing::IsSupersetOf(
            {"WARN ChosenWebBrowser doues't exist",
             "WARN Varnex::QDependent::CoreConnector::ConfigManually: no browser or link"}));
}

TEST_F(CoreConnectorTest, ManualConfigurationPageOfAHostAloneIsOpenedOverHttps) {
    // The chosen browser belongs to the shared context, so the former one is kept and put back
    // below.
    const std::shared_ptr<Core::WebBrowser> saved = Core::AppContext::Instance().ChosenBrowser();
    // Stands in for a real browser and keeps the addresses it is told to open.
    const auto browser = std::make_shared<TestSupport::WebBrowserDouble>(
        Core::WebBrowser::Type::Yandex, Core::VersionNumbers{24});
    Core::AppContext::Instance().SetChosenBrowser(browser);
    for (const char* address : {"bank.test/manual", "https://bank.test/manual?x=1"}) {
        // The raw string stops just after the opening quote of the value; the address and the
        // closing quote and brace follow.
        Point(Serve("manual.json",
                    std::string(R"({"manuallyConfigurationUrl": ")") + address + "\"}"));
        connector_->DownloadCfg();
        connector_->ConfigManually();
        // Needed inside the loop: both rounds serve their file under the same name, so the first
        // must be downloaded before the second replaces it.
        Settle();
    }
    Core::AppContext::Instance().SetChosenBrowser(saved);
    EXPECT_THAT(browser->opened,
                ElementsAre("https://bank.test/manual", "https://bank.test/manual?x=1"));
}

// The group walks report each package as it goes, the download's percentages on the way,
// each change once, all before the group's result.
TEST_F(CoreConnectorTest, GroupWalksReportEachPackageInOrder) {
    Record(&CoreConnector::PkgStatusUpdated,
           [](const QString& name, MetaTypes::CoreStatus status, int percent) {
               return "PkgStatusUpdated " + name.toStdString() + " " +
                      std::to_string(static_cast<int>(status)) + " " + std::to_string(percent);
           });
    Record(&CoreConnector::BCOConfigured,
           [](bool result) { return "BCOConfigured " + std::to_string(result); });
    // One mandatory package whose installer is 30000 bytes, sent with pieces of 10000 so that
    // progress can be seen at about a third, two thirds and the whole.
    Point(Serve("walks.json", R"({"installationPackages": [{"packageTag": "TrustPlugin",)"
                              R"( "displayName": "Varnex Walk Report", "mandatoryDelivery": true,)"
                              R"( "installerName": "walk-report.exe", "directUrl": ")" +
                                  server_.Url("/bytes/30000?chunks=10000,10000") + R"("}]})"));
    connector_->DownloadCfg();
    connector_->CheckBCO();
    connector_->ConfigureBCO();
    Settle();

    // Three opening signals, at least one percentage and two closing ones make six; the test stops
    // here if there are fewer, as the ranges below would run past the end.
    ASSERT_GE(signals_.size(), 6u);
    EXPECT_THAT(
        std::vector<std::string>(signals_.begin(), signals_.begin() + 3),
        ElementsAre("CfgDownloaded", "PkgStatusUpdated Varnex Walk Report 5 0", "BCOChecked 0"));
    // Then the download's percentages, rising, each once; the installer, which carries no
    // signature, is refused.
    std::vector<int> percentages;
    // Starts after the three signals checked above and stops at the first one that is no download
    // progress, which leaves index at the closing signals.
    std::size_t index = 3;
    const std::string downloading = "PkgStatusUpdated Varnex Walk Report 4 ";
    for (; index < signals_.size() && signals_[index].rfind(downloading, 0) == 0; ++index) {
        percentages.push_back(std::stoi(signals_[index].substr(downloading.size())));
    }
    EXPECT_GE(percentages.size(), 3u) << testing::PrintToString(signals_);
    // Sorted with no equal neighbours means strictly rising: 33, 66, 100 passes, 33, 33, 100 does
    // not.
    EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()) &&
                std::adjacent_find(percentages.begin(), percentages.end()) == percentages.end())
        << testing::PrintToString(percentages);
    // The -1 keeps back() from being called on an empty vector and fails the comparison instead.
    EXPECT_EQ(percentages.empty() ? -1 : percentages.back(), 100);
    // All that is left after the percentages, so a progress signal arriving late would fail here.
    EXPECT_THAT(
        std::vector<std::string>(signals_.begin() + static_cast<long>(index), signals_.end()),
        ElementsAre("PkgStatusUpdated Varnex Walk Report 2 0", "BCOConfigured 0"));
}

TEST_F(CoreConnectorTest, ReleasedConnectorsQueuedJobsSendNothing) {
    Point(Serve("first.json", FirstConfig));
    std::promise<void> release;
    // Holds the worker in a job of its own, so that the three calls below are certain to be still
    // queued when the connector goes.
    Core::AppContext::Instance().worker()->Post(
        [waiting = release.get_future().share()] { waiting.wait(); });
    connector_->DownloadCfg();
    connector_->CheckCryptoPro();
    connector_->FindMainBrowser();
    // Taken before the reset, as it is the only way left to see whether the object still exists.
    const std::weak_ptr<CoreConnector> weak = connector_;
    connector_.reset();
    // Only after the reset: released earlier, the jobs could run while the connector was alive and
    // send their signals. Settle needs it too, since its own job waits behind the blocked one.
    release.set_value();
    Settle();
    // The jobs have run and none of them kept the connector alive.
    EXPECT_TRUE(weak.expired());
    EXPECT_THAT(signals_, IsEmpty());
    // The download itself still happened.
    EXPECT_TRUE(std::filesystem::exists(downloads_.Host() / "config.json"));
}

}  // namespace
}  // namespace Varnex::QDependent
