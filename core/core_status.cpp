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

}  // namespace Varnex::Core
