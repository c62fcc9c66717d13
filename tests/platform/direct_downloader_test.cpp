// The WinHTTP downloader against the tests' local server: what arrives in the file, the
// progress reported, and each way a download fails.
#include "platform/direct_downloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/text_conversion.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_server.h"
#include "tests/support/wine_departure.h"
#include "tests/winapi/drive_c_folder.h"

namespace Varnex::PlatformTests {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using TestSupport::TestServer;

class DirectDownloaderTest : public testing::Test {
protected:
    // Downloads into file.bin of the test's folder: whether it failed, with the progress.
    bool Download(const std::string& url) {
        progress_.clear();
        return Platform::DirectDownloader().Download(
            url, Platform::PathFromWide(folder_.Windows() + L"\\file.bin"),
            [this](int percent) { progress_.push_back(percent); });
    }

    std::string Url(const std::string& pathAndQuery, bool secure = false) const {
        return server_.Url(pathAndQuery, secure);
    }

    std::filesystem::path File() const { return folder_.Host() / "file.bin"; }

    std::string Content() const {
        std::ifstream in(File(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    const TestServer& server_ = TestServer::Get();
    const WinApiTests::DriveCFolder folder_{"varnex-download"};
    std::vector<int> progress_;
};

TEST_F(DirectDownloaderTest, BodyArrivesWholeWithItsProgress) {
    ASSERT_TRUE(server_.Running());
    const struct {
        const char* name;
        std::string url;
        std::size_t size;
        bool lengthKnown;  // then the percentages rise to 100; else there are none
    } cases[] = {
        {"no length", Url("/bytes/5000?length=none"), 5000, false},
        {"chunked", Url("/bytes/3000?chunked=1&chunks=1000"), 3000, false},
        {"nothing to send", Url("/bytes/0"), 0, false},
        {"after a redirect", Url("/redirect?to=" + Url("/bytes/10")), 10, true},
        {"larger than the reads", Url("/bytes/100000"), 100000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Download(c.url));
        EXPECT_EQ(Content().size(), c.size);
        EXPECT_TRUE(Content() == TestServer::Pattern(c.size));
        if (c.lengthKnown) {
            EXPECT_FALSE(progress_.empty());
            EXPECT_TRUE(std::is_sorted(progress_.begin(), progress_.end()));
            if (!progress_.empty()) {
                EXPECT_EQ(progress_.back(), 100);
            }
        } else {
            EXPECT_THAT(progress_, IsEmpty());
        }
    }
}

// The machine trusts the tests' authority for the whole run (TrustedAuthority).
TEST_F(DirectDownloaderTest, ServerOfATrustedAuthorityIsReachedOverHttps) {
    ASSERT_TRUE(server_.Running());
    WINE_DEPARTS(
        "roots added to the machine's store are not trusted: Wine's Root store is the host's CA "
        "bundle") {
        EXPECT_FALSE(Download(Url("/bytes/20000", true)));
        EXPECT_TRUE(Content() == TestServer::Pattern(20000));
    }
}

// Each percentage as a piece arrives, truncated.
TEST_F(DirectDownloaderTest, ProgressFollowsThePiecesAsTheyCome) {
    ASSERT_TRUE(server_.Running());
    EXPECT_FALSE(Download(Url("/bytes/1000?chunks=300,300")));
    EXPECT_TRUE(Content() == TestServer::Pattern(1000));
    WINE_DEPARTS("WinHttpReadData waits until the whole buffer is filled or the body ends")
    EXPECT_THAT(progress_, ElementsAre(30, 60, 100));
}

TEST_F(DirectDownloaderTest, AnExistingFileIsReplaced) {
    ASSERT_TRUE(server_.Running());
    std::ofstream(File(), std::ios::binary) << std::string(5000, 'x');
    EXPECT_FALSE(Download(Url("/bytes/100")));
    EXPECT_EQ(Content(), TestServer::Pattern(100));
}

TEST_F(DirectDownloaderTest, ErrorStatusesAndBrokenBodiesAreFailures) {
    ASSERT_TRUE(server_.Running());
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"not found", Url("/bytes/100?status=404")},
        {"server error", Url("/bytes/100?status=500")},
        {"a dropped connection", Url("/bytes/100000?drop=30000")},
        {"a body shorter than announced", Url("/bytes/1000?short=500")},
        {"a redirect from https to http", Url("/redirect?to=" + Url("/bytes/10"), true)},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Download(c.url)) << c.name;
    }
    // An error page is no part of the file, so its arrival reports no progress.
    for (const char* status : {"404", "500"}) {
        EXPECT_TRUE(Download(Url(std::string("/bytes/100?status=") + status)));
        EXPECT_THAT(progress_, IsEmpty()) << status;
    }
}

TEST_F(DirectDownloaderTest, NothingIsWrittenWhereNothingCanBe) {
    ASSERT_TRUE(server_.Running());
    std::filesystem::create_directories(File());  // a folder where the file should go
    EXPECT_TRUE(Download(Url("/bytes/100")));
    EXPECT_TRUE(std::filesystem::is_directory(File()));
}

TEST_F(DirectDownloaderTest, ServerThatNoTrustedAuthoritySignedIsRefused) {
    ASSERT_TRUE(server_.Running());
    EXPECT_TRUE(Download(server_.UntrustedUrl("/bytes/100")));
    EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(DirectDownloaderTest, TextThatIsNoUrlIsRefusedAndLogged) {
    TestSupport::LogCapture log;
    EXPECT_TRUE(Download("not a url"));
    EXPECT_FALSE(std::filesystem::exists(File()));
    EXPECT_THAT(log.Lines(), ElementsAre("ERROR Varnex::Platform::DirectDownloader::Download: "
                                         "failed: Invalid URL"));
}

}  // namespace
}  // namespace Varnex::PlatformTests
