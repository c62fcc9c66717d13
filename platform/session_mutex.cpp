#include "platform/session_mutex.h"

#include "platform/scoped_handle.h"
#include "platform/text_conversion.h"

namespace Varnex::Platform {

SessionMutex::SessionMutex(const std::string& name) : mutex_(std::make_unique<KernelHandle>()) {
    const std::wstring sessionName = L"Local\\" + Utf8ToWide(name);
    mutex_->Set(CreateMutexW(nullptr, FALSE, sessionName.c_str()));
    // Nothing between the creation and this may change the last error.
    alreadyExisted_ = mutex_->IsValid() && GetLastError() == ERROR_ALREADY_EXISTS;
}

SessionMutex::~SessionMutex() = default;

bool ShowWindowInFront(const std::string& title) {
    const HWND window = FindWindowW(nullptr, Utf8ToWide(title).c_str());
    if (!window) return false;
    ShowWindow(window, SW_RESTORE);
    return SetForegroundWindow(window) != FALSE;
}

}  // namespace Varnex::Platform
