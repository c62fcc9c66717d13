#include "platform/held_file.h"

#include <algorithm>
#include <limits>

#include "platform/scoped_handle.h"

namespace Varnex::Platform {

struct HeldFile::Handle {
    KernelHandle file;
};

struct NewFile::Handle {
    KernelHandle file;
};

HeldFile::HeldFile() = default;
HeldFile::~HeldFile() = default;
HeldFile::HeldFile(HeldFile&&) noexcept = default;
HeldFile& HeldFile::operator=(HeldFile&&) noexcept = default;

HeldFile HeldFile::Open(std::wstring path) {
    HeldFile held;
    held.path_ = std::move(path);
    // Read access only, so that programs that run it or read it (sharing reading) still
    // can; no sharing of writing or deleting, so that nobody changes or replaces it.
    KernelHandle file(CreateFileW(held.path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) {
        held.failure_ = WinApi::LastSystemError();
        return held;
    }
    held.handle_ = std::make_unique<Handle>(Handle{std::move(file)});
    return held;
}

bool HeldFile::IsHeld() const { return handle_ && handle_->file.IsValid(); }

std::error_code HeldFile::SignatureError() const {
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = path_.c_str();
    file.hFile = IsHeld() ? handle_->file.Get() : nullptr;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG verdict = WinVerifyTrust(nullptr, &action, &data);
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(nullptr, &action, &data);
    return verdict == 0 ? std::error_code() : WinApi::SystemError(verdict);
}

NewFile::NewFile(std::wstring path, Creation creation) : path_(std::move(path)) {
    const DWORD disposition = creation == Creation::OnlyNew ? CREATE_NEW : CREATE_ALWAYS;
    KernelHandle file(CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) {
        failure_ = WinApi::LastSystemError();
        return;
    }
    writer_ = std::make_unique<Handle>(Handle{std::move(file)});
}

NewFile::~NewFile() = default;

bool NewFile::IsOpen() const { return writer_ && writer_->file.IsValid(); }

bool NewFile::Write(std::string_view bytes) {
    if (!IsOpen()) return false;
    while (!bytes.empty()) {
        const DWORD size = static_cast<DWORD>(
            std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (!WriteFile(writer_->file.Get(), bytes.data(), size, &written, nullptr)) {
            failure_ = WinApi::LastSystemError();
            return false;
        }
        if (written == 0) {
            failure_ = WinApi::SystemError(ERROR_DISK_FULL);  // nothing taken: no room
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

HeldFile NewFile::Hold() {
    writer_.reset();
    return HeldFile::Open(path_);
}

}  // namespace Varnex::Platform
