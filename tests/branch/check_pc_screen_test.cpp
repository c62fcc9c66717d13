// The computer-check screen on the real connector and worker: configurations from the
// tests' local server, package groups staged as folders on the simulated machine, results
// shown after the screen's delay, and a screen that goes while an update is pending.
#include "branch/check_pc_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "branch/status_widget.h"
#include "branch/statuses_widget.h"
#include "core/app_context.h"
#include "core/worker.h"
#include "qdependent/core_connector.h"
#include "tests/branch/form_reading.h"
#include "tests/branch/rich_text.h"
#include "tests/branch/status_rows.h"
#include "tests/support/test_server.h"
#include "tests/winapi/drive_c_folder.h"

namespace Varnex::Branch {
namespace {

using BranchTests::Icon;
using BranchTests::PlainText;
using BranchTests::RowTexts;
using BranchTests::View;
using QDependent::CoreConnector;
using Status = CheckPCScreen::Status;
using testing::ElementsAre;
using testing::IsEmpty;
using TestSupport::TestServer;

// The screen's own delay before it shows a result.
constexpr int ResultDelayMs = 300;

const char* const CheckingText =
    "Проверяем ваш компьютер на наличие необходимого\nпрограммного обеспечения для работы в\n"
    "Бизнес Платформе Мелвар...";
const char* const NoConnectionText =
    "Убедитесь, что у вашего устройства есть соединение\n"
    "с\u00A0интернетом и нажмите «Проверить повторно»\n\n"
    "Если\u00A0ошибка\u00A0сохранится – перезагрузите компьютер";
// The trailing space belongs to the expected text; trimming it fails the comparison.
const char* const SomeMissingText =
    "Некоторые программы не установлены. Нажмите «Далее»,\n"
    "чтобы мы установили недостающие программы ";
const char* const AllPresentText =
    "У вас есть все необходимые программы. Нажмите «Далее»,\nчтобы перейти к следующему шагу";

// Expected row texts are matched whole and in row order, so a reworded row has to be changed here
// too.
const char* const InternetChecking = "Проверяем соединение с интернетом";
const char* const InternetReady = "Проверили соединение с интернетом";
const char* const BcoReady = "Компьютер готов к работе с Инфотекс Интернет Траст";
const char* const BcoNotReady = "Компьютер не готов к работе с Инфотекс Интернет Траст";
const char* const CryptoProReady = "Компьютер готов к работе с КриптоПро";
const char* const CryptoProNotReady = "Компьютер не готов к работе с КриптоПро";

// A package of the configuration, found when its folder in the programs' folder has an
// entry. Trust plug-ins belong to the BCO group only, the CAdES plug-in to the CryptoPro
// group only.
class Programs {
public:
    // The method is const because only the disk changes, not the object. Call it before the check
    // starts, or the package counts as missing.
    void Install(const std::string& folder) const { folder_.WriteFile(folder + "/x.dll", "x"); }

private:
    // The last part of this path has to match the "Varnex Screens" prefix that Package writes into
    // existingCheckPath, or no installed package is found.
    const WinApiTests::DriveCFolder folder_{"Program Files/Varnex Screens"};
};

// Builds one JSON object by plain concatenation. The arguments are not escaped, so they must hold
// no quotes or backslashes.
std::string Package(const char* tag, const std::string& folder, bool hidden = false) {
    // In a raw string both backslashes stay, and JSON reads them as one: for the folder "Trust"
    // the parsed path is Varnex Screens\Trust.
    return std::string(R"({"packageTag": ")") + tag + R"(", "displayName": "Varnex Screens )" +
           folder + R"(", "existingCheckPath": "Varnex Screens\\)" + folder + R"(", "hide": )" +
           (hidden ? "true" : "false") + "}";
}

// The widget is found by its object name and dereferenced unchecked, so that name must exist in
// the form; the look test below checks it. The reference is valid only as long as the screen.
const StatusesWidget& Statuses(const CheckPCScreen& screen) {
    return *screen.findChild<StatusesWidget*>("statusesWidget");
}

std::string Description(const CheckPCScreen& screen) {
    return PlainText(screen.findChild<QLabel*>("descriptionLabel")->text());
}

// One icon for each row, in the same order as the rows, so it can be compared position by
// position.
std::vector<Icon> Icons(const CheckPCScreen& screen) {
    std::vector<Icon> icons;
    for (const StatusWidget* row : BranchTests::Rows(Statuses(screen))) {
        icons.push_back(View(*row).icon);
    }
    return icons;
}

// The usual order in a test is ServeConfiguration, Programs::Install, then Check, which runs Start
// and waits for the results. Tests that loop over cases repeat this with a new screen on the same
// connector, so Start clears whatever the previous round left.
class CheckPCScreenTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body, so no test waits for a server that is not
        // running.
        ASSERT_TRUE(server_.Running());
        Core::AppContext::Instance().downloadsFolder = downloads_.Host();
    }
    void TearDown() override {
        // The context is one object for the whole process; without the reset the next test would
        // inherit this folder and address.
        Core::AppContext::Instance().downloadsFolder.clear();
        Core::AppContext::Instance().SetConfigUrl("");
    }

    // The configuration of the next download: these packages, comma-separated. The
    // server's files are shared with the test programs running beside this one, so each
    // configuration has a name of its own.
    void ServeConfiguration(const std::string& packages) {
        // The counter separates the configurations within one test: a second case gets a name
        // ending in "-2.json". Each test has a new fixture and counts from 1 again, so the test's
        // name has to be part of it.
        const std::string name = std::string("check-pc-screen-") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 "-" + std::to_string(++served_) + ".json";
        // Serve returns the address under which the file can be fetched. Call this before Start,
        // whose check downloads from it.
        Core::AppContext::Instance().SetConfigUrl(
            server_.Serve(name, R"({"installationPackages": [)" + packages + "]}"));
    }

    // Starts the check as the main window does, its signals connected first. Every
    // connector signal then reaches `onArrival` right after the screen's slot.
    void Start(CheckPCScreen& screen) {
        results_.clear();
        started_ = 0;
        shown_ = 0;
        // Drops the followers of an earlier Start. Otherwise they would add up: on the third
        // screen of a test each signal would raise shown_ by three, and a wait for 3 would end
        // after the first signal.
        QObject::disconnect(connector_.get(), nullptr, &receiver_, nullptr);
        QObject::connect(&screen, &CheckPCScreen::Checked, &receiver_,
                         [this](Status status) { results_.push_back(status); });
        // The signal comes while SetConnector runs, so connecting any later would leave started_
        // at 0.
        QObject::connect(&screen, &CheckPCScreen::CheckingStarted, &receiver_,
                         [this] { ++started_; });
        // The worker waits until the followers are connected too.
        std::promise<void> release;
        // The task holds the worker, so the check's work queues behind it. A shared future can be
        // copied, which keeps the lambda copyable as well.
        Core::AppContext::Instance().worker()->Post(
            [waiting = release.get_future().share()] { waiting.wait(); });
        // Must come before the Follow calls: Qt calls slots in the order of their connection, so
        // the screen handles each signal first and its timers start first.
        screen.SetConnector(connector_);
        Follow(&CoreConnector::CfgDownloaded, "CfgDownloaded");
        Follow(&CoreConnector::BCOChecked, "BCOChecked");
        Follow(&CoreConnector::CryptoProChecked, "CryptoProChecked");
        // From here on results can arrive, and none was emitted before its follower was connected.
        release.set_value();
    }

    // A timer of the screen's delay started after the screen's slot fires after the
    // screen's own: once `count` of them have fired, the screen shows every result of as
    // many signals.
    bool WaitUntilShown(int count) {
        // qWaitFor keeps handling events, without which neither the worker's signals nor the
        // timers would be delivered. It returns false after 30 seconds.
        return QTest::qWaitFor([&] { return shown_ >= count; }, 30000);
    }

    // The check of one screen to its end: the internet row and, with a configuration,
    // both groups.
    void Check(CheckPCScreen& screen, int signalsToCome) {
        // signalsToCome is 1 when the download fails, since only CfgDownloaded is awaited then,
        // and 3 when it succeeds: the download and the two groups. A failed ASSERT leaves only
        // this helper; the calling test goes on to its own expectations.
        Start(screen);
        EXPECT_EQ(started_, 1);
        ASSERT_TRUE(WaitUntilShown(signalsToCome));
    }

    // Runs inside the delivery of the signal, before the follower's timer starts, so it sees the
    // screen before its delayed update. It may be empty. Whatever it captures by reference must
    // live until the last signal.
    std::function<void(const std::string& signal)> onArrival;
    std::vector<Status> results_;
    int started_ = 0;

