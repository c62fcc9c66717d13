// The extension screen on the real connector and worker: configurations from the tests'
// local server, the machine's browsers staged in the simulated registry (or a recording
// double as the chosen browser where a test must see what was opened), and the form.
#include "branch/install_extension_screen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMetaMethod>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "branch/button.h"
#include "core/app_context.h"
#include "core/factory.h"
#include "core/worker.h"
#include "qdependent/core_connector.h"
#include "resources/branch_resources.h"
#include "tests/branch/chosen_browser.h"
#include "tests/branch/form_reading.h"
#include "tests/branch/rich_text.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/simulated_browser.h"
#include "tests/support/test_server.h"
#include "tests/support/web_browser_double.h"
#include "tests/winapi/drive_c_folder.h"

namespace Varnex::Branch {
namespace {

using BranchTests::ChosenKind;
using BranchTests::Declarations;
using BranchTests::Find;
using BranchTests::OwnMethods;
using BranchTests::PlainText;
using Kind = Core::WebBrowser::Type;
using QDependent::CoreConnector;
using testing::ElementsAre;
using testing::IsEmpty;
using TestSupport::InstallBrowser;
using TestSupport::TestServer;
using TestSupport::WebBrowserDouble;

const char* const MissingText = "Установите Яндекс браузер";

bool Hidden(const QWidget& screen, const char* name) {
    return Find<QWidget>(screen, name).isHidden();
}

// Whether the screen offers the report for support, which joins it with the first failure.
bool ReportOffered(const QWidget& screen) {
    const auto* link = screen.findChild<QWidget*>("supportReportLink");
    return link && !link->isHidden();
}

// Which of the browser icons a label shows, as the screen scales them.
std::string IconName(const QLabel& label) {
    const QImage shown = label.pixmap(Qt::ReturnByValue).toImage();
    if (shown.isNull()) return "none";
    for (const char* name : {"yandex", "chrome", "warning"}) {
        const QPixmap icon(QString(":/branch/icons/%1.png").arg(name));
        if (icon.scaled(label.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).toImage() ==
            shown) {
            return name;
        }
    }
    return "another picture";
}

std::string BrowserIcon(const QWidget& screen) {
    return IconName(Find<QLabel>(screen, "browserIconLabel"));
}
std::string BrowserName(const QWidget& screen) {
    return Find<QLabel>(screen, "browserNameLabel").text().toStdString();
}
// A browser of the machine, bound to `kind`; the test fails when it cannot be bound.
std::shared_ptr<Core::WebBrowser> MachineBrowser(Kind kind) {
    std::shared_ptr<Core::WebBrowser> browser = Core::Factory<Core::WebBrowser>::Make();
    if (!browser || !browser->Init(kind)) throw std::runtime_error("browser not installed");
    return browser;
}

// A machine of its own with its browsers staged, where the configuration is downloaded to.
struct Machine {
    Machine() { Core::AppContext::Instance().downloadsFolder = downloads.Host(); }
    ~Machine() { Core::AppContext::Instance().downloadsFolder = previousDownloads; }

