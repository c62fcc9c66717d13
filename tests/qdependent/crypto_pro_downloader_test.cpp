// The exchange with the vendor's download service, against the tests' local vendor
// service, with this thread playing the user at the registration form.
#include "qdependent/crypto_pro_downloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app_context.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/worker.h"
#include "tests/qdependent/form_answer.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_server.h"
#include "tests/winapi/drive_c_folder.h"

namespace Varnex::QDependent {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using TestSupport::AnsweringTheForm;
using TestSupport::TestServer;
using User = CryptoProForm::User;
using Result = CryptoProDownloader::Result;

// The exchange alone, without the Windows side's certificate and verification.
class ExchangeOnly final : public CryptoProDownloader {
public:
    Result Download(const Request& request) override { return DownloadDistribution(request); }
};

const User Someone{"Иванов Иван Иванович", "ООО «Ромашка»", "ivanov@example.ru"};

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class DistributionDownloadTest : public testing::Test {
protected:
    CryptoProDownloader::Request RequestFor(const std::string& query) const {
        CryptoProDownloader::Request request;
        request.httpMethod = "POST";
        request.httpUrl = server_.VendorUrl(query);
        request.productName = "csp-5.0";
        request.destination = destination_;
        return request;
    }

    Result Exchange(const CryptoProDownloader::Request& request,
                    const std::optional<User>& user = Someone) {
        return AnsweringTheForm([request] { return ExchangeOnly().Download(request); }, user);
    }

    // The lines of the log entries that begin with `first`, up to the next entry.
    std::vector<std::string> Entry(const std::vector<std::string>& lines,
                                   const std::string& first) {
        std::vector<std::string> entry;
        for (const std::string& line : lines) {
            if (entry.empty() && line != first) continue;
            if (!entry.empty() && (line.rfind("TRACE ", 0) == 0 || line.rfind("ERROR ", 0) == 0 ||
                                   line.rfind("WARN ", 0) == 0)) {
                break;
            }
            entry.push_back(line);
        }
        return entry;
    }

    void WriteDestination(const std::string& bytes) const {
        std::ofstream(destination_, std::ios::binary | std::ios::trunc) << bytes;
    }

    // The names in the destination's folder, sorted.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(downloads_.Host())) {
            names.push_back(entry.path().filename().u8string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The bytes of the files beside the destination: what the exchange has written so far.
    std::uintmax_t BytesBeside() const {
        std::uintmax_t bytes = 0;
        for (const auto& entry : std::filesystem::directory_iterator(downloads_.Host())) {
            if (entry.path() != destination_) bytes += entry.file_size();
        }
        return bytes;
    }

    const TestServer& server_ = TestServer::Get();
    WinApiTests::DriveCFolder downloads_{"vendor-downloads"};
    const std::filesystem::path destination_ = downloads_.Host() / "CSPSetup.exe";
};

TEST_F(DistributionDownloadTest, SendsTheFourPartsAsTypedAndWritesTheAnswerWithItsHeaders) {
    TestSupport::ScopedVariable host("VARNEX_VENDOR_SERVICE_HOST", "vendor.test");
    const User padded{"  Петров Пётр ", "ООО «Ромашка»\t", " petrov@example.ru"};
    TestSupport::LogCapture log;

    // The service echoes the parts it received, in their order, as the distribution.
    const Result result = Exchange(RequestFor("echo=1&number=1417&version=5.0.12500"), padded);

    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.distributionNumber, 1417);
    EXPECT_EQ(result.version, "5.0.12500");
    EXPECT_EQ(result.gost.size(), 64u) << result.gost;
    EXPECT_EQ(ReadFile(destination_),
              "product=csp-5.0\n"
              "username=  Петров Пётр \n"
              "company=ООО «Ромашка»\t\n"
              "email= petrov@example.ru\n");
    const auto lines = log.Lines();
    EXPECT_THAT(Entry(lines, "TRACE OnCryptoProRequest:"),
                ElementsAre("TRACE OnCryptoProRequest:", "POST /products/downloads/log HTTP/1.1",
                            "Host: vendor.test", "Content-Type: multipart/form-data; ",
                            "boundary=----WebKitFormBoundary7MA4YWxkTrZu0gW", "",
                            "------WebKitFormBoundary7MA4YWxkTrZu0gW",
                            "Content-Disposition: form-data; name=\"product\"", "", "csp-5.0",
                            "------WebKitFormBoundary7MA4YWxkTrZu0gW",
                            "Content-Disposition: form-data; name=\"username\"", "",
                            "  Петров Пётр ", "------WebKitFormBoundary7MA4YWxkTrZu0gW",
                            "Content-Disposition: form-data; name=\"company\"", "",
                            "ООО «Ромашка»\\t", "------WebKitFormBoundary7MA4YWxkTrZu0gW",
                            "Content-Disposition: form-data; name=\"email\"", "",
                            " petrov@example.ru", "------WebKitFormBoundary7MA4YWxkTrZu0gW--", ""));
    const auto response = Entry(lines, "TRACE OnCryptoProResponse:");
    ASSERT_GE(response.size(), 2u);
    EXPECT_EQ(response[1], "HttpCode: 200");
    EXPECT_THAT(response, Contains("DISTRIBUTION-NUMBER: 1417"));
    EXPECT_THAT(response, Contains("GOST: " + result.gost));
    EXPECT_THAT(response, Contains("VERSION: 5.0.12500"));
}

TEST_F(DistributionDownloadTest, HeaderNamesMatchInAnyLetterCase) {
    const Result upper = Exchange(RequestFor("number=3&version=5.1"));
    for (const char* names : {"title", "lower"}) {
        SCOPED_TRACE(names);
        const Result other =
            Exchange(RequestFor(std::string("number=3&version=5.1&names=") + names));
        EXPECT_EQ(other.code, 0);
        EXPECT_EQ(other.distributionNumber, 3);
        EXPECT_EQ(other.gost, upper.gost);
        EXPECT_EQ(other.version, "5.1");
    }
    EXPECT_FALSE(upper.gost.empty());
}

TEST_F(DistributionDownloadTest, DistributionNumberIsALeadingDecimalOrZeroWithAWarning) {
    struct Case {
        const char* value;
        int number;
        bool warned;
    };
    const Case cases[] = {{"%20%2042abc", 42, false}, {"-17", -17, false},
                          {"abc", 0, true},           {"", 0, true},
                          {"99999999999", 0, true},   {"2147483647", 2147483647, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TestSupport::LogCapture log;
        const Result result = Exchange(RequestFor(std::string("number=") + c.value));
        EXPECT_EQ(result.code, 0);
        EXPECT_EQ(result.distributionNumber, c.number);
        const auto lines = log.Lines();
        const bool warned = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("WARN OnCSPDownloaded: DISTRIBUTION-NUMBER", 0) == 0;
        });
        EXPECT_EQ(warned, c.warned);
    }
}

