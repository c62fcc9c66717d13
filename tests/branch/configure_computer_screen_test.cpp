// The configure-computer screen: its form and licence line, the choice of package groups,
// and the configuration on the real connector and worker, with package groups staged as
// folders on the simulated machine, configurations and failing installers on the tests'
// local server.
#include "branch/configure_computer_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMetaMethod>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "branch/button.h"
#include "branch/status_widget.h"
#include "branch/statuses_widget.h"
#include "core/app_context.h"
#include "core/settings.h"
#include "core/worker.h"
#include "qdependent/core_connector.h"
#include "resources/branch_resources.h"
#include "tests/branch/chosen_browser.h"
#include "tests/branch/form_reading.h"
#include "tests/branch/rich_text.h"
#include "tests/branch/status_rows.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/signal_recorded.h"
#include "tests/support/test_server.h"
#include "tests/support/web_browser_double.h"
#include "tests/winapi/drive_c_folder.h"

namespace Varnex::Branch {
namespace {

using BranchTests::Find;
using BranchTests::PlainText;
using QDependent::CoreConnector;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using TestSupport::TestServer;

// Description() is compared with these texts in full, so their line breaks count: a text rewrapped
// in the screen fails the tests even when its words are the same.
const char* const ChoosingText =
    "Для корректной работы с электронной подписью\n"
    "рекомендовано установить оба плагина. Если вы знаете\n"
    "тип своего сертификата, можете выбрать его";
const char* const WaitingText = "Подождите, идёт загрузка программ...";
const char* const CannotConfigureText =
    "Не удаётся настроить компьютер, попробуйте перезапустить\nили настроить вручную";
const char* const SuccessText =
    "Программы успешно загружены. Нажмите «Далее»,\n"
    "чтобы перейти к следующему шагу или настроить вручную";

// Rows as "<text> | <icon>", the icon one of loader, success, failure, none.
const char* const CryptoProConfiguring = "Готовность к работе с КриптоПро | loader";
// A row has one wording while its group is at work and another for the result, so comparing whole
// entries checks the text and the icon together.
const char* const BcoConfiguring = "Готовность к работе с Инфотекс Интернет Траст | loader";
const char* const CryptoProReady = "Компьютер готов к работе с КриптоПро | success";
const char* const CryptoProNotReady = "Компьютер не готов к работе с КриптоПро | failure";
const char* const BcoReady = "Компьютер готов к работе с Инфотекс Интернет Траст | success";
// The certificates get a row in the tests when installing them fails. After a success ShownRows
// lists the groups' rows alone, although RootCertsInstalled has come.
const char* const CertsNotInstalled = "Сертификаты Национального удостоверяющего центра | failure";

// The method names as the log writes them: a captured line is the level, this name, then ":
// failed: " and the reason. Renaming the method or its namespace changes the expected line.
const char* const StartWhere =
    "Varnex::Branch::ConfigureComputerScreen::OnStartConfigButtonClicked";
const char* const ManualWhere =
    "Varnex::Branch::ConfigureComputerScreen::OnConfigManuallyButtonClicked";

// Reads the label through PlainText, so the comparison is about the words and line breaks the user
// gets, not about markup in the label.
std::string Description(const QWidget& screen) {
    return PlainText(Find<QLabel>(screen, "descriptionLabel").text());
}

QCheckBox& Box(const QWidget& screen, const char* name) { return Find<QCheckBox>(screen, name); }

// Turns the icon into a word for ShownRows. IconOf tells a loader or an empty label from a mark,
// but not one mark from the other, so a mark is then compared with the two images in the
// resources.
const char* IconName(const QLabel& icon) {
    switch (BranchTests::IconOf(icon)) {
        case BranchTests::Icon::Loader:
            return "loader";
        case BranchTests::Icon::None:
            return "none";
        case BranchTests::Icon::Mark:
            break;
    }
    // Comes before the two ":/" paths below are read, because those name files in the program's Qt
    // resources and not files on disk.
    Resources::InitBranchResources();
    // The Qt::ReturnByValue argument selects the overload that returns the pixmap itself and not a
    // pointer to it. QImage's == compares the contents, so a separately loaded copy of the same
    // picture is equal.
    const QImage shown = icon.pixmap(Qt::ReturnByValue).toImage();
    if (shown == QPixmap(":/branch/icons/success.png").toImage()) return "success";
    if (shown == QPixmap(":/branch/icons/failed.png").toImage()) return "failure";
    // Neither picture matches: the word appears in no expected row, so the comparison fails and
    // its message says why.
    return "another mark";
}

// The rows that are not hidden, as the user sees them.
std::vector<std::string> ShownRows(const QWidget& screen) {
    std::vector<std::string> rows;
    for (const StatusWidget* row :
         BranchTests::Rows(Find<StatusesWidget>(screen, "statusesWidget"))) {
        // isHidden is about the row's own state. isVisible would be false for every row of a
        // screen that was never shown, and several tests here never show it.
        if (row->isHidden()) continue;
        // The first label of a row holds its icon. A finished row gives, for example, "Компьютер
        // готов к работе с КриптоПро | success".
        rows.push_back(BranchTests::View(*row).text + " | " +
                       IconName(BranchTests::LabelAt(*row, 0)));
    }
    return rows;
}

// The names of the widgets among `names` that are not hidden.
std::vector<std::string> Shown(const QWidget& screen, const std::vector<const char*>& names) {
    // The result follows the order of `names`, not the order on the screen, so the expected list
    // in a test has to be written in the order it asked for.
    std::vector<std::string> shown;
    for (const char* name : names) {
        if (!Find(screen, name).isHidden()) shown.emplace_back(name);
    }
    return shown;
}

// The three buttons that change with the screen's state: start while choosing, restart and manual
// after a failure, none while configuring or after a success.
std::vector<std::string> ShownButtons(const QWidget& screen) {
    return Shown(screen,
                 {"startConfigureButton", "restartConfigureButton", "configureManuallyButton"});
}

// A package of the configuration, found when its folder in the programs' folder has an
// entry. The CAdES plug-in belongs to the CryptoPro group only, a trust plug-in to the BCO
// group only. A mandatory package with an installer address fails its group while missing.
std::string Package(const char* tag, const std::string& folder, bool hidden = false,
                    const std::string& installerUrl = "") {
    // The fragment starts with a comma because it is put after the "hide" member. With no address
    // it is empty, and the package then has neither the mandatory mark nor anything to download.
    const std::string installer =
        installerUrl.empty()
            ? ""
            : R"(, "mandatoryDelivery": true, "installerName": "setup.exe", "directUrl": ")" +
                  installerUrl + "\"";
    // Package("TrustPlugin", "Trust") is displayed as "Varnex Configure Trust" and looked for in
    // "Varnex Configure\Trust": the raw literal keeps both backslashes, and JSON reads the pair as
    // one. The display name is also what the lines under a group's row begin with.
    return std::string(R"({"packageTag": ")") + tag + R"(", "displayName": "Varnex Configure )" +
           folder + R"(", "existingCheckPath": "Varnex Configure\\)" + folder + R"(", "hide": )" +
           (hidden ? "true" : "false") + installer + "}";
}

