#include "platform/package.h"

#include "core/factory.h"
#include "core/log.h"
#include "core/text.h"
#include "core/version.h"
#include "crypto/system_manager.h"
#include "platform/registry_key.h"
#include "platform/scoped_handle.h"
#include "platform/system_manager.h"
#include "platform/text_conversion.h"
#include "platform/windows_path.h"

namespace Varnex::Platform {
namespace {

using Core::CoreStatus;
using Core::Log::LogLevel;

const wchar_t* const ProgramFilesFolders[] = {L"C:\\Program Files", L"C:\\Program Files (x86)"};

// "<where>: found <what>" or "<where>: did not found <what>" at TRACE; "did not found" is
// spelled as log readers expect it.
void LogSearch(const std::string& where, bool found, const std::string& what) {
    Core::Log::Write(where + (found ? ": found " : ": did not found ") + what, LogLevel::Trace);
}

// A path or a configured name as log lines show it.
std::string LogText(const std::wstring& path) {
    return Core::Quoted(Core::LogSafe(ForwardSlashes(WideToUtf8(path))));
}

// A folder that lists at least one entry besides "." and "..". Anything that cannot be
// read or listed counts as absent, as everywhere in detection.
bool IsFolderWithEntries(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }
    WIN32_FIND_DATAW entry{};
    const FindHandle listing(FindFirstFileW(AppendWindowsPath(path, L"*").c_str(), &entry));
    if (!listing.IsValid()) return false;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") return true;
    } while (FindNextFileW(listing.Get(), &entry));
    return false;
}

}  // namespace

CoreStatus Package::Detection() {
    std::string matched = DisplayName();
    std::string installed = UninstallDisplayVersion(DisplayName());
    if (installed.empty() && !DisplayNameEn().empty()) {
        matched = DisplayNameEn();
        installed = UninstallDisplayVersion(DisplayNameEn());
    }

    const std::string& required = MinimumRequiredVersion();
    const auto didNotFind = [&] {
        const std::string wanted = DisplayName() + (required.empty() ? "" : " " + required);
        LogSearch("Detection", false, Core::Quoted(Core::LogSafe(wanted)));
        return CoreStatus::NotInstalled;
    };

    if (!installed.empty()) {
        LogSearch("Detection", true, Core::Quoted(Core::LogSafe(matched + " " + installed)));
        if (required.empty()) return CoreStatus::Ok;
        const bool sufficient =
            Core::VersionAtLeast(Core::ToNumbers(installed, '.'), Core::ToNumbers(required, '.'));
        return sufficient ? CoreStatus::Ok : didNotFind();
    }
    if (!required.empty()) return didNotFind();
    if (Kind() == Core::PackageKind::CryptoProCSP) {
        return FindCryptoProsSysProvider() ? CoreStatus::Ok : didNotFind();
    }
    const std::wstring checkPath = WideFromPath(ExistingCheckPath());
    if (!checkPath.empty() && !FindSysPath(checkPath).empty()) return CoreStatus::Ok;
    return didNotFind();
}

std::wstring Package::FindSysPath(const std::wstring& relativePath) {
    // A path of its own would reach another folder, drive or server (with the user's
    // credentials), so only one inside the program-files folders is looked at.
    if (!StaysInsideFolder(relativePath)) {
        Core::Log::Write("FindSysPath: " + LogText(relativePath) +
                             ": refused, not a path inside the program-files folders",
                         LogLevel::Warn);
        return {};
    }
    for (const wchar_t* folder : ProgramFilesFolders) {
        const std::wstring candidate = AppendWindowsPath(folder, relativePath);
        if (IsFolderWithEntries(candidate)) {
            LogSearch("FindSysPath", true, LogText(candidate));
            return candidate;
        }
    }
    LogSearch("FindSysPath", false, LogText(relativePath));
    return {};
}

bool Package::FindCryptoProsSysProvider() {
    const std::string where = "FindCryptoProsSysProvider";
    const auto system = Core::Factory<Crypto::SystemManager>::Make();
    if (!system) {
        Core::Log::WriteStage(where, Core::Log::Stage::Failed);
        return false;
    }
    const bool found = system->EnumProviders().count(SystemManager::GostProviderName) > 0;
    LogSearch(where, found, Core::Quoted(SystemManager::GostProviderName));
    return found;
}

}  // namespace Varnex::Platform