    const std::filesystem::path previousDownloads = Core::AppContext::Instance().downloadsFolder;
    TestSupport::RegistryStaging staging;  // first: the downloads lie on its machine
    const WinApiTests::DriveCFolder downloads{"varnex-downloads"};
};

class InstallExtensionScreenTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Running());
        Resources::InitBranchResources();
        ASSERT_FALSE(QPixmap(":/branch/icons/warning.png").isNull());
    }
    void TearDown() override {
        FinishJobs();
        Core::AppContext& context = Core::AppContext::Instance();
        context.SetChosenBrowser(previousBrowser_);
        context.SetExtensionVariant(previousVariant_);
        context.SetConfigUrl("");
    }

    // The connector loads this configuration; each has a name of its own, as the server's
    // files are shared with the test programs running beside this one.
    void LoadConfiguration(const std::string& json) {
        const std::string name = std::string("install-extension-screen-") +
                                 testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 "-" + std::to_string(++served_) + ".json";
        Core::AppContext::Instance().SetConfigUrl(server_.Serve(name, json));
        connector_->DownloadCfg();
        FinishJobs();
        ASSERT_NE(connector_->GetConfiguration(), nullptr);
    }

    // The worker has run every job posted so far.
    static void FinishJobs() {
        std::promise<void> done;
        Core::AppContext::Instance().worker()->Post([&done] { done.set_value(); });
        done.get_future().wait();
    }

    // What the main window does for step three, then waits until the screen has taken
    // the answers: the main browser's and, when the check started, the check's.
    void Open(InstallExtensionScreen& screen) {
        QObject::connect(&screen, &InstallExtensionScreen::HideReCheckingButton, &receiver_,
                         [this](bool hide) { reCheckHidden.push_back(hide); });
        QSignalSpy checking(&screen, &InstallExtensionScreen::BrowserCheckingStarted);
        screen.SetConnector(connector_);
        // Connected after the screen, so that these come after the screen's slots.
        int answers = 0;
        QObject::disconnect(connector_.get(), nullptr, &receiver_, nullptr);
        QObject::connect(connector_.get(), &CoreConnector::FoundMainBrowser, &receiver_,
                         [&answers] { ++answers; });
        QObject::connect(connector_.get(), &CoreConnector::BrowserChecked, &receiver_,
                         [&answers] { ++answers; });
        screen.RequestMainBrowser();
        screen.StartBrowserCheck();
        checksStarted = checking.count();
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers == 1 + checksStarted; }, 30000));
        QObject::disconnect(connector_.get(), nullptr, &receiver_, nullptr);
    }

    std::shared_ptr<WebBrowserDouble> ChooseDouble(Kind kind, Core::VersionNumbers version) {
        auto browser = std::make_shared<WebBrowserDouble>(kind, std::move(version));
        Core::AppContext::Instance().SetChosenBrowser(browser);
        return browser;
    }

    Machine machine_;
    TestSupport::RegistryStaging& staging_ = machine_.staging;
    std::shared_ptr<CoreConnector> connector_ = std::make_shared<CoreConnector>();
    std::vector<bool> reCheckHidden;
    int checksStarted = 0;

private:
    const TestServer& server_ = TestServer::Get();
    const std::shared_ptr<Core::WebBrowser> previousBrowser_ =
        Core::AppContext::Instance().ChosenBrowser();
    const std::int32_t previousVariant_ = Core::AppContext::Instance().ExtensionVariant();
    QObject receiver_;
    int served_ = 0;
};

const char* const BothBrowsers =
    R"({"webBrowsers": [{"name": "Yandex"}, {"name": "Google Chrome"}]})";

// Only Microsoft Edge at first: the missing state, a re-check that still finds nothing,
// then one after Google Chrome came.
TEST_F(InstallExtensionScreenTest, MissingBrowserUntilAReCheckFindsOne) {
    const std::wstring edge =
        InstallBrowser(staging_, HKEY_CURRENT_USER, "Microsoft Edge", "Microsoft Edge", "120.0");
    LoadConfiguration(R"({"browserDownloadUrl": "https://browser.example/download",
        "webBrowsers": [{"name": "Yandex"}, {"name": "Google Chrome"}]})");
    Core::AppContext::Instance().SetChosenBrowser(nullptr);
    InstallExtensionScreen screen;
    Open(screen);
    {
        SCOPED_TRACE("missing");
        EXPECT_EQ(checksStarted, 0);
        EXPECT_EQ(BrowserIcon(screen), "warning");
        EXPECT_EQ(BrowserName(screen), MissingText);
        EXPECT_FALSE(Hidden(screen, "browserInstallButton"));
        EXPECT_TRUE(Hidden(screen, "browserChangeButton"));
        EXPECT_TRUE(Hidden(screen, "installExtensionsButton"));
        EXPECT_TRUE(Hidden(screen, "warningBrowserPopupFrame"));
        EXPECT_THAT(reCheckHidden, ElementsAre(false));
        EXPECT_TRUE(ReportOffered(screen));
        // The browser that is there opens the download page.
        EXPECT_EQ(ChosenKind(), Kind::MicrosoftEdge);
        Find<QPushButton>(screen, "browserInstallButton").click();
        EXPECT_THAT(TestSupport::OpenedBy(edge, 1),
                    ElementsAre("https://browser.example/download"));
    }
    {
        SCOPED_TRACE("still missing");
        screen.OnBrowserRechecked();
        EXPECT_FALSE(Hidden(screen, "warningBrowserPopupFrame"));
        EXPECT_EQ(BrowserName(screen), MissingText);
        EXPECT_TRUE(Hidden(screen, "installExtensionsButton"));
        EXPECT_THAT(reCheckHidden, ElementsAre(false));
    }
    {
        SCOPED_TRACE("Google Chrome installed");
        InstallBrowser(staging_, HKEY_LOCAL_MACHINE, "Google Chrome", "Google Chrome", "120.0");
        screen.OnBrowserRechecked();
        EXPECT_TRUE(Hidden(screen, "warningBrowserPopupFrame"));
        EXPECT_THAT(reCheckHidden, ElementsAre(false, true));
        EXPECT_EQ(BrowserIcon(screen), "chrome");
        EXPECT_EQ(BrowserName(screen), "Google Chrome");
        EXPECT_EQ(ChosenKind(), Kind::GoogleChrome);
        EXPECT_TRUE(Hidden(screen, "browserInstallButton"));
        EXPECT_FALSE(Hidden(screen, "installExtensionsButton"));
        EXPECT_TRUE(Find<QPushButton>(screen, "installExtensionsButton").isEnabled());
        // No main browser is prescribed: the user may change it again.
        EXPECT_FALSE(Hidden(screen, "browserChangeButton"));
        EXPECT_FALSE(ReportOffered(screen));
    }
}

