#include "platform/process_launcher.h"

#include <memory>
#include <vector>

namespace Varnex::Platform {
namespace {

// The attribute that limits what a child inherits to the handles listed.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    ~InheritedHandles() {
        if (ready_) DeleteProcThreadAttributeList(List());
    }

    // False, with the last error set, when the list cannot be made.
    bool Prepare() {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        if (size == 0) return false;
        storage_.resize(size);
        if (!InitializeProcThreadAttributeList(List(), 1, 0, &size)) return false;
        ready_ = true;
        return UpdateProcThreadAttribute(List(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                         handles_.data(), handles_.size() * sizeof(HANDLE), nullptr,
                                         nullptr) != FALSE;
    }

    LPPROC_THREAD_ATTRIBUTE_LIST List() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    }

private:
    std::vector<HANDLE> handles_;  // must live as long as the list
    std::vector<unsigned char> storage_;
    bool ready_ = false;
};

}  // namespace

std::error_code Launch(const LaunchRequest& request, StartedProcess& started) {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = static_cast<WORD>(request.hidden ? SW_HIDE : SW_SHOW);

    std::unique_ptr<InheritedHandles> inherited;
    if (request.output) {
        startup.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdOutput = request.output;
        startup.StartupInfo.hStdError = request.output;
        inherited = std::make_unique<InheritedHandles>(std::vector<HANDLE>{request.output});
        if (!inherited->Prepare()) return WinApi::LastSystemError();
        startup.lpAttributeList = inherited->List();
    }

    std::wstring commandLine = request.commandLine.Text();
    PROCESS_INFORMATION information{};
    if (!CreateProcessW(request.program.c_str(), commandLine.data(), nullptr, nullptr,
                        inherited ? TRUE : FALSE, EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                        &startup.StartupInfo, &information)) {
        return WinApi::LastSystemError();
    }
    const KernelHandle thread(information.hThread);
    started.process.Set(information.hProcess);
    started.id = information.dwProcessId;
    return {};
}

}  // namespace Varnex::Platform
