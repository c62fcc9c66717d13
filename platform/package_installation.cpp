// Installing a package: the download, the signature check, then the executable watched
// until it and its children have gone, or Windows Installer without its user interface.
#include <filesystem>

#include "core/log.h"
#include "core/text.h"
#include "platform/held_downloads.h"
#include "platform/installer_wait.h"
#include "platform/package.h"
#include "platform/process_launcher.h"
#include "platform/scoped_handle.h"
#include "platform/text_conversion.h"

namespace Varnex::Platform {
namespace {

using Core::CoreStatus;
using Core::Log::LogLevel;
using Core::Log::Stage;

constexpr DWORD PollMilliseconds = 3000;

bool IsExecutableName(const std::string& name) {
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".exe") == 0;
}

}  // namespace

CoreStatus Package::Installing(const Core::Progress& progress) {
    const std::string stage = "Installing: " + Core::Quoted(Core::LogSafe(FullName()));
    Core::Log::WriteStage(stage, Stage::Start);
    HeldDownloads downloads;
    std::filesystem::path file;
    if (Download(progress, &file) != 0) {
        Core::Log::WriteStage(stage, Stage::Unsuccessful);
        return CoreStatus::DownloadFailed;
    }

    // Installers come over the network and run with administrator rights: the file that
    // is checked stays held, unchanged, until its installation is over.
    const std::wstring path = WideFromPath(file);
    const HeldFile installer = downloads.Take(path);
    if (!installer.IsHeld()) {
        Core::Log::Write(stage + ": the downloaded file is not held against changes",
                         LogLevel::Error);
        Core::Log::WriteStage(stage, Stage::Unsuccessful);
        return CoreStatus::InstallFailed;
    }
    if (const std::error_code error = installer.SignatureError()) {
        Core::Log::WriteErrorCode(
            "Installing: WinVerifyTrust " + Core::Quoted(Core::LogSafe(Core::PathText(file))),
            error);
        Core::Log::WriteStage(stage, Stage::Unsuccessful);
        return CoreStatus::InstallFailed;
    }
    return IsExecutableName(InstallerName()) ? InstallExecutable(stage, path)
                                             : InstallWithWindowsInstaller(stage, path);
}

CoreStatus Package::InstallExecutable(const std::string& stage, const std::wstring& path) {
    std::string processText = "Installing: " + Core::LogSafe(FullName()) + ": Install exe";
    CommandLine commandLine(path);
    commandLine.AddFormed(Utf8ToWide(InstallerFlags()));
    if (RunInstallerExe(processText, path, commandLine) != CoreStatus::Ok) {
        Core::Log::WriteStage(processText, Stage::Failed);
        Core::Log::WriteStage(stage, Stage::Unsuccessful);
        return CoreStatus::InstallFailed;
    }
    // An installer that ran may still have failed: only detection can tell.
    if (Detection() != CoreStatus::Ok) {
        Core::Log::Write(stage + ": not present after its installer ended", LogLevel::Error);
        Core::Log::WriteStage(stage, Stage::Unsuccessful);
        return CoreStatus::InstallFailed;
    }
    Core::Log::WriteStage(stage, Stage::Successful);
    return CoreStatus::Ok;
}

CoreStatus Package::InstallWithWindowsInstaller(const std::string& stage,
                                                const std::wstring& path) {
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    const UINT result = MsiInstallProductW(path.c_str(), Utf8ToWide(InstallerFlags()).c_str());
    MsiSetInternalUI(INSTALLUILEVEL_DEFAULT, nullptr);
    if (result == ERROR_SUCCESS || result == ERROR_SUCCESS_REBOOT_REQUIRED) {
        Core::Log::WriteStage(stage, Stage::Successful);
        return CoreStatus::Ok;
    }
    Core::Log::WriteErrorCode("Installing: MsiInstallProductW", WinApi::SystemError(result));
    Core::Log::WriteStage(stage, Stage::Unsuccessful);
    return result == ERROR_PRODUCT_VERSION ? CoreStatus::AlreadyInstalled
                                           : CoreStatus::InstallFailed;
}

CoreStatus Package::RunInstallerExe(std::string& logText, const std::wstring& program,
                                    const CommandLine& commandLine) {
    StartedProcess started;
    if (const std::error_code error = Launch({program, commandLine, nullptr, false}, started)) {
        logText += ": Could not create process, error code: " + std::to_string(error.value());
        Core::Log::Write(logText, LogLevel::Trace);
        return CoreStatus::InstallFailed;
    }
    const WatchedInstaller installer = Watch(started);
    do {
        Sleep(PollMilliseconds);
    } while (StillAtWork(installer));
    started.process.Close();
    logText += ": Create process successfull";  // spelled as log readers expect it
    Core::Log::Write(logText, LogLevel::Trace);
    return CoreStatus::Ok;
}

}  // namespace Varnex::Platform
