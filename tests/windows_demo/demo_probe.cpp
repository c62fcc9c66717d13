// What the wizard does with the demo machine, one step a run, for the demo's test under
// Wine (windows_demo_test.py):
//   detect TAG NAME MINIMUM CHECKPATH   Platform::Package::Detection of such a package
//   install TAG NAME VERSION INSTALLER FLAGS URL MINIMUM CHECKPATH
//                                       Platform::Package::Installing of such a package:
//                                       downloaded from URL, held, its signature checked
//                                       with WinVerifyTrust, run, found
//   open URL                            the default browser (WebBrowser::Init(-1)), its
//                                       version looked up, opens URL
// It prints the outcome ("status N", "opened 1|0"), then the log lines of the
// run, and exits 0; 2 for a command line it does not know. The crypto provider cannot take
// the road of `install`: it comes from the vendor's exchange, which needs Qt.
#include <cstdio>
#include <string>
#include <vector>

#include "core/app_context.h"
#include "core/text.h"
#include "platform/factories.h"
#include "platform/package.h"
#include "platform/text_conversion.h"
#include "platform/web_browser.h"
#include "tests/support/log_capture.h"

namespace {

using namespace Varnex;

// A package of the configuration: tag, name, minimum version and folder to check.
Platform::Package PackageOf(const std::string& tag, const std::string& name,
                            const std::string& minimum, const std::string& checkPath) {
    Platform::Package package;
    package.SetPackageTag(tag);
    package.SetDisplayName(name);
    package.SetMinimumRequiredVersion(minimum);
    package.SetExistingCheckPath(Core::Utf8Path(checkPath));
    return package;
}

int Detect(const std::vector<std::string>& arguments) {
    Platform::Package package = PackageOf(arguments[0], arguments[1], arguments[2], arguments[3]);
    std::printf("status %d\n", static_cast<int>(package.Detection()));
    return 0;
}

int Install(const std::vector<std::string>& arguments) {
    Platform::Package package = PackageOf(arguments[0], arguments[1], arguments[6], arguments[7]);
    package.SetVersion(arguments[2]);
    package.SetInstallerName(arguments[3]);
    package.SetInstallerFlags(arguments[4]);
    package.SetDirectUrl(arguments[5]);
    Core::AppContext::Instance().downloadsFolder = Core::AppContext::Instance().dataFolder;
    std::printf("status %d\n", static_cast<int>(package.Installing([](int) {})));
    return 0;
}

int Open(const std::vector<std::string>& arguments) {
    Platform::WebBrowser browser;
    const bool bound = browser.Init(Core::WebBrowser::Type::None);
    if (bound) browser.Version();
    std::printf("opened %d\n", bound && browser.Open(arguments[0]) ? 1 : 0);
    return 0;
}

int Run(const std::vector<std::string>& arguments) {
    const std::string command = arguments.empty() ? "" : arguments[0];
    const std::vector<std::string> rest(arguments.begin() + (arguments.empty() ? 0 : 1),
                                        arguments.end());
    if (command == "detect" && rest.size() == 4) return Detect(rest);
    if (command == "install" && rest.size() == 8) return Install(rest);
    if (command == "open" && rest.size() == 1) return Open(rest);
    std::fputs(
        "usage: demo_probe detect TAG NAME MINIMUM CHECKPATH | install TAG NAME VERSION "
        "INSTALLER FLAGS URL MINIMUM CHECKPATH | open URL\n",
        stderr);
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Platform::InstallFactories();
    TestSupport::OpenTestLog();
    const TestSupport::LogCapture capture;
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(Platform::WideToUtf8(argv[i]));
    const int code = Run(arguments);
    for (const std::string& line : capture.Lines()) std::printf("%s\n", line.c_str());
    return code;
}