// Stages packages as present. Its folder has the name that Package() puts into every
// existingCheckPath, so Install("Cades") makes the package with the folder "Cades" count as found;
// the two names must change together.
class Programs {
public:
    // One file is enough, as the folder needs just an entry. A test may call this between two runs
    // to make a missing package appear.
    void Install(const std::string& folder) const { folder_.WriteFile(folder + "/x.dll", "x"); }

private:
    const WinApiTests::DriveCFolder folder_{"Program Files/Varnex Configure"};
};

// Runs the screen against a real connector and the application's worker. A test loads a
// configuration, attaches a screen, starts it unless attaching already did, and waits for
// Configured. One connector serves all the screens of a test, so a test that loops over cases
// attaches a new screen to it each time.
class ConfigureComputerScreenTest : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test's body, so no test goes on to wait
        // for a server that is not running.
        ASSERT_TRUE(server_.Running());
        Core::AppContext::Instance().downloadsFolder = downloads_.Host();
        // A value no choice sets, so that every start must set its own.
        Core::AppContext::Instance().SetExtensionVariant(-1);
    }
    // The application context is shared by all tests of the process, so the values set here must
    // not reach the next one. TearDown runs before the fixture's members are destroyed, so the
    // context drops the downloads path before `downloads_` goes.
    void TearDown() override {
        Core::AppContext::Instance().downloadsFolder.clear();
        Core::AppContext::Instance().SetConfigUrl("");
        Core::AppContext::Instance().SetExtensionVariant(0);
    }

    // Serves a configuration of these packages (comma-separated) and further members, and
    // has the connector download it, as the check does before this screen. The server's
    // files are shared with the test programs running beside this one, so each
    // configuration has a name of its own.
    void LoadConfiguration(const std::string& packages, const std::string& members = "") {
        // For the first configuration of RestartRunsTheSameChoiceAgain the name is
        // "configure-screen-RestartRunsTheSameChoiceAgain-1.json". The counter goes up with each
        // call, so a test that loads one configuration per case never serves two under one name.
        const std::string name = std::string("configure-screen-") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 "-" + std::to_string(++served_) + ".json";
        // `members` is pasted straight after the closing bracket of the array, so when it is not
        // empty it has to begin with a comma, as MissingCertificates() does.
        Core::AppContext::Instance().SetConfigUrl(
            server_.Serve(name, R"({"installationPackages": [)" + packages + "]" + members + "}"));
        // The spy is made before the download is asked for, so the signal is counted however soon
        // it comes.
        QSignalSpy downloaded(connector_.get(), &CoreConnector::CfgDownloaded);
        connector_->DownloadCfg();
        ASSERT_TRUE(TestSupport::Recorded(downloaded));
        ASSERT_NE(connector_->GetConfiguration(), nullptr);
    }

    // No test here serves a file under this name, so a download from the address fails. Given to
    // Package() it makes the package mandatory, and its group fails as long as the folder is
    // missing.
    std::string Missing() const { return server_.Url("/files/configure-screen-missing.exe"); }
    // A further member for LoadConfiguration, with its leading comma: one root certificate at an
    // address where nothing is served, so that installing the certificates fails.
    std::string MissingCertificates() const {
        return R"(, "machineRootCertsToAdd": [")" +
               server_.Url("/files/configure-screen-missing.cer") + "\"]";
    }

    // Gives the screen the connector as the main window does, its signals connected first.
    // From then on `events_` lists the screen's signals and, right after the screen's slot
    // has had it, every result of the connector, in the order they come.
    void Attach(ConfigureComputerScreen& screen) {
        // The connector and `receiver_` outlive a screen when a test loops over cases. Without
        // clearing the list and dropping the previous followers, the second case would begin with
        // old events and record each result twice.
        events_.clear();
        QObject::disconnect(connector_.get(), nullptr, &receiver_, nullptr);
        // Connected before the screen gets the connector, because with one usable group
        // SetConnector itself starts the configuration and ConfiguringStarted is emitted inside
        // that call.
        QObject::connect(&screen, &ConfigureComputerScreen::ConfiguringStarted, &receiver_,
                         [this] { events_.push_back("ConfiguringStarted"); });
        QObject::connect(
            &screen, &ConfigureComputerScreen::Configured, &receiver_,
            [this](bool ok) { events_.push_back(ok ? "Configured(true)" : "Configured(false)"); });
        // The worker waits until the followers are connected too.
        std::promise<void> release;
        // SetConnector may already post the configuration's jobs. This job holds the worker until
        // `release` is set below, so no result can be emitted before Follow has connected to it.
        // The future is shared because a plain one would make the lambda impossible to copy.
        Core::AppContext::Instance().worker()->Post(
            [waiting = release.get_future().share()] { waiting.wait(); });
        screen.SetConnector(connector_);
        // Qt calls slots in the order they were connected. These come after the screen's own, so
        // once a name is in `events_` the screen has already handled that result.
        Follow(&CoreConnector::CryptoProConfigured, "CryptoProConfigured");
        Follow(&CoreConnector::BCOConfigured, "BCOConfigured");
        Follow(&CoreConnector::RootCertsInstalled, "RootCertsInstalled");
        // Has to stay after the last Follow; until it runs, the worker does nothing else.
        release.set_value();
    }

    // Every start ends with Configured, after the rows' delayed updates.
    bool WaitUntilConfigured(int times = 1) {
        // qWaitFor runs the event loop between its checks, and that is what delivers results
        // coming from the worker's thread. After a minute it gives up and returns false, so
        // callers assert on the result.
        return QTest::qWaitFor(
            [&] {
                int count = 0;
                // Counts the entries that begin with "Configured". "Configured(true)" and
                // "Configured(false)" do; "CryptoProConfigured" has the word further on, and
                // "ConfiguringStarted" parts from it after "Configur". `events_` is not cleared
                // between two runs of one screen, so a test waits for a restart with `times` = 2.
                for (const std::string& event : events_) count += event.rfind("Configured", 0) == 0;
                return count >= times;
            },
            60000);
    }

    // Waits for the jobs posted so far.
    static void WaitForWorker() {
        // Blocks the calling thread without running its event loop, so it suits effects the worker
        // completes itself, such as opening a page, and not signals on their way to the screen.
        // The job may hold `done` by reference because this function waits for it.
        std::promise<void> done;
        Core::AppContext::Instance().worker()->Post([&done] { done.set_value(); });
        done.get_future().wait();
    }

    // Shared with the screens through SetConnector, and kept for the whole test so that several
    // screens in turn can use it.
    std::shared_ptr<CoreConnector> connector_ = std::make_shared<CoreConnector>();
    // Written by lambdas whose context is `receiver_`, so they run in the test's thread and the
    // list needs no lock.
    std::vector<std::string> events_;

