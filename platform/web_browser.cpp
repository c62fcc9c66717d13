#include "platform/web_browser.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "core/log.h"
#include "core/text.h"
#include "platform/command_line.h"
#include "platform/registry_key.h"
#include "platform/text_conversion.h"

namespace Varnex::Platform {
namespace {

using Core::Log::LogLevel;
using Core::Log::Stage;
using Type = Core::WebBrowser::Type;

constexpr const char* UserClients = "Software\\Clients\\StartMenuInternet";
constexpr const char* MachineClients = "SOFTWARE\\WOW6432Node\\Clients\\StartMenuInternet";
constexpr const char* UserChoice =
    "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\https\\UserChoice";

// The texts that identify each kind in registry names, rows tried in this order.
const struct {
    Type kind;
    std::vector<std::string_view> tests;
} RegistryNames[] = {
    {Type::Yandex, {"Yandex"}},
    {Type::GoogleChrome, {"Google Chrome", "ChromeHTML"}},
    {Type::MozillaFirefox, {"Firefox"}},
    {Type::Opera, {"Opera"}},
    {Type::MicrosoftEdge, {"Microsoft Edge", "MSEdgeHTM"}},
    {Type::Atom, {"Atom"}},
};

const std::string& NameOf(Type kind) { return Core::WebBrowser::Names().at(kind); }

// Only addresses on the web go to a browser's command line, never a switch or a file.
bool IsWebAddress(std::string_view url) {
    const auto startsWith = [url](std::string_view scheme) {
        return url.size() >= scheme.size() &&
               std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
                   return a == std::tolower(static_cast<unsigned char>(b));
               });
    };
    return startsWith("http://") || startsWith("https://");
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, C2 80 to C2 9F in UTF-8).
bool HasControlCharacter(std::string_view url) {
    for (std::size_t i = 0; i < url.size(); ++i) {
        const auto byte = static_cast<unsigned char>(url[i]);
        const auto next = i + 1 < url.size() ? static_cast<unsigned char>(url[i + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) {
            return true;
        }
    }
    return false;
}

// Every byte outside printable ASCII as %XX, as browsers write international addresses,
// so that no code-page conversion can turn a character into a quote or a separator.
std::string PercentEncoded(std::string_view url) {
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(url.size());
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 15];
        }
    }
    return encoded;
}

}  // namespace

Type WebBrowser::KindFromRegistryName(std::string_view text) {
    for (const auto& row : RegistryNames) {
        for (const std::string_view test : row.tests) {
            if (text.find(test) != std::string_view::npos) return row.kind;
        }
    }
    return Type::None;
}

std::vector<Type> WebBrowser::Installed() {
    std::vector<std::string> names = EnumSubKeys(HKEY_CURRENT_USER, UserClients);
    const std::vector<std::string> machine = EnumSubKeys(HKEY_LOCAL_MACHINE, MachineClients);
    names.insert(names.end(), machine.begin(), machine.end());

    std::set<Type> kinds;
    std::string found;
    for (const std::string& name : names) {
        const Type kind = KindFromRegistryName(name);
        if (kind == Type::None || !kinds.insert(kind).second) continue;
        found += (found.empty() ? "" : ", ") + Core::Quoted(NameOf(kind));
    }
    Core::Log::Write("Varnex::Platform::WebBrowser::Installed: " + (found.empty() ? "none" : found),
                     LogLevel::Trace);
    return {kinds.begin(), kinds.end()};
}

Type WebBrowser::Default() {
    const std::string text = "Varnex::Platform::WebBrowser::Default: ";
    const std::string keyText = "\"HKEY_CURRENT_USER\\" + std::string(UserChoice);
    RegistryKey choice;
    if (const std::error_code error = choice.Open(HKEY_CURRENT_USER, UserChoice, KEY_READ)) {
        Core::Log::Write(text + keyText + "\": Open: " + Core::Log::ErrorText(error),
                         LogLevel::Error);
        return Type::None;
    }
    std::string progId;
    if (const std::error_code error = choice.GetString("ProgId", progId)) {
        Core::Log::Write(
            text + keyText + "\\ProgId\": GetStringValue: " + Core::Log::ErrorText(error),
            LogLevel::Error);
        return Type::None;
    }

    const std::vector<Type> installed = Installed();
    const auto isInstalled = [&installed](Type kind) {
        return std::find(installed.begin(), installed.end(), kind) != installed.end();
    };
    // Yandex Browser is the bank's first choice whenever it is there.
    Type kind = KindFromRegistryName(progId);
    if (isInstalled(Type::Yandex)) {
        kind = Type::Yandex;
    } else if (!isInstalled(kind)) {
        kind = installed.empty() ? Type::None : installed.front();
    }
    if (kind == Type::None) {
        Core::Log::Write(
            text + "unknown reg value " + Core::Quoted(Core::LogSafe(AnsiToUtf8(progId))),
            LogLevel::Warn);
        return Type::None;
    }
    Core::Log::Write(text + NameOf(kind), LogLevel::Trace);
    return kind;
}