TEST(DownloadPercent, IsAShareOfTheLengthOrOfTheUsualLengthWhenNoneIsGiven) {
    const struct {
        qint64 received;
        qint64 total;
        std::optional<int> percent;
    } cases[] = {
        {0, 0, std::nullopt}, {5, 0, std::nullopt}, {0, 1000, 0},
        {500, 1000, 50},      {1000, 1000, 100},    {1, 200, 1},  // a half rounds up
        {1, 201, 0},          {1005, 200000, 1},    {5472512, -1, 50},
        {10945024, -1, 100},  {12000000, -1, 100},  {2736256, -1, 25},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CryptoProDownloader::DownloadPercent(c.received, c.total), c.percent)
            << c.received << " of " << c.total;
    }
}

// The server pauses after the first piece, so that a report comes at that point.
TEST_F(DistributionDownloadTest, ProgressPassesTheUsualLengthAtOneHundredAndStaysThere) {
    std::vector<int> reported;
    auto request = RequestFor("bytes=12000000&chunks=11000000&pause=400&length=none");
    request.progress = [&reported](int percent) { reported.push_back(percent); };

    ASSERT_EQ(Exchange(request).code, 0);

    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()))
        << testing::PrintToString(reported);
    // One 100 at the pause, the last once the answer has ended (the network layer then
    // reports the length the answer turned out to have).
    EXPECT_GE(std::count(reported.begin(), reported.end(), 100), 2)
        << testing::PrintToString(reported);
    EXPECT_EQ(std::filesystem::file_size(destination_), 12000000u);
}