private:
    // A template because a signal is passed as a member pointer. The result's bool is dropped: the
    // rows and Configured show the outcome, the list is there for the order. `name` is kept as a
    // pointer, so it must be a literal or live as long as the connection.
    template <class Signal>
    void Follow(Signal signal, const char* name) {
        QObject::connect(connector_.get(), signal, &receiver_,
                         [this, name](bool) { events_.push_back(name); });
    }

    const TestServer& server_ = TestServer::Get();
    const WinApiTests::DriveCFolder downloads_{"varnex-downloads"};
    // The context of the fixture's connections. It is declared after `connector_` and `events_`
    // and so destroyed before them, which ends the connections while the list still exists.
    QObject receiver_;
    int served_ = 0;
};

TEST(ConfigureComputerScreenFormTest, FormByName) {
    // Names and classes of the form's objects. The other tests find widgets by these names, so a
    // rename has to be made here and there. Note that "licensePackagesLabel" is a frame, not a
    // label.
    const std::vector<BranchTests::NamedObject> objects = {
        {"verticalLayout", "QVBoxLayout"},
        {"configureComputerScreenFrame", "QFrame"},
        {"verticalLayout_2", "QVBoxLayout"},
        {"descriptionLabel", "QLabel"},
        {"pkgGroupChoiceFrame", "QFrame"},
        {"horizontalLayout", "QHBoxLayout"},
        {"pkgGroupAllCheckBox", "QCheckBox"},
        {"pkgGroupCryptoProCheckBox", "QCheckBox"},
        {"pkgGroupBCOCheckBox", "QCheckBox"},
        {"statusesWidget", "Varnex::Branch::StatusesWidget"},
        {"buttonsFrame", "QFrame"},
        {"horizontalLayout_2", "QHBoxLayout"},
        {"startConfigureButton", "QPushButton"},
        {"restartConfigureButton", "QPushButton"},
        {"configureManuallyButton", "QPushButton"},
        {"licenseFrame", "QFrame"},
        {"verticalLayout_3", "QVBoxLayout"},
        {"licenseDescriptionLabel", "QLabel"},
        {"licensePackagesLabel", "QFrame"},
        {"horizontalLayout_3", "QHBoxLayout"},
        {"urlLicensesLabel", "QLabel"},
        {"listOfSoftwareButton", "QPushButton"},
    };
    const ConfigureComputerScreen screen;
    EXPECT_EQ(screen.objectName(), "ConfigureComputerScreen");
    EXPECT_EQ(screen.size(), QSize(603, 456));
    BranchTests::ExpectObjects(screen, objects);
    BranchTests::ExpectFramesRaised(screen);
    // The list above knows these as QPushButton; the cast checks that they are the application's
    // own Button, whose style is set with SetStyle.
    for (const char* name :
         {"startConfigureButton", "restartConfigureButton", "configureManuallyButton"}) {
        EXPECT_NE(dynamic_cast<const Button*>(&Find<QPushButton>(screen, name)), nullptr) << name;
    }

    struct Layout {
        const char* name;
        int spacing;
        QMargins margins;
    };
    // Empty braces are zero margins. The four numbers are left, top, right and bottom, so
    // verticalLayout_3 leaves 16 pixels below the licence line and nothing elsewhere.
    const Layout layouts[] = {
        {"verticalLayout_2", 32, {}},   {"horizontalLayout", 18, {}},
        {"horizontalLayout_2", 10, {}}, {"verticalLayout_3", 2, {0, 0, 0, 16}},
        {"horizontalLayout_3", 4, {}},
    };
    for (const Layout& layout : layouts) {
        const auto* found = screen.findChild<QLayout*>(layout.name);
        // Fatal, unlike the checks after it, because they dereference the pointer.
        ASSERT_NE(found, nullptr) << layout.name;
        EXPECT_EQ(found->spacing(), layout.spacing) << layout.name;
        EXPECT_EQ(found->contentsMargins(), layout.margins) << layout.name;
    }
    EXPECT_EQ(screen.findChild<QLayout*>("verticalLayout")->contentsMargins(), QMargins());

    // Widgets of one fixed size: the minimum and the maximum are both compared with `size`. Check
    // boxes and push buttons share one table because QAbstractButton is the base of both.
    struct Fixed {
        const char* name;
        QSize size;
        const char* text;
    };
    const Fixed fixed[] = {
        {"pkgGroupAllCheckBox", {127, 24}, "Выбрать всё"},
        {"pkgGroupCryptoProCheckBox", {127, 24}, "КриптоПро"},
        {"pkgGroupBCOCheckBox", {127, 24}, "Инфотекс"},
        {"startConfigureButton", {153, 40}, "Начать установку"},
        {"restartConfigureButton", {209, 40}, "Перезапустить настройку"},
        {"configureManuallyButton", {153, 40}, "Настроить вручную"},
    };
    for (const Fixed& f : fixed) {
        const auto& button = Find<QAbstractButton>(screen, f.name);
        EXPECT_EQ(button.minimumSize(), f.size) << f.name;
        EXPECT_EQ(button.maximumSize(), f.size) << f.name;
        EXPECT_EQ(button.text().toStdString(), f.text) << f.name;
    }
    EXPECT_FALSE(Box(screen, "pkgGroupAllCheckBox").isTristate());
    const auto& list = Find<QPushButton>(screen, "listOfSoftwareButton");
    EXPECT_EQ(list.maximumSize(), QSize(220, 15));
    EXPECT_EQ(list.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(list.text().toStdString(), "перечень устанавливаемого ПО");
    EXPECT_EQ(Find<QLabel>(screen, "licenseDescriptionLabel").text().toStdString(),
              "Нажимая кнопку «Начать установку», вы принимаете условия на продукты:");
}

TEST(ConfigureComputerScreenFormTest, MetaObjectMethodsInOrder) {
    const QMetaObject& meta = ConfigureComputerScreen::staticMetaObject;
    std::vector<std::string> methods;
    // Starting at methodOffset leaves out what QWidget and QObject declare. Qt's meta-object lists
    // signals before slots, each in the order of declaration, so adding, moving or changing the
    // signature of one in the class changes this list.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        methods.push_back(meta.method(i).methodSignature().toStdString());
    }
    EXPECT_THAT(methods, ElementsAre("ListOfSoftware()", "ConfiguringStarted()", "Configured(bool)",
                                     "OnCryptoProConfigured(bool)", "OnBCOConfigured(bool)",
                                     "OnRootCertsInstalled(bool)", "OnStartConfigButtonClicked()",
                                     "OnConfigManuallyButtonClicked()"));
}