// Which browser the screen settles on, from the machine's browsers, the configuration's
// main browser and the browser chosen before.
TEST_F(InstallExtensionScreenTest, SettlesOnTheMainBrowserElseYandexElseChrome) {
    struct Case {
        const char* what;
        std::vector<const char*> installed;
        const char* configuration;
        Kind chosenBefore;
        Kind chosenAfter;
        const char* icon;
        const char* name;
        bool changeShown;
        bool extensionsOffered;
        // A check that finds nothing to update enables the button even while it is hidden.
        bool extensionsEnabled;
        std::vector<bool> reCheckHidden;
    };
    const Case cases[] = {
        {"no main browser, Edge chosen",
         {"Yandex", "Google Chrome", "Microsoft Edge"},
         BothBrowsers,
         Kind::MicrosoftEdge,
         Kind::Yandex,
         "yandex",
         "Яндекс Браузер",
         true,
         true,
         true,
         {}},
        {"no main browser, none chosen, Chrome only",
         {"Google Chrome"},
         BothBrowsers,
         Kind::None,
         Kind::GoogleChrome,
         "chrome",
         "Google Chrome",
         true,
         true,
         true,
         {}},
        {"Chrome prescribed and installed, Yandex chosen",
         {"Yandex", "Google Chrome"},
         R"({"webBrowsers": [{"name": "Yandex"}, {"name": "Google Chrome", "mainBrowser": true}]})",
         Kind::Yandex,
         Kind::GoogleChrome,
         "chrome",
         "Google Chrome",
         false,
         true,
         true,
         {}},
        {"Chrome prescribed but missing, Yandex chosen",
         {"Yandex"},
         R"({"webBrowsers": [{"name": "Yandex"}, {"name": "Google Chrome", "mainBrowser": true}]})",
         Kind::Yandex,
         Kind::Yandex,
         "warning",
         MissingText,
         false,
         false,
         true,
         {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine machine;
        for (const char* client : c.installed) {
            InstallBrowser(machine.staging, HKEY_CURRENT_USER, client, client, "120.0");
        }
        LoadConfiguration(c.configuration);
        Core::AppContext::Instance().SetChosenBrowser(
            c.chosenBefore == Kind::None ? nullptr : MachineBrowser(c.chosenBefore));
        reCheckHidden.clear();
        InstallExtensionScreen screen;
        Open(screen);
        EXPECT_EQ(ChosenKind(), c.chosenAfter);
        EXPECT_EQ(BrowserIcon(screen), c.icon);
        EXPECT_EQ(BrowserName(screen), c.name);
        EXPECT_EQ(!Hidden(screen, "browserChangeButton"), c.changeShown);
        EXPECT_EQ(!Hidden(screen, "installExtensionsButton"), c.extensionsOffered);
        EXPECT_EQ(Find<QPushButton>(screen, "installExtensionsButton").isEnabled(),
                  c.extensionsEnabled);
        EXPECT_EQ(Hidden(screen, "browserInstallButton"), c.extensionsOffered);
        EXPECT_EQ(reCheckHidden, c.reCheckHidden);
        EXPECT_TRUE(Hidden(screen, "browserCheckedFailedFrame"));
        EXPECT_TRUE(Hidden(screen, "browserUpdateButton"));
        EXPECT_EQ(ReportOffered(screen), std::string(c.icon) == "warning");
        FinishJobs();  // the check still reads the machine's browsers
    }
}

// A chosen Yandex Browser too old for a configuration that makes the update mandatory:
// the failed strip and "Обновить", which opens the update address in that browser (the
// fallback host as an https address when the configuration names none); the install
// button stays as the main-browser answer left it.
TEST_F(InstallExtensionScreenTest, AnOutdatedBrowserOffersItsUpdate) {
    const std::string yandex =
        R"({"name": "Yandex", "minimumRequiredVersion": "30.0", "mandatoryDelivery": true,
            "directDownloadUrl": "https://browser.example/update?from=24"})";
    const std::string yandexWithoutAddress =
        R"({"name": "Yandex", "minimumRequiredVersion": "30.0", "mandatoryDelivery": true})";
    struct Case {
        const char* what;
        std::string configuration;
        bool extensionsOffered;
        const char* opened;
    };
    const Case cases[] = {
        {"no main browser", R"({"webBrowsers": [)" + yandex + "]}", true,
         "https://browser.example/update?from=24"},
        {"a main browser that is missing",
         R"({"webBrowsers": [)" + yandex + R"(, {"name": "Google Chrome", "mainBrowser": true}]})",
         false, "https://browser.example/update?from=24"},
        {"no update address", R"({"webBrowsers": [)" + yandexWithoutAddress + "]}", true,
         "https://browser.fallback.example"},
    };
    const TestSupport::ScopedVariable fallback("VARNEX_BROWSER_FALLBACK_HOST",
                                               "browser.fallback.example");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadConfiguration(c.configuration);
        const auto browser = ChooseDouble(Kind::Yandex, {24, 1});
        InstallExtensionScreen screen;
        Open(screen);
        EXPECT_EQ(checksStarted, 1);
        EXPECT_FALSE(Hidden(screen, "browserCheckedFailedFrame"));
        EXPECT_FALSE(Hidden(screen, "browserUpdateButton"));
        EXPECT_EQ(Find<QLabel>(screen, "label").text().toStdString(),
                  "Обновите или выберите другой браузер");
        EXPECT_EQ(!Hidden(screen, "installExtensionsButton"), c.extensionsOffered);
        EXPECT_EQ(Find<QPushButton>(screen, "installExtensionsButton").isEnabled(),
                  c.extensionsOffered);
        EXPECT_TRUE(ReportOffered(screen));
        EXPECT_THAT(browser->opened, IsEmpty());
        Find<QPushButton>(screen, "browserUpdateButton").click();
        EXPECT_THAT(browser->opened, ElementsAre(c.opened));
    }
}