// The answer goes to disk as it arrives, beside the destination, which keeps what it held
// until the whole answer is in. At every report, what has arrived so far is on disk (the
// file stream holds back less than its buffer): how often reports come depends on how
// busy the machine is, what each one finds does not.
TEST_F(DistributionDownloadTest, ALargeAnswerIsWrittenAsItArrivesAndReplacesTheFileAtItsEnd) {
    WriteDestination("earlier");
    const std::size_t size = 16 * 1024 * 1024;
    const std::uintmax_t heldBack = 64 * 1024;
    auto request = RequestFor("bytes=" + std::to_string(size) +
                              "&chunks=" + std::to_string(size / 2) + "&pause=300");
    int reportsMidway = 0;
    std::vector<std::string> behind;
    bool destinationKept = true;
    request.progress = [&](int percent) {
        if (percent == 0 || percent == 100) return;
        ++reportsMidway;
        // A percentage is rounded: at least (percent - 0.5) % of the answer has arrived.
        const double arrived = (percent - 0.5) / 100 * static_cast<double>(size);
        const std::uintmax_t written = BytesBeside();
        if (static_cast<double>(written + heldBack) < arrived) {
            behind.push_back(std::to_string(written) + " bytes written at " +
                             std::to_string(percent) + " %");
        }
        destinationKept = destinationKept && ReadFile(destination_) == "earlier";
    };

    ASSERT_EQ(Exchange(request).code, 0);

    EXPECT_GT(reportsMidway, 0);
    EXPECT_THAT(behind, IsEmpty());
    EXPECT_TRUE(destinationKept);
    EXPECT_TRUE(ReadFile(destination_) == TestServer::Pattern(size)) << "the file differs";
    EXPECT_THAT(FolderEntries(), ElementsAre("CSPSetup.exe"));
}

// An answer that breaks after part of the distribution has been written: what was written
// goes, and the file that was there keeps every byte.
TEST_F(DistributionDownloadTest, AnAnswerBrokenMidwayLeavesTheEarlierFileAndNothingElse) {
    const std::string earlier = std::string("an earlier") + '\0' + "distribution\r\n";
    for (const char* ending : {"short", "drop"}) {
        SCOPED_TRACE(ending);
        WriteDestination(earlier);
        auto request = RequestFor(std::string("bytes=2000000&chunks=1000000&pause=300&") + ending +
                                  "=1500000");
        bool writtenMidway = false;
        request.progress = [&](int) { writtenMidway = writtenMidway || BytesBeside() > 0; };
        TestSupport::LogCapture log;

        EXPECT_EQ(Exchange(request).code, 1);

        EXPECT_TRUE(writtenMidway);
        EXPECT_EQ(ReadFile(destination_), earlier);
        EXPECT_THAT(FolderEntries(), ElementsAre("CSPSetup.exe"));
        EXPECT_THAT(log.Lines(), Contains("ERROR OnCSPDownloaded: failed: QNetworkReply error: 2"));
    }
}

TEST_F(DistributionDownloadTest, AnEmptyAnswerReportsNoProgress) {
    std::vector<int> reported;
    auto request = RequestFor("empty=1");
    request.progress = [&reported](int percent) { reported.push_back(percent); };
    EXPECT_EQ(Exchange(request).code, 1);
    EXPECT_THAT(reported, IsEmpty());
}

TEST_F(DistributionDownloadTest, AnErrorStatusFailsAndLeavesTheDestinationAlone) {
    { std::ofstream(destination_) << "earlier"; }
    TestSupport::LogCapture log;

    const Result result = Exchange(RequestFor("status=404&number=5"));

    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.distributionNumber, 0);
    EXPECT_EQ(result.gost, "");
    EXPECT_EQ(result.version, "");
    EXPECT_EQ(ReadFile(destination_), "earlier");
    EXPECT_THAT(log.Lines(), Contains("ERROR OnCSPDownloaded: failed: QNetworkReply error: 203"));
    EXPECT_THAT(log.Lines(), Not(Contains(HasSubstr("OnCryptoProResponse"))));
}

// Every other way the answer can break: nothing is written, and the failure is logged as
// the reply's error or its status.
TEST_F(DistributionDownloadTest, BrokenAnswersFailAndLeaveTheDestinationAlone) {
    const struct {
        const char* name;
        std::string url;
        std::string line;
    } cases[] = {
        {"a dropped connection", server_.VendorUrl("bytes=100000&drop=30000"),
         "ERROR OnCSPDownloaded: failed: QNetworkReply error: 2"},
        {"a body shorter than announced", server_.VendorUrl("bytes=1000&short=500"),
         "ERROR OnCSPDownloaded: failed: QNetworkReply error: 2"},
        {"a slow body, then dropped",
         server_.VendorUrl("bytes=1000&chunks=300,300&pause=300&drop=700"),
         "ERROR OnCSPDownloaded: failed: QNetworkReply error: 2"},
        {"a server that no trusted authority signed", server_.UntrustedUrl("/vendor/download"),
         "ERROR OnCSPDownloaded: failed: QNetworkReply error: 6"},
        // Not followed: a redirect's own page is no distribution.
        {"a redirect", server_.VendorUrl("status=302"),
         "ERROR OnCSPDownloaded: failed: HTTP status 302"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        { std::ofstream(destination_) << "earlier"; }
        auto request = RequestFor("");
        request.httpUrl = c.url;
        TestSupport::LogCapture log;
        EXPECT_EQ(Exchange(request).code, 1);
        EXPECT_EQ(ReadFile(destination_), "earlier");
        EXPECT_THAT(FolderEntries(), ElementsAre("CSPSetup.exe"));
        EXPECT_THAT(log.Lines(), Contains(c.line));
    }
}

TEST_F(DistributionDownloadTest, AnEmptyBodyFailsButKeepsTheHeaders) {
    TestSupport::LogCapture log;
    const Result result = Exchange(RequestFor("empty=1&number=9&version=5.2"));
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.distributionNumber, 9);
    EXPECT_EQ(result.gost.size(), 64u);
    EXPECT_EQ(result.version, "5.2");
    EXPECT_THAT(FolderEntries(), IsEmpty());
    EXPECT_THAT(log.Lines(), Contains("ERROR OnCSPDownloaded: failed: reply body size is 0"));
}