// Choosing: the description, "Выбрать всё" checked, only the start button and the licence
// line shown, no rows.
TEST(ConfigureComputerScreenFormTest, StartsChoosing) {
    const ConfigureComputerScreen screen;
    EXPECT_EQ(Description(screen), ChoosingText);
    EXPECT_TRUE(Box(screen, "pkgGroupAllCheckBox").isChecked());
    EXPECT_THAT(Shown(screen, {"pkgGroupChoiceFrame", "statusesWidget", "licenseFrame"}),
                ElementsAre("pkgGroupChoiceFrame", "licenseFrame"));
    EXPECT_THAT(ShownButtons(screen), ElementsAre("startConfigureButton"));

    // Fresh buttons give the expected style sheets, so the test checks which style each button has
    // without repeating the sheets' text.
    Button filled;
    filled.SetStyle(Button::Filled);
    Button outlined;
    outlined.SetStyle(Button::Outlined);
    EXPECT_EQ(Find<QPushButton>(screen, "startConfigureButton").styleSheet(), filled.styleSheet());
    EXPECT_EQ(Find<QPushButton>(screen, "restartConfigureButton").styleSheet(),
              filled.styleSheet());
    EXPECT_EQ(Find<QPushButton>(screen, "configureManuallyButton").styleSheet(),
              outlined.styleSheet());
}