TEST_F(InstallExtensionScreenTest, InstallingOpensTheExtensionPageAndEndsAfterTheWait) {
    LoadConfiguration(R"({"browserCheckUrl": "https://bank.example/extension",
        "webBrowsers": [{"name": "Yandex", "minimumRequiredVersion": "20.0"}]})");
    Core::AppContext::Instance().SetExtensionVariant(Core::CryptoProExtension);
    const auto browser = ChooseDouble(Kind::Yandex, {24, 1});
    InstallExtensionScreen screen;
    Open(screen);
    QPushButton& install = Find<QPushButton>(screen, "installExtensionsButton");
    ASSERT_TRUE(install.isEnabled());
    EXPECT_TRUE(Hidden(screen, "browserCheckedFailedFrame"));
    QSignalSpy installed(&screen, &InstallExtensionScreen::ExtensionInstalled);
    const auto waits = [&screen] {
        return screen.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly).size();
    };

    install.click();
    const QLabel& loader = Find<QLabel>(screen, "loaderLabel");
    EXPECT_FALSE(loader.isHidden());
    ASSERT_NE(loader.movie(), nullptr);
    EXPECT_EQ(loader.movie()->fileName(), ":/branch/gifs/loader.gif");
    EXPECT_EQ(loader.movie()->scaledSize(), QSize(24, 24));
    EXPECT_EQ(loader.movie()->state(), QMovie::Running);
    EXPECT_EQ(waits(), 1);
    // Disabled while it waits: a second press opens nothing more.
    EXPECT_FALSE(install.isEnabled());
    QTest::mouseClick(&install, Qt::LeftButton);
    EXPECT_EQ(waits(), 1);
    FinishJobs();
    EXPECT_THAT(browser->opened, ElementsAre("https://bank.example/extension?p=cryptoPro"));

    ASSERT_TRUE(installed.wait(60000));
    // The wait is released, so nothing else can come of it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return waits() == 0; }, 30000));
    EXPECT_EQ(installed.count(), 1);
}

