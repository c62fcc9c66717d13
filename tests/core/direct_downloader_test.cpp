#include "core/direct_downloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/text.h"
#include "tests/core/download_doubles.h"

namespace Varnex::Core {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* where = "Varnex::Core::DirectDownloader::DownloadFile";

class DirectDownloaderTest : public TestSupport::DownloadTest {
protected:
    std::string Subject(const std::string& url, const char* name) const {
        return std::string(where) + " " + url + " " + DownloadsText(name);
    }
};

TEST_F(DirectDownloaderTest, SuccessReturnsTheFileInDownloadsAndPassesProgressOn) {
    InstallDirectDownloader(false);
    TestSupport::LogCapture log;
    const auto path =
        DirectDownloader::DownloadFile("https://bank.test/a/setup.exe", "setup.exe", Recorder());

    EXPECT_EQ(path, Downloads() / "setup.exe");
    EXPECT_THAT(record_->calls, ElementsAre("Prepare https://bank.test/a/setup.exe",
                                            "Download https://bank.test/a/setup.exe " +
                                                DownloadsText("setup.exe")));
    EXPECT_THAT(record_->progress, ElementsAre(50));
    const std::string subject = Subject("https://bank.test/a/setup.exe", "setup.exe");
    EXPECT_THAT(log.Lines(),
                ElementsAre("TRACE " + subject + ": start", "TRACE " + subject + ": successful"));
}

TEST_F(DirectDownloaderTest, FailedTransferGivesAnEmptyPath) {
    InstallDirectDownloader(true);
    TestSupport::LogCapture log;
    const auto path = DirectDownloader::DownloadFile("http://x", "config.json", {});

    EXPECT_TRUE(path.empty());
    EXPECT_THAT(record_->progress, IsEmpty());
    const std::string subject = Subject("http://x", "config.json");
    EXPECT_THAT(log.Lines(),
                ElementsAre("TRACE " + subject + ": start", "TRACE " + subject + ": failed"));
}

TEST_F(DirectDownloaderTest, WithoutAPlatformDownloaderNothingIsFetched) {
    TestSupport::LogCapture log;
    EXPECT_TRUE(DirectDownloader::DownloadFile("http://x", "config.json", {}).empty());
    EXPECT_THAT(log.Lines(), ElementsAre("TRACE " + Subject("http://x", "config.json") + ": start",
                                         std::string("ERROR ") + where +
                                             ": failed: no realization of DirectDownloader"));
}

TEST_F(DirectDownloaderTest, CyrillicNameArrivesIntact) {
    InstallDirectDownloader(false);
    TestSupport::LogCapture log;
    const auto path = DirectDownloader::DownloadFile("http://x", "Корневой сертификат.cer", {});

    EXPECT_EQ(path, Downloads() / Utf8Path("Корневой сертификат.cer"));
    const std::string subject = Subject("http://x", "Корневой сертификат.cer");
    EXPECT_THAT(log.Lines(),
                ElementsAre("TRACE " + subject + ": start", "TRACE " + subject + ": successful"));
}

TEST_F(DirectDownloaderTest, AddressWithLineBreaksStaysOnItsLine) {
    InstallDirectDownloader(false);
    TestSupport::LogCapture log;
    DirectDownloader::DownloadFile("http://x/\r\n[ERROR] forged", "a.exe", {});
    const std::string subject = Subject("http://x/\\r\\n[ERROR] forged", "a.exe");
    EXPECT_THAT(log.Lines(),
                ElementsAre("TRACE " + subject + ": start", "TRACE " + subject + ": successful"));
}

TEST_F(DirectDownloaderTest, NamesThatCouldLeaveTheDownloadsFolderAreRefused) {
    InstallDirectDownloader(false);
    const struct {
        std::string name;
        const char* shown;  // nullptr when the name is accepted
    } cases[] = {
        {"", ""},
        {".", "."},
        {"..", ".."},
        {"../up.exe", "../up.exe"},
        {"..\\up.exe", "..\\up.exe"},
        {"certs/", "certs/"},
        {"a/b.cer", "a/b.cer"},
        {"/etc/passwd", "/etc/passwd"},
        {"C:\\Windows\\evil.exe", "C:\\Windows\\evil.exe"},
        {"C:evil.exe", "C:evil.exe"},
        {"\\\\server\\share", "\\\\server\\share"},
        {"file.exe:stream", "file.exe:stream"},
        {std::string("ok.exe\0/../x", 12), "ok.exe\\0/../x"},
        {std::string("a\0b", 3), "a\\0b"},
        {"line\nbreak.exe", "line\\nbreak.exe"},
        {"bell\a.exe", "bell\\x07.exe"},
        {"setup.exe.", "setup.exe."},
        {"setup.exe ", "setup.exe "},
        {"setup.exe. .", "setup.exe. ."},
        {"what?.exe", "what?.exe"},
        {"*.cer", "*.cer"},
        {"a<b>.exe", "a<b>.exe"},
        {"pipe|.exe", "pipe|.exe"},
        {"\"quoted\".exe", "\"quoted\".exe"},
        {"CON", "CON"},
        {"con.exe", "con.exe"},
        {"Nul.tar.gz", "Nul.tar.gz"},
        {"PRN", "PRN"},
        {"aux.cer", "aux.cer"},
        {"COM1", "COM1"},
        {"com9.msi", "com9.msi"},
        {"COM0.exe", "COM0.exe"},
        {"LPT1.txt", "LPT1.txt"},
        {"lpt9", "lpt9"},
        {"COM¹.exe", "COM¹.exe"},
        {"CON .exe", "CON .exe"},
        {"..exe", nullptr},
        {"a..b.msi", nullptr},
        {"name with space.exe", nullptr},
        {"CONFIG.json", nullptr},
        {"console.exe", nullptr},
        {"COM10.exe", nullptr},
        {"LPT.exe", nullptr},
        {"nul-safe.exe", nullptr},
        {"Сертификат.cer", nullptr},
        {".hidden", nullptr},
    };
    for (const auto& c : cases) {
        record_->calls.clear();
        TestSupport::LogCapture log;
        const auto path = DirectDownloader::DownloadFile("http://x/", c.name, {});
        if (c.shown) {
            EXPECT_TRUE(path.empty()) << c.shown;
            EXPECT_THAT(record_->calls, IsEmpty()) << c.shown;
            EXPECT_THAT(log.Lines(), ElementsAre(std::string("ERROR ") + where +
                                                 ": failed: unsafe file name " + Quoted(c.shown)));
        } else {
            EXPECT_EQ(path, Downloads() / Utf8Path(c.name));
            EXPECT_EQ(record_->calls.size(), 2u) << c.name;
        }
    }
}

}  // namespace
}  // namespace Varnex::Core