// The line reads "ООО "Крипто-про", АО "Актив-софт" и " with two links to the addresses of
// the settings, in the link colour and not underlined.
TEST(ConfigureComputerScreenFormTest, LicenceLineLinksTheVendorsPages) {
    const TestSupport::ScopedVariable vendor("VARNEX_VENDOR_SITE", "https://vendor.example/");
    const TestSupport::ScopedVariable token("VARNEX_TOKEN_VENDOR_SITE", "http://token.example");
    const ConfigureComputerScreen screen;
    const QLabel& label = Find<QLabel>(screen, "urlLicensesLabel");
    EXPECT_EQ(label.textFormat(), Qt::RichText);
    EXPECT_TRUE(label.openExternalLinks());
    EXPECT_EQ(PlainText(label.text()), "ООО \"Крипто-про\", АО \"Актив-софт\" и ");

    // What the user gets from one link. Reading it from a parsed document keeps the test
    // independent of how the label's HTML is written.
    struct Link {
        std::string text;
        std::string href;
        std::string colour;
        bool underlined;
        bool operator==(const Link& other) const {
            return text == other.text && href == other.href && colour == other.colour &&
                   underlined == other.underlined;
        }
    };
    std::vector<Link> links;
    QTextDocument document;
    document.setHtml(label.text());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A fragment is a run of text with one character format, so a link in a single format
        // arrives as one entry; the words between the links are no anchors and are skipped.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isAnchor()) continue;
            links.push_back({it.fragment().text().toStdString(), format.anchorHref().toStdString(),
                             format.foreground().color().name().toStdString(),
                             format.fontUnderline()});
        }
    }
    // Fatal, since the checks below index both elements.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].text, "ООО \"Крипто-про\"");
    EXPECT_EQ(links[0].href, "https://vendor.example/download?pid=1417");
    // The literal above fixes the address itself; this line fixes that the label and the settings
    // agree on it.
    EXPECT_EQ(links[0].href, Core::Settings::VendorDownloadPageUrl());
    EXPECT_EQ(links[1].text, "АО \"Актив-софт\"");
    EXPECT_EQ(links[1].href, "http://token.example/download/license/License_Agreement_Rutoken.pdf");
    for (const Link& link : links) {
        EXPECT_EQ(link.colour, "#007af4") << link.text;
        EXPECT_FALSE(link.underlined) << link.text;
    }
    // Parsed again to show that "pid" is a real query item: a question mark that had been
    // percent-encoded would leave it in the path.
    const QUrl first(QString::fromStdString(links[0].href));
    EXPECT_EQ(first.path(), "/download");
    EXPECT_EQ(QUrlQuery(first).queryItemValue("pid"), "1417");
}

TEST(ConfigureComputerScreenFormTest, SoftwareListButtonAsksForTheList) {
    ConfigureComputerScreen screen;
    QSignalSpy list(&screen, &ConfigureComputerScreen::ListOfSoftware);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    QTest::mouseClick(&Find<QPushButton>(screen, "listOfSoftwareButton"), Qt::LeftButton);
    EXPECT_EQ(list.count(), 1);
}

TEST(ConfigureComputerScreenFormTest, ExactlyOneChoiceIsChecked) {
    ConfigureComputerScreen screen;
    screen.show();
    // The window is shown first so that the boxes have been laid out before a click is aimed at
    // the centre of one.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    const std::vector<const char*> names = {"pkgGroupAllCheckBox", "pkgGroupCryptoProCheckBox",
                                            "pkgGroupBCOCheckBox"};
    const auto checked = [&] {
        std::vector<std::string> result;
        for (const char* name : names) {
            if (Box(screen, name).isChecked()) result.emplace_back(name);
        }
        return result;
    };
    struct Case {
        const char* clicked;
        const char* checked;
    };
    // The clicks run in this order on one screen. The first and the third hit a box that is
    // already checked, which an ordinary check box would answer by unchecking itself; here it must
    // stay checked.
    const Case cases[] = {
        {"pkgGroupAllCheckBox", "pkgGroupAllCheckBox"},
        {"pkgGroupCryptoProCheckBox", "pkgGroupCryptoProCheckBox"},
        {"pkgGroupCryptoProCheckBox", "pkgGroupCryptoProCheckBox"},
        {"pkgGroupBCOCheckBox", "pkgGroupBCOCheckBox"},
        {"pkgGroupAllCheckBox", "pkgGroupAllCheckBox"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicked);
        QCheckBox& box = Box(screen, c.clicked);
        QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
        EXPECT_THAT(checked(), ElementsAre(c.checked));
    }
}

// Without a connector both slots log an error and leave the screen as it was. They are called
// directly, so the test also reaches the manual one, whose button is hidden at this point.
TEST(ConfigureComputerScreenFormTest, WithoutAConnectorNothingStarts) {
    ConfigureComputerScreen screen;
    int started = 0;
    QObject::connect(&screen, &ConfigureComputerScreen::ConfiguringStarted, [&] { ++started; });
    const TestSupport::LogCapture log;
    screen.OnStartConfigButtonClicked();
    screen.OnConfigManuallyButtonClicked();
    EXPECT_THAT(
        log.Lines(),
        ElementsAre(std::string("ERROR ") + StartWhere + ": failed: CoreConnector doesn't exist",
                    std::string("ERROR ") + ManualWhere + ": failed: CoreConnector doesn't exist"));
    EXPECT_EQ(started, 0);
    EXPECT_EQ(Description(screen), ChoosingText);
    EXPECT_THAT(Shown(screen, {"statusesWidget", "licenseFrame"}), ElementsAre("licenseFrame"));
    EXPECT_THAT(ShownButtons(screen), ElementsAre("startConfigureButton"));
    // A start disables the boxes that were not chosen, so an enabled one is a further sign that
    // nothing began.
    EXPECT_TRUE(Box(screen, "pkgGroupBCOCheckBox").isEnabled());
}