private:
    // A template because the signals differ in type; the lambda's auto... takes whatever arguments
    // they carry and ignores them.
    template <class Signal>
    void Follow(Signal signal, const char* name) {
        QObject::connect(connector_.get(), signal, &receiver_, [this, name](auto...) {
            if (onArrival) onArrival(name);
            // With receiver_ as context, a timer still pending when the fixture goes is dropped
            // instead of writing to a dead shown_.
            QTimer::singleShot(ResultDelayMs, &receiver_, [this] { ++shown_; });
        });
    }

    const TestServer& server_ = TestServer::Get();
    const WinApiTests::DriveCFolder downloads_{"varnex-downloads"};
    // Shared by all screens that one test starts, which is why Start has to disconnect its old
    // followers.
    std::shared_ptr<CoreConnector> connector_ = std::make_shared<CoreConnector>();
    // The context of the fixture's connections and timers. Members are destroyed in reverse order,
    // so it goes before connector_ and takes its connections with it.
    QObject receiver_;
    int shown_ = 0;
    int served_ = 0;
};

TEST(CheckPCScreenLookTest, FormByNameWaitingForTheInternet) {
    const std::vector<BranchTests::NamedObject> objects = {
        {"verticalLayout", "QVBoxLayout"},
        {"checkComputerFrame", "QFrame"},
        {"verticalLayout_2", "QVBoxLayout"},
        {"descriptionLabel", "QLabel"},
        {"statusesWidget", "Varnex::Branch::StatusesWidget"},
    };
    // Without a connector no check begins, so the screen stays in its first state: one row, still
    // loading.
    const CheckPCScreen screen;
    EXPECT_EQ(screen.objectName(), "CheckPCScreen");
    EXPECT_EQ(screen.size(), QSize(649, 392));
    EXPECT_EQ(screen.focusPolicy(), Qt::NoFocus);
    BranchTests::ExpectObjects(screen, objects);
    EXPECT_EQ(screen.findChild<QFrame*>("checkComputerFrame")->layout()->spacing(), 32);
    EXPECT_EQ(Statuses(screen).sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(Description(screen), CheckingText);
    EXPECT_THAT(RowTexts(Statuses(screen)), ElementsAre(InternetChecking));
    EXPECT_THAT(Icons(screen), ElementsAre(Icon::Loader));
}

TEST_F(CheckPCScreenTest, WithoutAConfigurationOnlyTheInternetRowFails) {
    Core::AppContext::Instance().SetConfigUrl(
        TestServer::Get().Url("/files/check-pc-screen-missing.json"));
    CheckPCScreen screen;
    Check(screen, 1);
    EXPECT_THAT(results_, ElementsAre(CheckPCScreen::NoConnection));
    EXPECT_THAT(RowTexts(Statuses(screen)), ElementsAre("Отсутствует соединение с интернетом"));
    // Mark is the icon of a finished row, whether it failed as here or succeeded as in the next
    // test; only the text tells the two apart.
    EXPECT_THAT(Icons(screen), ElementsAre(Icon::Mark));
    EXPECT_EQ(Description(screen), NoConnectionText);
}

TEST_F(CheckPCScreenTest, BothGroupsReadyShowThreeSuccessRows) {
    ServeConfiguration(Package("TrustPlugin", "Trust") + "," +
                       Package("CryptoProCadesPlugin", "Cades"));
    const Programs programs;
    programs.Install("Trust");
    programs.Install("Cades");
    CheckPCScreen screen;
    // The group rows come with the configuration, while the internet row still waits for
    // its delay.
    std::vector<std::string> rowsOnArrival;
    std::vector<Icon> iconsOnArrival;
    onArrival = [&](const std::string& signal) {
        // The later signals would overwrite the snapshot with rows that may already be updated.
        if (signal != "CfgDownloaded") return;
        rowsOnArrival = RowTexts(Statuses(screen));
        iconsOnArrival = Icons(screen);
    };
    Check(screen, 3);
    EXPECT_THAT(
        rowsOnArrival,
        ElementsAre(InternetChecking, "Проверяем готовность к работе с Инфотекс Интернет Траст",
                    "Проверяем готовность к работе с КриптоПро"));
    EXPECT_THAT(iconsOnArrival, ElementsAre(Icon::Loader, Icon::Loader, Icon::Loader));

    EXPECT_THAT(results_, ElementsAre(CheckPCScreen::AllInstalled));
    EXPECT_THAT(RowTexts(Statuses(screen)), ElementsAre(InternetReady, BcoReady, CryptoProReady));
    EXPECT_THAT(Icons(screen), ElementsAre(Icon::Mark, Icon::Mark, Icon::Mark));
    EXPECT_EQ(Description(screen), AllPresentText);
}

TEST_F(CheckPCScreenTest, OneGroupMissingMeansProgramsMissing) {
    struct Case {
        const char* installed;
        const char* bcoRow;
        const char* cryptoProRow;
    };
    const Case cases[] = {
        {"Trust", BcoReady, CryptoProNotReady},
        {"Cades", BcoNotReady, CryptoProReady},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("installed: ") + c.installed);
        ServeConfiguration(Package("TrustPlugin", "Trust") + "," +
                           Package("CryptoProCadesPlugin", "Cades"));
        // New for each case: the second one expects Trust to be missing, so the folder installed
        // by the first must be gone by then.
        const Programs programs;
        programs.Install(c.installed);
        CheckPCScreen screen;
        Check(screen, 3);
        EXPECT_THAT(results_, ElementsAre(CheckPCScreen::ProgramsMissing));
        EXPECT_THAT(RowTexts(Statuses(screen)),
                    ElementsAre(InternetReady, c.bcoRow, c.cryptoProRow));
        EXPECT_EQ(Description(screen), SomeMissingText);
    }
}