TEST_F(DistributionDownloadTest, ADestinationInAMissingFolderFailsNamingItsPath) {
    auto request = RequestFor("number=4");
    request.destination = downloads_.Host() / "missing" / "CSPSetup.exe";
    TestSupport::LogCapture log;

    const Result result = Exchange(request);

    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.distributionNumber, 4);
    EXPECT_THAT(log.Lines(), Contains("ERROR OnCSPDownloaded: failed: unable open " +
                                      Core::PathText(request.destination) + " for writing"));
}

TEST_F(DistributionDownloadTest, ClosingTheFormGivesUpBeforeAnyRequest) {
    TestSupport::LogCapture log;
    const Result result = Exchange(RequestFor(""), std::nullopt);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.distributionNumber, 0);
    EXPECT_THAT(log.Lines(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(destination_));
}

TEST_F(DistributionDownloadTest, EachDownloadShowsANewEmptyForm) {
    ASSERT_EQ(Exchange(RequestFor("")).code, 0);
    auto running = std::async(std::launch::async, [request = RequestFor("")] {
        return ExchangeOnly().Download(request);
    });
    CryptoProForm* form = TestSupport::WaitForForm();
    ASSERT_NE(form, nullptr);
    for (const char* field : {"fullNameLineEdit", "emailLineEdit", "companyLineEdit"}) {
        EXPECT_EQ(form->findChild<QLineEdit*>(field)->text(), "") << field;
    }
    form->close();
    while (running.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(running.get().code, 1);
}

// The worker stops (the program ends) while its job waits for the form: the wait ends and
// the download fails; the form answered afterwards changes nothing.
TEST_F(DistributionDownloadTest, StoppingTheWorkerEndsTheWaitForTheForm) {
    Core::Worker* worker = Core::AppContext::Instance().worker();
    std::promise<Result> outcome;
    worker->Post([&outcome, request = RequestFor("")] {
        outcome.set_value(ExchangeOnly().Download(request));
    });
    CryptoProForm* form = TestSupport::WaitForForm();
    ASSERT_NE(form, nullptr);
    TestSupport::LogCapture log;

    worker->Stop();
    worker->Start();

    const Result result = outcome.get_future().get();
    EXPECT_EQ(result.code, 1);
    EXPECT_THAT(log.Lines(), ElementsAre("ERROR OnCSPDownloaded: failed: the registration form "
                                         "was given up unanswered"));
    TestSupport::FillInAndContinue(form, Someone);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A service that takes the request and never answers: stopping the worker (the program
// ends) ends the wait, and the download fails as for any network error.
TEST_F(DistributionDownloadTest, StoppingTheWorkerAbortsAnAnswerThatNeverComes) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    auto request = RequestFor("");
    request.httpUrl =
        "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/vendor/download";
    Core::Worker* worker = Core::AppContext::Instance().worker();
    const auto outcome = std::make_shared<std::promise<Result>>();
    worker->Post([outcome, request] { outcome->set_value(ExchangeOnly().Download(request)); });
    CryptoProForm* form = TestSupport::WaitForForm();
    ASSERT_NE(form, nullptr);
    TestSupport::LogCapture log;
    TestSupport::FillInAndContinue(form, Someone);
    ASSERT_TRUE(QTest::qWaitFor([&silent] { return silent.hasPendingConnections(); }, 10000));

    worker->Stop();
    worker->Start();

    EXPECT_EQ(outcome->get_future().get().code, 1);
    EXPECT_THAT(log.Lines(), Contains("ERROR OnCSPDownloaded: failed: QNetworkReply error: 5"));
    EXPECT_THAT(FolderEntries(), IsEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace Varnex::QDependent