TEST_F(ConfigureComputerScreenTest, ChoosingAllConfiguresBothGroupsThenTheCertificates) {
    LoadConfiguration(Package("CryptoProCadesPlugin", "Cades") + "," +
                      Package("TrustPlugin", "Trust"));
    // Both folders are there before the start, so the groups become ready without an installer.
    const Programs programs;
    programs.Install("Cades");
    programs.Install("Trust");
    ConfigureComputerScreen screen;
    Attach(screen);
    EXPECT_THAT(events_, IsEmpty());

    QTest::mouseClick(&Find<QPushButton>(screen, "startConfigureButton"), Qt::LeftButton);
    // From here to the wait the test does not run the event loop, so these checks see the screen
    // between the start and the first result.
    EXPECT_THAT(events_, ElementsAre("ConfiguringStarted"));
    // The choice of all gives 0, CryptoPro alone 1 and BCO alone 2. SetUp left -1, so the 0 must
    // come from this start.
    EXPECT_EQ(Core::AppContext::Instance().ExtensionVariant(), 0);
    EXPECT_EQ(Description(screen), WaitingText);
    EXPECT_THAT(ShownRows(screen), ElementsAre(CryptoProConfiguring, BcoConfiguring));
    EXPECT_THAT(ShownButtons(screen), IsEmpty());
    EXPECT_THAT(Shown(screen, {"pkgGroupChoiceFrame", "statusesWidget", "licenseFrame"}),
                ElementsAre("pkgGroupChoiceFrame", "statusesWidget"));

    ASSERT_TRUE(WaitUntilConfigured());
    // The certificates come after the groups, and Configured closes the run after the last result.
    EXPECT_THAT(events_, ElementsAre("ConfiguringStarted", "CryptoProConfigured", "BCOConfigured",
                                     "RootCertsInstalled", "Configured(true)"));
    EXPECT_EQ(Description(screen), SuccessText);
    EXPECT_THAT(ShownRows(screen), ElementsAre(CryptoProReady, BcoReady));
    EXPECT_THAT(ShownButtons(screen), IsEmpty());
    EXPECT_TRUE(Find(screen, "licenseFrame").isHidden());
}

// One group chosen: only its row and its job, the other boxes frozen.
TEST_F(ConfigureComputerScreenTest, ChoosingOneGroupConfiguresOnlyIt) {
    struct Case {
        const char* box;
        int variant;
        const char* row;
        const char* job;
        const char* readyRow;
    };
    const Case cases[] = {
        {"pkgGroupCryptoProCheckBox", 1, CryptoProConfiguring, "CryptoProConfigured",
         CryptoProReady},
        {"pkgGroupBCOCheckBox", 2, BcoConfiguring, "BCOConfigured", BcoReady},
    };
    LoadConfiguration(Package("CryptoProCadesPlugin", "Cades") + "," +
                      Package("TrustPlugin", "Trust"));
    const Programs programs;
    programs.Install("Cades");
    programs.Install("Trust");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // The case before left its own variant in the shared context; going back to -1 shows that
        // this start sets one.
        Core::AppContext::Instance().SetExtensionVariant(-1);
        ConfigureComputerScreen screen;
        Attach(screen);
        // Checking this box unchecks "Выбрать всё", which a new screen has checked.
        Box(screen, c.box).click();
        QTest::mouseClick(&Find<QPushButton>(screen, "startConfigureButton"), Qt::LeftButton);
        EXPECT_EQ(Core::AppContext::Instance().ExtensionVariant(), c.variant);
        EXPECT_THAT(ShownRows(screen), ElementsAre(c.row));

        ASSERT_TRUE(WaitUntilConfigured());
        EXPECT_THAT(events_, ElementsAre("ConfiguringStarted", c.job, "RootCertsInstalled",
                                         "Configured(true)"));
        EXPECT_THAT(ShownRows(screen), ElementsAre(c.readyRow));
        EXPECT_EQ(Description(screen), SuccessText);
        for (const char* name :
             {"pkgGroupAllCheckBox", "pkgGroupCryptoProCheckBox", "pkgGroupBCOCheckBox"}) {
            const bool chosen = std::string(name) == c.box;
            EXPECT_EQ(Box(screen, name).isChecked(), chosen) << name;
            EXPECT_EQ(Box(screen, name).isEnabled(), chosen) << name;
        }
        // The choice frame stays when the user has made the choice; it is hidden when the screen
        // chose by itself, as in OneUsableGroupStartsAtOnce.
        EXPECT_FALSE(Find(screen, "pkgGroupChoiceFrame").isHidden());
    }
}

// A configuration that leaves one group usable: the screen chooses it and starts from
// inside SetConnector.
TEST_F(ConfigureComputerScreenTest, OneUsableGroupStartsAtOnce) {
    struct Case {
        const char* what;
        std::string packages;
        const char* box;
        int variant;
        const char* job;
        const char* readyRow;
    };
    // In the first case one hidden package rules out the whole BCO group, although a visible one
    // stands beside it and its folder exists. In the second the CryptoPro group has no package at
    // all.
    const Case cases[] = {
        {"a hidden BCO package",
         Package("CryptoProCadesPlugin", "Cades") + "," + Package("TrustPlugin", "Hidden", true) +
             "," + Package("TrustPlugin", "Trust"),
         "pkgGroupCryptoProCheckBox", 1, "CryptoProConfigured", CryptoProReady},
        {"no CryptoPro package", Package("TrustPlugin", "Trust"), "pkgGroupBCOCheckBox", 2,
         "BCOConfigured", BcoReady},
    };
    const Programs programs;
    programs.Install("Cades");
    programs.Install("Trust");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadConfiguration(c.packages);
        ConfigureComputerScreen screen;
        // Nothing is clicked in this test: the start happens inside Attach, and the list already
        // holds it when Attach returns.
        Attach(screen);
        EXPECT_THAT(events_, ElementsAre("ConfiguringStarted"));
        EXPECT_TRUE(Box(screen, c.box).isChecked());
        EXPECT_TRUE(Find(screen, "pkgGroupChoiceFrame").isHidden());
        EXPECT_EQ(Core::AppContext::Instance().ExtensionVariant(), c.variant);
        EXPECT_EQ(Description(screen), WaitingText);

        ASSERT_TRUE(WaitUntilConfigured());
        EXPECT_THAT(events_, ElementsAre("ConfiguringStarted", c.job, "RootCertsInstalled",
                                         "Configured(true)"));
        EXPECT_THAT(ShownRows(screen), ElementsAre(c.readyRow));
    }
}

