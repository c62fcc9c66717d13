#include "platform/free_name_file.h"

#include "core/text.h"
#include "platform/held_file.h"
#include "platform/text_conversion.h"
#include "winapi/windows_api.h"

namespace Varnex::Platform {
namespace {

constexpr int MostNames = 100;

bool Taken(const std::error_code& failure) {
    return failure == WinApi::SystemError(ERROR_FILE_EXISTS) ||
           failure == WinApi::SystemError(ERROR_ALREADY_EXISTS);
}

}  // namespace

WrittenFile WriteUnderFreeName(const std::filesystem::path& folder,
                               const std::function<std::string(int number)>& name,
                               std::string_view bytes) {
    for (int number = 1; number <= MostNames; ++number) {
        const std::filesystem::path path = folder / Core::Utf8Path(name(number));
        const std::wstring wide = WideFromPath(path);
        std::error_code failure;
        bool created = false;
        {
            NewFile file(wide, NewFile::Creation::OnlyNew);
            created = file.IsOpen();
            if (created && file.Write(bytes)) return {path, {}, {}};
            failure = file.Failure();
        }
        if (!created && Taken(failure)) continue;
        // Only a file begun here is removed, once it is closed.
        if (created) DeleteFileW(wide.c_str());
        return {{}, failure, path};
    }
    return {{}, WinApi::SystemError(ERROR_FILE_EXISTS), folder / Core::Utf8Path(name(MostNames))};
}

}  // namespace Varnex::Platform
