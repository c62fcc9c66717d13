// The browsers of the machine: kinds from registry names, what is installed, the default,
// binding, versions and opening addresses, checked through results, log lines and what a
// simulated browser recorded.
#include "platform/web_browser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "core/log.h"
#include "core/text.h"
#include "tests/support/log_capture.h"
#include "tests/support/simulated_browser.h"

namespace Varnex::PlatformTests {
namespace {

using Platform::WebBrowser;
using testing::ElementsAre;
using testing::IsEmpty;
using TestSupport::AddBrowserClient;
using TestSupport::InstallBrowser;
using TestSupport::MachineClients;
using TestSupport::OpenedBy;
using TestSupport::UserClients;
using Type = Core::WebBrowser::Type;

// Drives WebBrowser against staged registry entries and simulated browsers that record the
// addresses they are started with. A test registers clients first, then binds a browser with Init
// or InitByName, and only then asks for its version or opens an address. Kinds, versions and
// return values are compared directly, while the captured log shows which steps ran and why one
// was refused. Log expectations are exact text, so a changed message or a changed order of steps
// fails here.
constexpr const char* UserChoice =
    "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\https\\UserChoice";

// Registry names come as client names and as ProgIds, often with a suffix:
// FirefoxURL-308046B0AF4A39CB still means Firefox. YandexBrowser.ChromeHTML contains the text that
// by itself means Chrome, yet has to come out as Yandex, so the order of the rows matters.
TEST(KindFromRegistryName, FirstMatchingRowWins) {
    // Case counts: "Google Chrome" is known, "google chrome" is not. A name outside the table
    // gives Type::None rather than an error.
    const struct {
        const char* text;
        Type kind;
    } cases[] = {
        {"Yandex", Type::Yandex},
        {"YandexBrowser.ChromeHTML", Type::Yandex},
        {"Google Chrome", Type::GoogleChrome},
        {"ChromeHTML", Type::GoogleChrome},
        {"FirefoxURL-308046B0AF4A39CB", Type::MozillaFirefox},
        {"OperaStable", Type::Opera},
        {"Microsoft Edge", Type::MicrosoftEdge},
        {"MSEdgeHTM", Type::MicrosoftEdge},
        {"Atom", Type::Atom},
        {"google chrome", Type::None},
        {"IEXPLORE.EXE", Type::None},
        {"", Type::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebBrowser::KindFromRegistryName(c.text), c.kind) << c.text;
}

// Each test gets a new fixture and with it new staging, so clients registered by one test are not
// meant to be seen by the next.
class WebBrowserTest : public testing::Test {
protected:
    // Windows keeps the user's chosen handler of https links in this value, as a ProgId such as
    // ChromeHTML and not as a client name such as Google Chrome.
    void ChooseDefault(const std::string& progId) {
        staging_.SetString(HKEY_CURRENT_USER, UserChoice, "ProgId", progId);
    }

    TestSupport::RegistryStaging staging_;
};

// The user's clients are found before the machine's; the kinds come back ascending.
TEST_F(WebBrowserTest, InstalledKindsAreReportedOnceInAscendingOrder) {
    // Google Chrome is registered for the user and for the machine and has to be reported once;
    // IEXPLORE.EXE has no kind and is left out.
    AddBrowserClient(staging_, HKEY_CURRENT_USER, "Atom", "\"C:\\atom.exe\"");
    AddBrowserClient(staging_, HKEY_CURRENT_USER, "Google Chrome", "\"C:\\chrome.exe\"");
    AddBrowserClient(staging_, HKEY_LOCAL_MACHINE, "Google Chrome", "\"C:\\chrome.exe\"");
    AddBrowserClient(staging_, HKEY_LOCAL_MACHINE, "IEXPLORE.EXE", "\"C:\\iexplore.exe\"");
    AddBrowserClient(staging_, HKEY_LOCAL_MACHINE, "Opera", "\"C:\\opera.exe\"");
    TestSupport::LogCapture log;
    // Installed works on an object that was never bound. The result is ordered by kind, unlike the
    // log line below, which keeps the order in which the clients were found.
    EXPECT_THAT(WebBrowser().Installed(), ElementsAre(Type::GoogleChrome, Type::Opera, Type::Atom));
    const auto lines = log.Lines();
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // logged.
    ASSERT_FALSE(lines.empty());
    const std::string line = lines.back();
    // The user's two in the order the registry lists them, then the machine's new one.
    EXPECT_TRUE(
        line ==
            "TRACE Varnex::Platform::WebBrowser::Installed: \"Атом\", \"Google Chrome\", "
            "\"Opera\"" ||
        line ==
            "TRACE Varnex::Platform::WebBrowser::Installed: \"Google Chrome\", \"Атом\", \"Opera\"")
        << line;
}

TEST_F(WebBrowserTest, NoSupportedBrowserMeansNoDefault) {
    // The user's choice names a browser that has no client registered, so it cannot be used.
    ChooseDefault("ChromeHTML");
    TestSupport::LogCapture log;
    WebBrowser browser;
    // Type::None asks for the default browser, which the log calls "by default".
    EXPECT_FALSE(browser.Init(Type::None));
    EXPECT_EQ(browser.GetType(), Type::None);
    const auto lines = log.Lines();
    // Four lines are the first one and the last three, checked separately; with fewer than three,
    // end() - 3 would point before the beginning. What is logged between them is left open.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "TRACE Varnex::Platform::WebBrowser::Init: by default: start");
    // The order shows the path: Init asks Default, which lists the installed browsers before it
    // judges the user's choice.
    EXPECT_THAT(std::vector<std::string>(lines.end() - 3, lines.end()),
                ElementsAre("TRACE Varnex::Platform::WebBrowser::Installed: none",
                            "WARN Varnex::Platform::WebBrowser::Default: unknown reg value "
                            "\"ChromeHTML\"",
                            "TRACE Varnex::Platform::WebBrowser::Init: by default: failed"));
}

TEST_F(WebBrowserTest, DefaultPrefersYandexThenTheUserChoiceThenTheLowestKind) {
    // In the first row Yandex is installed and beats the chosen Chrome. SafariHTML stands for no
    // known kind, so the lower of Opera and Firefox is taken, which is Firefox. In the last row
    // ChromeHTML is a known kind without a client, so Edge comes before Atom.
    const struct {
        const char* name;
        std::vector<const char*> clients;
        const char* progId;
        Type kind;
    } cases[] = {
        {"Yandex wins over the choice", {"Google Chrome", "Yandex"}, "ChromeHTML", Type::Yandex},
        {"the choice when installed",
         {"Opera", "Firefox-308046B0AF4A39CB"},
         "FirefoxURL-308046B0AF4A39CB",
         Type::MozillaFirefox},
        {"a choice outside the table",
         {"OperaStable", "Firefox-308046B0AF4A39CB"},
         "SafariHTML",
         Type::MozillaFirefox},
        {"a choice not installed", {"Microsoft Edge", "Atom"}, "ChromeHTML", Type::MicrosoftEdge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Staging of its own for each row: clients left from the row before would change which
        // browser is found.
        TestSupport::RegistryStaging staging;
        for (const char* client : c.clients) {
            const std::string key = std::string(UserClients) + "\\" + client;
            // The test creates no file at C:\b.exe; for Default the registered command is enough.
            staging.SetString(HKEY_CURRENT_USER, key + "\\shell\\open\\command", "",
                              "\"C:\\b.exe\"");
        }
        staging.SetString(HKEY_CURRENT_USER, UserChoice, "ProgId", c.progId);
        TestSupport::LogCapture log;
        EXPECT_EQ(WebBrowser().Default(), c.kind);
        const auto lines = log.Lines();
        ASSERT_FALSE(lines.empty());
        // The log gives the browser's display name, not the ProgId or the client key it was found
        // by.
        EXPECT_EQ(lines.back(), "TRACE Varnex::Platform::WebBrowser::Default: " +
                                    Core::WebBrowser::Names().at(c.kind));
    }
}

TEST_F(WebBrowserTest, InitBindsTheBrowserAndItsVersion) {
    InstallBrowser(staging_, HKEY_LOCAL_MACHINE, "Google Chrome", "Google Chrome",
                   "120.0.6099.110");
    TestSupport::LogCapture log;
    WebBrowser browser;
    // Binds by display name and then goes the same way as Init, whose log lines follow.
    ASSERT_TRUE(browser.InitByName("Google Chrome"));
    EXPECT_EQ(browser.GetType(), Type::GoogleChrome);
    EXPECT_EQ(browser.Name(), "Google Chrome");
    // The version text 120.0.6099.110 split at its dots into four numbers.
    EXPECT_THAT(browser.Version(), ElementsAre(120, 0, 6099, 110));
    const auto lines = log.Lines();
    // Makes the index size() - 2 below valid and leaves room for the FindBin line between Init's
    // two.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(),
              "TRACE Varnex::Platform::WebBrowser::Init: by \"Google Chrome\": start");
    // The command, read in the ANSI code page, is logged as UTF-8.
    EXPECT_THAT(lines, testing::Contains("TRACE Varnex::Platform::FindBin: \"HKEY_LOCAL_MACHINE\\" +
                                         std::string(MachineClients) +
                                         "\\Google Chrome\\shell\\open\\command\": "
                                         "GetStringValue: \"C:\\Program Files\\VarnexTest\\"
                                         "Браузеры\\Google Chrome\\browser.exe\""));
    // Init closes its stage before the version is logged, so the version's line is the last one.
    EXPECT_EQ(lines[lines.size() - 2],
              "TRACE Varnex::Platform::WebBrowser::Init: by \"Google Chrome\": successful");
    EXPECT_EQ(
        lines.back(),
        "TRACE Varnex::Platform::WebBrowser::Version: found \"Google Chrome 120.0.6099.110\"");
}

TEST_F(WebBrowserTest, UnknownNamesAndMissingCommandsBindNothing) {
    AddBrowserClient(staging_, HKEY_CURRENT_USER, "Opera", nullptr);
    TestSupport::LogCapture log;
    WebBrowser browser;
    // "None" has to be refused as a name: handed on as Type::None, it would ask Init for the
    // default browser.
    EXPECT_FALSE(browser.InitByName("None"));
    EXPECT_FALSE(browser.InitByName("google chrome"));
    // Both names are turned away before Init begins, so not even a start line is written.
    EXPECT_THAT(log.Lines(), IsEmpty());
    EXPECT_FALSE(browser.Init(Type::MozillaFirefox));  // no client at all: no error
    EXPECT_FALSE(browser.Init(Type::Opera));           // a client without its command
    EXPECT_EQ(browser.GetType(), Type::None);
    const std::string commandKey = std::string(UserClients) + "\\Opera\\shell\\open\\command";
    const auto lines = log.Lines();
    // Exactly one error for two failed calls: a browser without a client is an ordinary case, a
    // client without its command is not. The prefix test with rfind at position 0 counts lines of
    // that level only, not lines that mention the word.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("ERROR", 0) == 0; }),
              1);
    // The expected text is built from the error code, so it does not depend on the language of the
    // system's messages.
    EXPECT_THAT(
        lines, testing::Contains(
                   "ERROR Varnex::Platform::FindBin: \"HKEY_CURRENT_USER\\" + commandKey +
                   "\": Open: " + Core::Log::ErrorText(WinApi::SystemError(ERROR_FILE_NOT_FOUND))));
    EXPECT_EQ(lines.back(), "TRACE Varnex::Platform::WebBrowser::Init: by \"Opera\": unsuccessful");
}

// Whatever the address holds, the browser gets it as one argument in ASCII: every byte
// outside printable ASCII percent-encoded, so that no character can become a quote or a
// backslash on its way through the ANSI code page.
TEST_F(WebBrowserTest, AnAddressReachesTheBrowserAsOneArgument) {
    const std::wstring program =
        InstallBrowser(staging_, HKEY_CURRENT_USER, "Yandex", "Yandex", "24.1.0");
    // Bound once for all the addresses; Open leaves the binding as it is.
    WebBrowser browser;
    ASSERT_TRUE(browser.Init(Type::Yandex));
    // Spaces, quotes and backslashes are printable ASCII and arrive unchanged. Б is D0 91 in UTF-8
    // and arrives as %D0%91, while FF C0, which is not valid UTF-8, is still encoded byte by byte
    // as %FF%C0. The scheme is accepted in capitals.
    const struct {
        std::string url;
        std::string recorded;
    } cases[] = {
        {"https://bank.test/plugin?p=cryptoPro&x=1", "https://bank.test/plugin?p=cryptoPro&x=1"},
        {"https://bank.test/a b \"quoted\" --incognito \\\\",
         "https://bank.test/a b \"quoted\" --incognito \\\\"},
        {"HTTP://bank.test/Банк", "HTTP://bank.test/%D0%91%D0%B0%D0%BD%D0%BA"},
        // Fullwidth quotation mark and reverse solidus: a quote and a backslash by best fit.
        {"https://bank.test/a\uFF02 --incognito \uFF3C\uFF02b",
         "https://bank.test/a%EF%BC%82 --incognito %EF%BC%BC%EF%BC%82b"},
        {"https://bank.test/\xFF\xC0", "https://bank.test/%FF%C0"},
    };
    std::vector<std::string> recorded;
    for (const auto& c : cases) {
        TestSupport::LogCapture log;
        EXPECT_TRUE(browser.Open(c.url)) << c.url;
        // The log shows the address as the caller gave it, not the encoded form that the browser
        // receives.
        const std::string stage =
            "TRACE Varnex::Platform::WebBrowser::Open: " + Core::Quoted(c.url) + ": by \"Yandex\"";
        EXPECT_THAT(log.Lines(), ElementsAre(stage + ": start", stage + ": successful"));
        // The program's record grows with every address, so the expectation grows with it: after
        // the third address three entries are asked for.
        recorded.push_back(c.recorded);
        // One browser at a time, so that the record keeps the order of the addresses.
        OpenedBy(program, recorded.size());
    }
    EXPECT_EQ(OpenedBy(program, recorded.size()), recorded);
}

TEST_F(WebBrowserTest, OnlyWebAddressesWithoutControlCharactersAreOpened) {
    const std::wstring program =
        InstallBrowser(staging_, HKEY_CURRENT_USER, "Yandex", "Yandex", "24.1.0");
    WebBrowser browser;
    ASSERT_TRUE(browser.Init(Type::Yandex));
    const std::string notWeb = "not an http or https address";
    const std::string control = "a control character in the address";
    // Kept apart from the scheme's refusal, because these addresses do begin with https. The one
    // with a zero byte needs its length given: 18 characters, the zero and 11 more make 30, and
    // without the length the string would end at the zero and be a good address. U+0085 and U+009F
    // take two bytes in UTF-8, so looking for bytes below 0x20 would miss them.
    const struct {
        std::string url;
        // A reference, so the two texts above have to outlive the table.
        const std::string& refusal;
    } cases[] = {
        {"--disable-web-security", notWeb},
        {"-new-window", notWeb},
        {"file:///C:/x.html", notWeb},
        {"C:\\Windows\\notepad.exe", notWeb},
        {"javascript:alert(1)", notWeb},
        {"", notWeb},
        {"https://bank.test/\n--incognito", control},
        {"https://bank.test/a\tb", control},
        {std::string("https://bank.test/\0--incognito", 30), control},
        {"https://bank.test/\x7F", control},
        {"https://bank.test/\u0085", control},
        {"https://bank.test/\u009F", control},
    };
    for (const auto& c : cases) {
        TestSupport::LogCapture log;
        EXPECT_FALSE(browser.Open(c.url)) << Core::LogSafe(c.url);
        // The refused address is made fit for the log first; a raw newline in it would otherwise
        // break the line in two.
        const std::string stage =
            "Varnex::Platform::WebBrowser::Open: " + Core::Quoted(Core::LogSafe(c.url)) +
            ": by \"Yandex\"";
        // The exact list shows that a refusal is logged between start and failed, with nothing
        // else tried.
        EXPECT_THAT(log.Lines(),
                    ElementsAre("TRACE " + stage + ": start", "ERROR " + stage + ": " + c.refusal,
                                "TRACE " + stage + ": failed"));
    }
    // A last one beyond control characters (U+00A0), so that the record exists.
    EXPECT_TRUE(browser.Open("https://bank.test/\u00A0"));
    // One entry, the last address, also proves that none of the twelve refused ones started the
    // browser. U+00A0 is C2 A0 in UTF-8 and lies just past U+009F, the last control character.
    EXPECT_THAT(OpenedBy(program, 1), ElementsAre("https://bank.test/%C2%A0"));
}

TEST_F(WebBrowserTest, OpenWithTheBrowserRemovedReportsTheShellsError) {
    const std::wstring program =
        InstallBrowser(staging_, HKEY_CURRENT_USER, "Opera", "Opera", "105.0");
    WebBrowser browser;
    ASSERT_TRUE(browser.Init(Type::Opera));
    // Removed only after Init has bound the browser, so that it is Open that meets the missing
    // file.
    std::filesystem::remove(TestSupport::LocalPath(program));
    TestSupport::LogCapture log;
    EXPECT_FALSE(browser.Open("https://bank.test/"));
    const std::string stage =
        "Varnex::Platform::WebBrowser::Open: \"https://bank.test/\": by \"Opera\"";
    // Open reports the failed start by its return value and the log; no exception reaches the
    // caller.
    EXPECT_THAT(log.Lines(),
                ElementsAre("TRACE " + stage + ": start",
                            "ERROR " + stage + ": " +
                                Core::Log::ErrorText(WinApi::SystemError(ERROR_FILE_NOT_FOUND)),
                            "TRACE " + stage + ": failed"));
}

}  // namespace
}  // namespace Varnex::PlatformTests