TEST_F(InstallExtensionScreenTest, WithoutAConnectorOrAChosenBrowserNothingStarts) {
    LoadConfiguration(BothBrowsers);
    struct Case {
        const char* what;
        bool connector;
        bool chosen;
        bool acts;
    };
    const Case cases[] = {
        {"neither", false, false, false},
        {"no connector", false, true, false},
        {"no chosen browser", true, false, false},
        {"both", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto browser = c.chosen ? ChooseDouble(Kind::Yandex, {24, 1}) : nullptr;
        if (!c.chosen) Core::AppContext::Instance().SetChosenBrowser(nullptr);
        InstallExtensionScreen screen;
        if (c.connector) screen.SetConnector(connector_);
        QSignalSpy checking(&screen, &InstallExtensionScreen::BrowserCheckingStarted);
        QSignalSpy change(&screen, &InstallExtensionScreen::BrowserChange);
        screen.StartBrowserCheck();
        EXPECT_EQ(checking.count(), c.acts ? 1 : 0);
        EXPECT_EQ(Hidden(screen, "browserInstallButton"), c.acts);
        if (c.connector) continue;

        for (const char* button :
             {"installExtensionsButton", "browserChangeButton", "browserInstallButton"}) {
            Find<QPushButton>(screen, button).click();
        }
        FinishJobs();
        EXPECT_EQ(change.count(), 0);
        EXPECT_TRUE(Hidden(screen, "loaderLabel"));
        EXPECT_THAT(screen.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly), IsEmpty());
        if (browser) {
            EXPECT_THAT(browser->opened, IsEmpty());
        }
    }
}

TEST_F(InstallExtensionScreenTest, ChangeAsksForTheSelectionWithAConnector) {
    LoadConfiguration(BothBrowsers);
    InstallExtensionScreen screen;
    screen.SetConnector(connector_);
    QSignalSpy change(&screen, &InstallExtensionScreen::BrowserChange);
    Find<QPushButton>(screen, "browserChangeButton").click();
    EXPECT_EQ(change.count(), 1);
}

// ---- The form ----

std::string ButtonLook(int look) {
    Button reference;
    reference.SetStyle(look);
    return reference.styleSheet().toStdString();
}

TEST(InstallExtensionScreenFormTest, SignalsThenSlotsInTheirFixedOrder) {
    EXPECT_THAT(OwnMethods(InstallExtensionScreen::staticMetaObject),
                ElementsAre("signal FoundMainBrowser()", "signal BrowserCheckingStarted()",
                            "signal BrowserChange()", "signal ExtensionInstalled()",
                            "signal HideReCheckingButton(bool)", "slot OnBrowserRechecked()",
                            "slot OnFoundMainBrowser(Core::WebBrowser::Type)",
                            "slot OnBrowserChecked(QString)", "slot OnBrowserUpdateButtonClicked()",
                            "slot OnInstallExtensionsButtonClicked()",
                            "slot onBrowserChangeClicked()", "slot onBrowserInstallClicked()"));
}