// The BCO group is the one varied; CryptoPro is always installed and keeps its row. "Hidden" is
// never installed, yet the second case ends in AllInstalled: a hidden package takes the group's
// row away but its own absence does not count. A visible one missing beside it, as in the first
// case, still gives ProgramsMissing although no row shows it.
TEST_F(CheckPCScreenTest, AGroupWithAHiddenPackageOrNoneHasNoRowButCounts) {
    struct Case {
        const char* what;
        std::string bcoPackages;
        std::vector<std::string> installed;
        Status expected;
    };
    const Case cases[] = {
        {"hidden, another missing",
         Package("TrustPlugin", "Hidden", true) + "," + Package("TrustPlugin", "Trust"),
         {"Cades"},
         CheckPCScreen::ProgramsMissing},
        {"hidden, the others present",
         Package("TrustPlugin", "Hidden", true) + "," + Package("TrustPlugin", "Trust"),
         {"Trust", "Cades"},
         CheckPCScreen::AllInstalled},
        {"no packages", "", {"Cades"}, CheckPCScreen::AllInstalled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The comma is added only when a package precedes it, as JSON allows no leading comma.
        const std::string bco = c.bcoPackages.empty() ? "" : c.bcoPackages + ",";
        ServeConfiguration(bco + Package("CryptoProCadesPlugin", "Cades"));
        const Programs programs;
        for (const std::string& folder : c.installed) programs.Install(folder);
        CheckPCScreen screen;
        // Three signals are awaited even for the group without packages, which reports like the
        // other.
        Check(screen, 3);
        EXPECT_THAT(results_, ElementsAre(c.expected));
        EXPECT_THAT(RowTexts(Statuses(screen)), ElementsAre(InternetReady, CryptoProReady));
    }
}

TEST_F(CheckPCScreenTest, AScreenGoneBeforeItsUpdateIsLeftAlone) {
    ServeConfiguration(Package("TrustPlugin", "Trust") + "," +
                       Package("CryptoProCadesPlugin", "Cades"));
    for (const char* last : {"CfgDownloaded", "BCOChecked", "CryptoProChecked"}) {
        SCOPED_TRACE(std::string("deleted after ") + last);
        // QPointer turns null when the screen is deleted, so the test can check the deletion
        // without touching freed memory.
        QPointer<CheckPCScreen> screen = new CheckPCScreen;
        onArrival = [&](const std::string& signal) {
            // The connector is the sender here and the screen's own slot has already returned, so
            // the screen is not deleted from within its own code.
            if (signal == last) delete screen.data();
        };
        Start(*screen);
        // Every update the screen scheduled has had its time.
        ASSERT_TRUE(WaitUntilShown(3));
        EXPECT_TRUE(screen.isNull());
        // Even after the last signal nothing has been reported: the result would come only after
        // the delay, and the screen is gone by then.
        EXPECT_THAT(results_, IsEmpty());
    }
}

// The results as they come, straight into the slots: the decision waits for both and is
// made once, whichever comes first.
TEST(CheckPCScreenDecisionTest, BothResultsDecideOnceInEitherOrder) {
    enum Group { Bco, CryptoPro };
    struct Result {
        Group group;
        bool ok;
    };
    struct Case {
        std::vector<Result> results;
        Status expected;
        const char* text;
    };
    const Case cases[] = {
        {{{CryptoPro, true}, {Bco, false}}, CheckPCScreen::ProgramsMissing, SomeMissingText},
        {{{Bco, false}, {CryptoPro, true}}, CheckPCScreen::ProgramsMissing, SomeMissingText},
        {{{Bco, true}, {CryptoPro, false}}, CheckPCScreen::ProgramsMissing, SomeMissingText},
        {{{Bco, true}, {CryptoPro, true}}, CheckPCScreen::AllInstalled, AllPresentText},
        // A group that reports again after the decision changes nothing more.
        {{{CryptoPro, true}, {Bco, true}, {Bco, true}},
         CheckPCScreen::AllInstalled,
         AllPresentText},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // No connector is set; the slots are called directly one after another, so every delayed
        // update is still pending when the event loop first runs.
        CheckPCScreen screen;
        std::vector<Status> results;
        QObject::connect(&screen, &CheckPCScreen::Checked,
                         [&results](Status status) { results.push_back(status); });
        for (const Result& result : cases[i].results) {
            if (result.group == Bco) {
                screen.OnBCOChecked(result.ok);
            } else {
                screen.OnCryptoProChecked(result.ok);
            }
        }
        bool allShown = false;
        // Started after the screen's own timers with the same delay, so once it fires their
        // updates have been shown.
        QTimer::singleShot(ResultDelayMs, [&allShown] { allShown = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return allShown; }, 30000));
        // Exactly one element is expected, so a second decision, as the repeated Bco result in the
        // last case might cause, would fail here.
        EXPECT_THAT(results, ElementsAre(cases[i].expected));
        EXPECT_EQ(Description(screen), cases[i].text);
    }
}

}  // namespace
}  // namespace Varnex::Branch