TEST_F(ConfigureComputerScreenTest, AFailureOffersRestartAndManualConfiguration) {
    struct Case {
        const char* what;
        std::string cadesInstaller;
        bool certificatesFail;
        std::vector<std::string> rows;
    };
    // The order matters. The first case needs the Cades folder to be missing; the second installs
    // it, and it stays for as long as `programs` lives. The other way round, the package would be
    // found and its group would not fail.
    const Case cases[] = {
        {"a group fails", Missing(), false, {CryptoProNotReady, BcoReady}},
        {"the certificates fail", "", true, {CryptoProReady, BcoReady, CertsNotInstalled}},
    };
    const Programs programs;
    programs.Install("Trust");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.cadesInstaller.empty()) programs.Install("Cades");
        LoadConfiguration(Package("CryptoProCadesPlugin", "Cades", false, c.cadesInstaller) + "," +
                              Package("TrustPlugin", "Trust"),
                          c.certificatesFail ? MissingCertificates() : "");
        ConfigureComputerScreen screen;
        // Shown because the buttons' geometry is checked at the end of the case.
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
        Attach(screen);
        screen.OnStartConfigButtonClicked();
        ASSERT_TRUE(WaitUntilConfigured());
        // The same list for both cases: a failed group stops neither the other group nor the
        // certificates, and the failure shows in Configured alone.
        EXPECT_THAT(events_,
                    ElementsAre("ConfiguringStarted", "CryptoProConfigured", "BCOConfigured",
                                "RootCertsInstalled", "Configured(false)"));
        EXPECT_EQ(Description(screen), CannotConfigureText);
        EXPECT_THAT(ShownRows(screen), ElementsAreArray(c.rows));
        EXPECT_THAT(ShownButtons(screen),
                    ElementsAre("restartConfigureButton", "configureManuallyButton"));
        // Side by side, whatever width is left over.
        QTest::qWait(0);
        const QRect restart = Find(screen, "restartConfigureButton").geometry();
        const QRect manual = Find(screen, "configureManuallyButton").geometry();
        // QRect::right() is the last pixel inside, left + width - 1, hence the extra 1. With the
        // restart button at 0 and 209 wide, right() is 208; the manual button then starts at 219,
        // and 219 - 208 - 1 is the layout's spacing of 10.
        EXPECT_EQ(manual.left() - restart.right() - 1, 10);
    }
}

// The restart repeats the choice: the same jobs, the rows back to their loaders; what was
// missing the first time is there now.
TEST_F(ConfigureComputerScreenTest, RestartRunsTheSameChoiceAgain) {
    LoadConfiguration(Package("CryptoProCadesPlugin", "Cades", false, Missing()) + "," +
                      Package("TrustPlugin", "Trust"));
    const Programs programs;
    ConfigureComputerScreen screen;
    Attach(screen);
    Box(screen, "pkgGroupCryptoProCheckBox").click();
    screen.OnStartConfigButtonClicked();
    ASSERT_TRUE(WaitUntilConfigured());
    EXPECT_THAT(ShownRows(screen), ElementsAre(CryptoProNotReady));

    // The configuration is not loaded again. The package is now found by its folder, so its
    // installer address, which still leads nowhere, no longer matters.
    programs.Install("Cades");
    // Clears the 1 left by the first run, so that the check after the click proves the restart
    // sets the variant itself.
    Core::AppContext::Instance().SetExtensionVariant(-1);
    QTest::mouseClick(&Find<QPushButton>(screen, "restartConfigureButton"), Qt::LeftButton);
    EXPECT_EQ(Description(screen), WaitingText);
    EXPECT_THAT(ShownRows(screen), ElementsAre(CryptoProConfiguring));
    EXPECT_THAT(ShownButtons(screen), IsEmpty());
    EXPECT_EQ(Core::AppContext::Instance().ExtensionVariant(), 1);
    // Two, because the first run's Configured(false) is still in the list and would end a wait for
    // one at once.
    ASSERT_TRUE(WaitUntilConfigured(2));
    EXPECT_THAT(events_,
                ElementsAre("ConfiguringStarted", "CryptoProConfigured", "RootCertsInstalled",
                            "Configured(false)", "ConfiguringStarted", "CryptoProConfigured",
                            "RootCertsInstalled", "Configured(true)"));
    EXPECT_THAT(ShownRows(screen), ElementsAre(CryptoProReady));
    EXPECT_EQ(Description(screen), SuccessText);
    EXPECT_THAT(ShownButtons(screen), IsEmpty());
}

