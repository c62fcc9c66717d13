#include "core/core_status.h"

namespace Varnex::Core {

const char* ErrorCodeText(ErrorCode code) {
    switch (code) {
        case ErrorCode::Success:
            return "success";
        case ErrorCode::UnknownError:
            return "unknown error";
        case ErrorCode::SystemError:
            return "system error";
        case ErrorCode::NoRealization:
            return "no realization";
        case ErrorCode::NoSmartCards:
            return "no smart cards";
        case ErrorCode::UnknownStoreType:
            return "unknown store type";
        case ErrorCode::NoCryptoProvider:
            return "no crypto provider";
        case ErrorCode::DownloadError:
            return "download error";
    }
    return "unknown error";
}

std::string PackageStatusWords(CoreStatus status, int percent) {
    switch (status) {
        case CoreStatus::Ok:
            return "готово";
        case CoreStatus::DownloadFailed:
            return "ошибка загрузки";
        case CoreStatus::InstallFailed:
            return "ошибка установки";
        case CoreStatus::ConfigureFailed:
            return "ошибка настройки";
        case CoreStatus::InProgress:
            // The installer runs once the whole file is there.
            return percent >= 100 ? "установка…" : "загрузка " + std::to_string(percent) + " %";
        case CoreStatus::NotInstalled:
            return "не установлено";
        case CoreStatus::AlreadyInstalled:
            return "уже установлено";
    }
    return {};
}

}  // namespace Varnex::Core
