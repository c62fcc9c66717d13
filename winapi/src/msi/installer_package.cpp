#include "winapi/src/msi/installer_package.h"

#include <cstdlib>
#include <sstream>

#include "winapi/standin/msi.h"

namespace Varnex::WinApi {
namespace {

constexpr char Header[] = "VARNEX-MSI 1";
constexpr char Separator[] = " | ";

std::string Trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "a | b | c" as its trimmed parts.
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(Separator, start)) != std::string::npos;
         start = end + sizeof Separator - 1) {
        fields.push_back(Trimmed(text.substr(start, end - start)));
    }
    fields.push_back(Trimmed(text.substr(start)));
    return fields;
}

std::optional<DWORD> Number(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.size() > 10) {
        return std::nullopt;
    }
    const unsigned long long number = std::strtoull(text.c_str(), nullptr, 10);
    if (number > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<DWORD>(number);
}

std::optional<InstallerPackage::UninstallEntry> UninstallEntry(const std::string& text) {
    const std::vector<std::string> fields = Fields(text);
    InstallerPackage::UninstallEntry entry{fields.front(), {}};
    if (entry.keyName.empty() || entry.keyName.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::size_t equals = fields[i].find('=');
        if (equals == std::string::npos || equals == 0) return std::nullopt;
        entry.values.emplace_back(Trimmed(fields[i].substr(0, equals)),
                                  Trimmed(fields[i].substr(equals + 1)));
    }
    return entry;
}

std::optional<InstallerPackage::Provider> Provider(const std::string& text) {
    const std::vector<std::string> fields = Fields(text);
    if (fields.size() != 2 || fields[0].empty() || fields[0].find('\\') != std::string::npos) {
        return std::nullopt;
    }
    const auto type = Number(fields[1]);
    if (!type) return std::nullopt;
    return InstallerPackage::Provider{fields[0], *type};
}

// Adds one declaration line ("<kind> <rest>") to `package`; false when it is none.
bool AddLine(const std::string& line, InstallerPackage& package) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) return false;
    const std::string kind = line.substr(0, blank);
    const std::string rest = Trimmed(line.substr(blank + 1));
    if (kind == "uninstall") {
        auto entry = UninstallEntry(rest);
        if (entry) package.uninstallEntries.push_back(std::move(*entry));
        return entry.has_value();
    }
    if (kind == "file") {
        if (!rest.empty()) package.files.push_back(rest);
        return !rest.empty();
    }
    if (kind == "provider") {
        auto provider = Provider(rest);
        if (provider) package.providers.push_back(std::move(*provider));
        return provider.has_value();
    }
    if (kind == "result") {
        const auto result = Number(rest);
        if (result) package.result = *result;
        return result.has_value();
    }
    return false;
}

}  // namespace

std::optional<InstallerPackage> InstallerPackage::Parse(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || Trimmed(line) != Header) return std::nullopt;
    InstallerPackage package;
    while (std::getline(lines, line)) {
        line = Trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        if (!AddLine(line, package)) return std::nullopt;
    }
    return package;
}

bool InstallerPackage::Installs() const {
    return result == ERROR_SUCCESS || result == ERROR_SUCCESS_REBOOT_REQUIRED;
}

}  // namespace Varnex::WinApi
