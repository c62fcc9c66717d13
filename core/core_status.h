// The result codes that cross the layers: a package's status and the result of the
// crypto-provider and certificate-store operations.
#pragma once

#include <cstdint>
#include <string>

namespace Varnex::Core {

enum class CoreStatus : std::int32_t {
    Ok = 0,
    DownloadFailed = 1,
    InstallFailed = 2,
    ConfigureFailed = 3,
    InProgress = 4,
    NotInstalled = 5,
    AlreadyInstalled = 6,
};

enum class ErrorCode : std::int32_t {
    Success = 0,
    UnknownError = 1,
    SystemError = 2,
    NoRealization = 3,
    NoSmartCards = 4,
    UnknownStoreType = 5,
    NoCryptoProvider = 6,
    DownloadError = 7,
};

// "unknown error" for a value outside the table.
const char* ErrorCodeText(ErrorCode code);

// A package's status as the user reads it (UTF-8): "загрузка 45 %" while its installer
// arrives, "установка…" once all of it has, then the outcome ("готово", "уже установлено",
// "ошибка загрузки", ...). `percent` counts for InProgress only.
std::string PackageStatusWords(CoreStatus status, int percent);

}  // namespace Varnex::Core