// While a group is at work the line under its row follows its package: the download's
// percentages from the local server, the installation once all has come, the outcome; the
// line goes when the group's result is shown. A failed download shows its outcome.
TEST_F(ConfigureComputerScreenTest, PackageReportsReachTheLineUnderTheGroupsRowInOrder) {
    // The two cases differ in how far the package gets. When the download succeeds there are at
    // least two percentages and two more lines; when it fails there is no percentage and a single
    // line.
    struct Case {
        const char* what;
        std::string installer;
        std::vector<std::string> outcomes;  // the lines after the download's
    };
    const Case cases[] = {
        // The installer carries no signature: it is refused.
        {"a download, then an installer refused",
         TestServer::Get().Url("/bytes/30000?chunks=10000,10000"),
         {"Varnex Configure Cades: установка…", "Varnex Configure Cades: ошибка установки"}},
        {"a failed download", Missing(), {"Varnex Configure Cades: ошибка загрузки"}},
    };
    const Programs programs;
    programs.Install("Trust");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadConfiguration(Package("CryptoProCadesPlugin", "Cades", false, c.installer) + "," +
                          Package("TrustPlugin", "Trust"));
        ConfigureComputerScreen screen;
        Attach(screen);
        // Each line as it changes, seen right after the screen has had a report.
        std::vector<std::string> cryptoProLines;
        std::vector<std::string> bcoLines;
        const StatusesWidget& statuses = Find<StatusesWidget>(screen, "statusesWidget");
        // Adds a line when it differs from the last one, so repeated reports leave one entry. The
        // first is kept even when empty: the BCO list starts with "" because reports on the
        // CryptoPro package come while nothing stands under the BCO row.
        const auto follow = [&statuses](std::vector<std::string>& lines, const char* row) {
            const std::string line = BranchTests::DetailUnder(statuses, row);
            if (lines.empty() || lines.back() != line) lines.push_back(line);
        };
        // Connected after Attach, so it runs once the screen has put the report on show. The
        // screen is the context, so the connection ends with this case; the connector lives on,
        // and the lambda refers to this case's variables.
        QObject::connect(connector_.get(), &CoreConnector::PkgStatusUpdated, &screen, [&] {
            follow(cryptoProLines, "КриптоПро");
            follow(bcoLines, "Инфотекс Интернет Траст");
        });
        screen.OnStartConfigButtonClicked();
        ASSERT_TRUE(WaitUntilConfigured());

        std::vector<int> percentages;
        std::size_t index = 0;
        const std::string downloading = "Varnex Configure Cades: загрузка ";
        // Takes the leading download lines and stops at the first other one, leaving `index` where
        // the outcomes begin. "ошибка загрузки" does not have this prefix, so a failed download
        // counts as an outcome.
        for (; index < cryptoProLines.size() && cryptoProLines[index].rfind(downloading, 0) == 0;
             ++index) {
            // stoi stops at the first character that is not a digit, so whatever follows the
            // number does not matter.
            percentages.push_back(std::stoi(cryptoProLines[index].substr(downloading.size())));
        }
        // More than one outcome marks the case whose download completes.
        if (c.outcomes.size() > 1) {
            EXPECT_GE(percentages.size(), 2u) << testing::PrintToString(cryptoProLines);
            EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()))
                << testing::PrintToString(percentages);
        } else {
            EXPECT_THAT(percentages, IsEmpty());
        }
        // Compares everything after the percentages, so an extra or repeated line fails too. The
        // lists have no empty line at the end, because lines are read when a report comes and the
        // last one comes before the CryptoPro line is cleared.
        EXPECT_THAT(std::vector<std::string>(cryptoProLines.begin() + static_cast<long>(index),
                                             cryptoProLines.end()),
                    ElementsAreArray(c.outcomes));
        // The Infotecs group's report goes under its own row.
        EXPECT_THAT(bcoLines, ElementsAre("", "Varnex Configure Trust: уже установлено"));
        // Both results shown: no line is left.
        EXPECT_EQ(BranchTests::DetailUnder(statuses, "КриптоПро"), "");
        EXPECT_EQ(BranchTests::DetailUnder(statuses, "Инфотекс Интернет Траст"), "");
        EXPECT_THAT(ShownRows(screen), ElementsAre(CryptoProNotReady, BcoReady));
    }
}

TEST_F(ConfigureComputerScreenTest, ManualConfigurationOpensTheConfigurationsPage) {
    // Has a query with two items, so the check below also shows that "?" and "&" reach the browser
    // unchanged.
    const char* const page = "https://bank.example/manual?from=wizard&step=2";
    // The missing installer makes the configuration fail, and the failure brings up the manual
    // button.
    LoadConfiguration(Package("CryptoProCadesPlugin", "Cades", false, Missing()) + "," +
                          Package("TrustPlugin", "Trust"),
                      std::string(R"(, "manuallyConfigurationUrl": ")") + page + "\"");
    const auto browser = std::make_shared<TestSupport::WebBrowserDouble>(
        Core::WebBrowser::Type::GoogleChrome, Core::VersionNumbers{120});
    // Puts the double in place of the chosen browser until the end of the test, also when an
    // assertion leaves it early.
    const BranchTests::ChosenBrowser chosen(browser);
    ConfigureComputerScreen screen;
    Attach(screen);
    screen.OnStartConfigButtonClicked();
    ASSERT_TRUE(WaitUntilConfigured());
    QPushButton& manual = Find<QPushButton>(screen, "configureManuallyButton");
    // Clicked twice to show that the button can be used again: each click opens the page once, and
    // the buttons stay as they were.
    manual.click();
    manual.click();
    // The page is opened by a job of the worker, so `opened` is read after the jobs of both clicks
    // are done.
    WaitForWorker();
    EXPECT_THAT(browser->opened, ElementsAre(page, page));
    EXPECT_THAT(ShownButtons(screen),
                ElementsAre("restartConfigureButton", "configureManuallyButton"));
}

}  // namespace
}  // namespace Varnex::Branch