TEST(InstallExtensionScreenFormTest, WidgetsByNameWithTheirSizesStylesAndTexts) {
    const QSize any(-1, -1);
    struct Case {
        const char* name;
        const char* kind;
        QSize fixed;  // minimum and maximum, when the form fixes both
        std::vector<std::string> style;
        const char* text;
    };
    const Case cases[] = {
        {"installExtensionScreenFrame", "QFrame", any, {}, nullptr},
        {"browserCheckedFailedFrame", "QFrame", any, {}, nullptr},
        {"browserCheckedFailedIcon", "QLabel", {12, 12}, {}, ""},
        {"label",
         "QLabel",
         any,
         {"font-size: 16px", "font-weight: 400", "color: #020F1A"},
         "Обновите или выберите другой браузер"},
        {"browserFrame",
         "QFrame",
         {505, 60},
         {"#browserFrame { border: 1px solid #D6D8DE", "border-radius: 8px", "}"},
         nullptr},
        {"browserIconLabel", "QLabel", {36, 36}, {"border: none"}, "ICON"},
        {"browserTextFrame", "QFrame", any, {"border: none"}, nullptr},
        {"browserDescriptionLabel",
         "QLabel",
         any,
         {"font-size: 13px", "font-weight: 400", "color: #7A7E89"},
         "Браузер для работы в Мелвар Бизнес"},
        {"browserNameLabel",
         "QLabel",
         any,
         {"font-size: 14px", "font-weight: 400", "color: #000000"},
         "Browser Name"},
        {"browserUpdateButton", "Varnex::Branch::Button", {70, 20}, {}, "Обновить"},
        {"browserInstallButton", "Varnex::Branch::Button", {80, 20}, {}, "Установить"},
        {"browserChangeButton", "Varnex::Branch::Button", {80, 20}, {}, "Изменить"},
        {"warningBrowserPopupFrame", "QFrame", any, {}, nullptr},
        {"warningBrowserPopupWidget",
         "QWidget",
         any,
         {"background: #FFEED6", "border-style: outset", "border-radius: 4px", "font-size: 14px",
          "font-weight: 450"},
         nullptr},
        {"warningBrowserPopupLable",
         "QLabel",
         any,
         {"font-size: 14px", "line-height: 24px", "color: #22242A"},
         "Пожалуйста, установите браузер и попробуйте еще раз"},
        {"buttonFrame", "QFrame", any, {}, nullptr},
        {"installExtensionsButton",
         "Varnex::Branch::Button",
         {198, 40},
         {},
         "Установить расширение"},
        {"loaderLabel", "QLabel", {24, 24}, {}, "S"},
    };
    const InstallExtensionScreen screen;
    EXPECT_EQ(screen.objectName(), "InstallExtensionScreen");
    EXPECT_EQ(screen.size(), QSize(700, 460));
    EXPECT_EQ(screen.minimumWidth(), 700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QWidget& widget = Find<QWidget>(screen, c.name);
        // Button has no meta-object of its own.
        if (std::string(c.kind) == "Varnex::Branch::Button") {
            EXPECT_NE(dynamic_cast<const Button*>(&widget), nullptr);
        } else {
            EXPECT_STREQ(widget.metaObject()->className(), c.kind);
        }
        if (c.fixed != any) {
            EXPECT_EQ(widget.minimumSize(), c.fixed);
            EXPECT_EQ(widget.maximumSize(), c.fixed);
        }
        if (const auto* frame = qobject_cast<const QFrame*>(&widget);
            frame && !qobject_cast<const QLabel*>(frame)) {
            EXPECT_EQ(frame->frameShape(), QFrame::StyledPanel);
            EXPECT_EQ(frame->frameShadow(), QFrame::Raised);
        }
        if (!c.style.empty()) {
            EXPECT_EQ(Declarations(widget.styleSheet()), c.style);
        }
        if (const auto* label = qobject_cast<const QLabel*>(&widget); label && c.text) {
            EXPECT_EQ(label->text().toStdString(), c.text);
        }
        if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
            EXPECT_EQ(button->text().toStdString(), c.text);
            const int look = std::string(c.name) == "installExtensionsButton" ? Button::Filled
                                                                              : Button::TextLink;
            EXPECT_EQ(button->styleSheet().toStdString(), ButtonLook(look));
        }
    }
    EXPECT_EQ(Find<QWidget>(screen, "installExtensionScreenFrame").minimumWidth(), 500);
    EXPECT_EQ(Declarations(Find<QWidget>(screen, "installExtensionScreenFrame").styleSheet()),
              (std::vector<std::string>{"QLabel { font-family: 'Melvar Group UI'", "}"}));
    EXPECT_EQ(Find<QWidget>(screen, "warningBrowserPopupFrame").maximumHeight(), 30);
    EXPECT_EQ(Find<QWidget>(screen, "warningBrowserPopupWidget").maximumHeight(), 30);
    EXPECT_EQ(Find<QWidget>(screen, "warningBrowserPopupLable").maximumHeight(), 16);
    EXPECT_TRUE(Find<QLabel>(screen, "browserCheckedFailedIcon").hasScaledContents());

    const QLabel& description = Find<QLabel>(screen, "descriptionLabel");
    // At least as wide as the form says; the first line needs a little more in the bank's
    // typeface.
    EXPECT_EQ(description.minimumWidth(), 520);
    EXPECT_EQ(description.textFormat(), Qt::RichText);
    EXPECT_EQ(Declarations(description.styleSheet()),
              (std::vector<std::string>{"font-size: 16px", "font-weight: 400", "line-height: 24px",
                                        "color: #22242A"}));
    EXPECT_EQ(PlainText(description.text()),
              "Для входа в Бизнес Платформу Мелвар и подписи документов при\n"
              "помощи сертификата, нужно установить расширение в браузере");
}