bool WebBrowser::InitByName(const std::string& name) {
    const Type kind = KindFromName(name);
    return kind != Type::None && Init(kind);
}

bool WebBrowser::Init(Type kind) {
    std::string text = "Varnex::Platform::WebBrowser::Init: ";
    if (kind == Type::None) {
        text += "by default";
        Core::Log::WriteStage(text, Stage::Start);
        kind = Default();
        if (kind == Type::None) {
            Core::Log::WriteStage(text, Stage::Failed);
            return false;
        }
    } else {
        if (Names().count(kind) == 0) return false;
        text += "by " + Core::Quoted(NameOf(kind));
        Core::Log::WriteStage(text, Stage::Start);
    }
    std::wstring command = FindBin(kind);
    if (command.empty()) {
        Core::Log::WriteStage(text, Stage::Unsuccessful);
        return false;
    }
    type_ = kind;
    name_ = NameOf(kind);
    command_ = std::move(command);
    Core::Log::WriteStage(text, Stage::Successful);
    return true;
}

Core::VersionNumbers WebBrowser::Version() {
    const std::string version = UninstallDisplayVersion(name_);
    if (version.empty()) return {};
    Core::Log::Write("Varnex::Platform::WebBrowser::Version: found " +
                         Core::Quoted(name_ + " " + Core::LogSafe(AnsiToUtf8(version))),
                     LogLevel::Trace);
    return Core::ToNumbers(version, '.');
}

bool WebBrowser::Open(const std::string& url) {
    const std::string text =
        "Varnex::Platform::WebBrowser::Open: " + Core::Quoted(Core::LogSafe(url)) + ": by " +
        Core::Quoted(name_);
    Core::Log::WriteStage(text, Stage::Start);
    const char* refusal = !IsWebAddress(url)         ? "not an http or https address"
                          : HasControlCharacter(url) ? "a control character in the address"
                                                     : nullptr;
    if (refusal) {
        Core::Log::Write(text + ": " + refusal, LogLevel::Error);
        Core::Log::WriteStage(text, Stage::Failed);
        return false;
    }
    // The address is one argument, whatever it holds; in ASCII it passes the ANSI code
    // page unchanged.
    const std::string parameters =
        WideToUtf8(QuotedArgument(Utf8ToWide(PercentEncoded(url)), true));
    const std::string file = Utf8ToAnsi(WideToUtf8(command_));
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, nullptr, file.c_str(), parameters.c_str(), nullptr, SW_SHOW));
    if (result > 32) {
        Core::Log::WriteStage(text, Stage::Successful);
        return true;
    }
    Core::Log::Write(
        text + ": " + Core::Log::ErrorText(WinApi::SystemError(static_cast<long>(result))),
        LogLevel::Error);
    Core::Log::WriteStage(text, Stage::Failed);
    return false;
}

std::wstring FindBin(Type kind) {
    for (const auto& [hive, clients] : {std::pair{HKEY_CURRENT_USER, UserClients},
                                        std::pair{HKEY_LOCAL_MACHINE, MachineClients}}) {
        const std::vector<std::string> names = EnumSubKeys(hive, clients);
        const auto match =
            std::find_if(names.begin(), names.end(), [kind](const std::string& name) {
                return WebBrowser::KindFromRegistryName(name) == kind;
            });
        if (match == names.end()) continue;

        const std::string commandKey =
            std::string(clients) + "\\" + *match + "\\shell\\open\\command";
        std::string text = "Varnex::Platform::FindBin: " +
                           Core::Quoted(Core::LogSafe(HiveName(hive) + "\\" + commandKey));
        RegistryKey key;
        if (const std::error_code error = key.Open(hive, commandKey, KEY_READ)) {
            Core::Log::Write(text + ": Open: " + Core::Log::ErrorText(error), LogLevel::Error);
            return {};
        }
        text += ": GetStringValue: ";
        std::string command;
        if (const std::error_code error = key.GetString("", command)) {
            Core::Log::Write(text + Core::Log::ErrorText(error), LogLevel::Error);
            return {};
        }
        Core::Log::Write(text + Core::LogSafe(AnsiToUtf8(command)), LogLevel::Trace);
        return Utf8ToWide(AnsiToUtf8(command));
    }
    return {};
}

}  // namespace Varnex::Platform