TEST(InstallExtensionScreenFormTest, LayoutsInTheirOrderWithTheirSpacing) {
    struct Case {
        const char* layout;
        const char* kind;
        int spacing;  // -1: the form leaves it
        QMargins margins;
        std::vector<const char*> items;
    };
    const Case cases[] = {
        {"verticalLayout", "QVBoxLayout", -1, {}, {"installExtensionScreenFrame"}},
        {"verticalLayout_2",
         "QVBoxLayout",
         32,
         {},
         {"descriptionLabel", "browserCheckedFailedFrame", "browserFrame",
          "warningBrowserPopupFrame", "buttonFrame"}},
        {"horizontalLayout_3", "QHBoxLayout", 12, {}, {"browserCheckedFailedIcon", "label"}},
        {"horizontalLayout_2",
         "QHBoxLayout",
         12,
         {22, 10, 16, 10},
         {"browserIconLabel", "browserTextFrame", "browserUpdateButton", "browserInstallButton",
          "browserChangeButton"}},
        {"verticalLayout_3", "QVBoxLayout", 4, {}, {"browserDescriptionLabel", "browserNameLabel"}},
        {"horizontalLayout_4", "QHBoxLayout", 0, {}, {"warningBrowserPopupWidget"}},
        {"horizontalLayout_5", "QHBoxLayout", 0, {6, 6, 6, 6}, {"warningBrowserPopupLable"}},
        {"horizontalLayout", "QHBoxLayout", 15, {}, {"installExtensionsButton", "loaderLabel"}},
    };
    const InstallExtensionScreen screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const auto* layout = screen.findChild<QLayout*>(c.layout);
        ASSERT_NE(layout, nullptr);
        EXPECT_STREQ(layout->metaObject()->className(), c.kind);
        if (c.spacing >= 0) {
            EXPECT_EQ(layout->spacing(), c.spacing);
        }
        EXPECT_EQ(layout->contentsMargins(), c.margins);
        std::vector<std::string> items;
        for (int index = 0; index < layout->count(); ++index) {
            const QWidget* widget = layout->itemAt(index)->widget();
            items.push_back(widget ? widget->objectName().toStdString() : "(no widget)");
        }
        EXPECT_EQ(items, std::vector<std::string>(c.items.begin(), c.items.end()));
    }
    const auto alignmentOf = [&screen](const char* layout, int index) {
        return screen.findChild<QLayout*>(layout)->itemAt(index)->alignment();
    };
    EXPECT_EQ(alignmentOf("verticalLayout", 0), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(alignmentOf("verticalLayout_2", 4), Qt::AlignLeft);
    EXPECT_EQ(alignmentOf("horizontalLayout_5", 0), Qt::AlignLeft | Qt::AlignTop);
}

TEST(InstallExtensionScreenFormTest, LoaderAndWarningStripHiddenAtFirst) {
    InstallExtensionScreen screen;
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    for (const QWidget* widget : screen.findChildren<QWidget*>()) {
        const std::string name = widget->objectName().toStdString();
        const bool hiddenAtFirst = name == "loaderLabel" || name == "warningBrowserPopupFrame";
        EXPECT_EQ(widget->isHidden(), hiddenAtFirst) << name;
    }
    EXPECT_TRUE(Find<QPushButton>(screen, "installExtensionsButton").isEnabled());
    EXPECT_EQ(Find<QWidget>(screen, "installExtensionsButton").cursor().shape(),
              Qt::PointingHandCursor);
}

}  // namespace
}  // namespace Varnex::Branch
