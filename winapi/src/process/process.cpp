// Processes, pipes and waiting, over host processes and pipes.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>

#include "winapi/src/base/descriptor.h"
#include "winapi/src/base/errno_mapping.h"
#include "winapi/src/base/fail.h"
#include "winapi/src/base/guarded.h"
#include "winapi/src/files/sharing.h"
#include "winapi/src/machine/machine.h"
#include "winapi/src/process/attribute_list.h"
#include "winapi/src/process/child_process.h"
#include "winapi/src/process/command_line.h"
#include "winapi/src/process/exit_code.h"
#include "winapi/src/process/pipe_end.h"
#include "winapi/src/text/text.h"
#include "winapi/windows_api.h"

// The host keeps its environment here as a null-terminated array of "NAME=value" strings;
// CallerEnvironment copies it for a child.
extern char** environ;

namespace fs = std::filesystem;
using namespace Varnex::WinApi;

namespace {

// The simulated machine may fail to come up (its folder cannot be written); that, like
// running out of memory, is a failure to start, not an exception for the caller.
constexpr DWORD MachineMissing = ERROR_PATH_NOT_FOUND;

// Handles for two objects, or none when the second cannot be made.
std::pair<HANDLE, HANDLE> AddBoth(std::shared_ptr<Handles::Object> first,
                                  std::shared_ptr<Handles::Object> second, bool inheritable) {
    // The first handle is in the table before the second is attempted. If the second Add throws,
    // the first has to be taken back, or the table would keep an entry whose handle the caller
    // never received.
    const HANDLE firstHandle = Handles::Add(std::move(first), inheritable);
    try {
        return {firstHandle, Handles::Add(std::move(second), inheritable)};
    } catch (...) {
        Handles::Remove(firstHandle);
        throw;
    }
}

// What CreateProcessA and CreateProcessW ask for, their text already converted to
// Unicode.
struct ProcessCall {
    // At least one of application and commandLine must be set, which Start checks. With both, the
    // application names the file to run and the command line only supplies the arguments.
    std::optional<std::string> application;  // UTF-8
    std::optional<std::wstring> commandLine;
    bool inheritHandles = false;
    // An empty vector differs from nothing: it asks for a child without variables.
    std::optional<std::vector<std::string>> environment;  // nothing: the caller's
    std::optional<std::string> directory;                 // UTF-8
    bool useStandardHandles = false;
    // Input, output and error, in the index order of SpawnRequest::standardStreams; read only when
    // useStandardHandles is set.
    HANDLE standardHandles[3] = {};
    std::optional<std::vector<HANDLE>> handleList;  // PROC_THREAD_ATTRIBUTE_HANDLE_LIST
};

// Windows adds ".exe" to a program name without an extension.
std::string WithExe(std::string name) {
    // Only the part after the last separator is searched for a dot, so a dotted folder does not
    // count as an extension: "C:\tools.v2\run" gains ".exe", while "run.cmd" stays as it is.
    const std::size_t folderEnd = name.find_last_of("\\/");
    const std::size_t nameStart = folderEnd == std::string::npos ? 0 : folderEnd + 1;
    if (name.find('.', nameStart) == std::string::npos) name += ".exe";
    return name;
}

// A program named without a folder is looked for where Windows looks: the caller's own
// folder, the current folder, the system folders.
std::optional<fs::path> ResolveProgram(const std::string& name, DWORD& error) {
    const std::string program = WithExe(name);
    // A separator or a colon marks a path, which skips the search below: "bin\tool" becomes
    // "bin\tool.exe" and is looked for nowhere else.
    if (name.find_first_of("\\/:") != std::string::npos) return Machine::HostPath(program, error);
    std::error_code ignored;
    const fs::path self = fs::read_symlink("/proc/self/exe", ignored);
    // The first candidate that is a regular file wins, so the order of this list is the search
    // order. Each candidate gets an error variable of its own, because one that cannot be mapped
    // merely gives way to the next.
    for (const std::string& candidate :
         {(self.parent_path() / fs::u8path(program)).u8string(), program,
          "C:\\Windows\\System32\\" + program, "C:\\Windows\\" + program}) {
        DWORD refused = ERROR_SUCCESS;
        const auto path = Machine::HostPath(candidate, refused);
        if (path && fs::is_regular_file(*path, ignored)) return path;
    }
    error = ERROR_FILE_NOT_FOUND;
    return std::nullopt;
}

std::vector<std::string> CallerEnvironment() {
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) environment.emplace_back(*entry);
    return environment;
}

template <class Char>
std::vector<std::basic_string<Char>> BlockEntries(const Char* block) {
    std::vector<std::basic_string<Char>> entries;
    // An empty string ends the block, and a null block has no entries. Each step passes the entry
    // and its zero: in "A=1\0B=2\0\0" the pointer moves by 4 twice and then stands on the final
    // zero.
    while (block && *block) {
        entries.emplace_back(block);
        block += entries.back().size() + 1;
    }
    return entries;
}

// An environment block: "NAME=value" strings, each ending in a zero, then one more zero.
std::optional<std::vector<std::string>> EnvironmentBlock(const void* block, DWORD flags) {
    if (!block) return std::nullopt;
    std::vector<std::string> environment;
    // The flag alone decides how the block is read, for CreateProcessA as well as CreateProcessW:
    // a Unicode block can come with ANSI names, and the other way round.
    if (flags & CREATE_UNICODE_ENVIRONMENT) {
        for (const auto& entry : BlockEntries(static_cast<const wchar_t*>(block))) {
            environment.push_back(Text::WideToUtf8(entry).value_or(std::string()));
        }
    } else {
        for (const auto& entry : BlockEntries(static_cast<const char*>(block))) {
            environment.push_back(Text::AnsiToUtf8(entry));
        }
    }
    return environment;
}

using Objects = std::vector<std::shared_ptr<Handles::Object>>;

// What the child inherits: nothing unless it inherits handles; then what every
// inheritable handle refers to, or with a handle list what the listed handles refer to.
// Nothing, for ERROR_INVALID_PARAMETER, when a list comes without inheritance or names a
// handle that is not inheritable.
std::optional<Objects> InheritedObjects(const ProcessCall& call) {
    if (!call.inheritHandles) return call.handleList ? std::nullopt : std::optional(Objects());
    Objects inheritable = Handles::InheritableObjects();
    if (!call.handleList) return inheritable;
    Objects listed;
    for (const HANDLE handle : *call.handleList) {
        auto object = Handles::Find(handle);
        // The match is made on the object behind the handle, not on the handle's number. A single
        // handle without a match rejects the whole list.
        if (!object ||
            std::find(inheritable.begin(), inheritable.end(), object) == inheritable.end()) {
            return std::nullopt;
        }
        listed.push_back(std::move(object));
    }
    return listed;
}

// Descriptors the child gets: those of the inherited pipe ends, and its standard streams
// (one that is not inherited reads and writes nothing).
class Inheritance {
public:
    // Fills request.inherited and, if asked for, request.standardStreams. The descriptor numbers
    // stored there are borrowed: this object keeps the pipe ends and the null device open, so it
    // must outlive the call to ChildProcess::Start.
    Inheritance(const ProcessCall& call, const Objects& inherited, SpawnRequest& request) {
        for (const auto& object : inherited) {
            // Objects of other kinds, such as a child process, have no descriptor to hand on and
            // are passed over.
            if (const auto pipe = std::dynamic_pointer_cast<PipeEnd>(object)) {
                request.inherited.push_back(pipe->HostDescriptor());
                kept_.push_back(pipe);
            }
        }
        if (!call.useStandardHandles) return;
        for (int i = 0; i < 3; ++i) {
            const auto object = Handles::Find(call.standardHandles[i]);
            const auto pipe = std::dynamic_pointer_cast<PipeEnd>(object);
            // The comparison is with the filtered set, so a pipe end that is inheritable but left
            // out of the handle list gets the null device too.
            const bool passed =
                pipe && std::find(inherited.begin(), inherited.end(), object) != inherited.end();
            request.standardStreams[i] = passed ? pipe->HostDescriptor() : NullDevice();
        }
    }

private:
    int NullDevice() {
        // Opened at first need and then shared by the streams that want it; O_RDWR lets one
        // descriptor serve for input as well as output.
        if (nullDevice_.Get() < 0) {
            nullDevice_ = Descriptor(::open("/dev/null", O_RDWR | O_CLOEXEC));
        }
        return nullDevice_.Get();
    }

    std::vector<std::shared_ptr<PipeEnd>> kept_;  // open until the child has its copies
    Descriptor nullDevice_;
};

BOOL Start(const ProcessCall& call, LPPROCESS_INFORMATION information) {
    const auto inherited = InheritedObjects(call);
    if (!information || (!call.application && !call.commandLine) || !inherited) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::vector<std::wstring> wideArguments;
    if (call.commandLine) {
        wideArguments = SplitCommandLine(*call.commandLine);
    } else {
        wideArguments.push_back(Text::Utf8ToWide(*call.application).value_or(std::wstring()));
    }
    std::vector<std::string> arguments;
    for (const std::wstring& argument : wideArguments) {
        const auto utf8 = Text::WideToUtf8(argument);
        if (!utf8) return Fail(ERROR_INVALID_PARAMETER);
        arguments.push_back(*utf8);
    }
    if (arguments.front().empty() && !call.application) return Fail(ERROR_FILE_NOT_FOUND);

    DWORD error = ERROR_SUCCESS;
    const auto program = call.application ? Machine::HostPath(*call.application, error)
                                          : ResolveProgram(arguments.front(), error);
    if (!program) return Fail(error);
    // Windows opens the program for reading and running, sharing reading and deleting.
    const DWORD refused = Sharing::Refusal(*program, Sharing::Read, Sharing::Read | Sharing::Delete,
                                           Sharing::MachineLock());
    if (refused != ERROR_SUCCESS) return Fail(refused);
    auto plan = PlanLaunch(*program, arguments, error);
    if (!plan) {
        // A program taken from the command line is not found, whichever part of its path
        // is missing.
        const bool fromCommandLine = !call.application;
        if (fromCommandLine && error == ERROR_PATH_NOT_FOUND) error = ERROR_FILE_NOT_FOUND;
        return Fail(error);
    }

    SpawnRequest request{
        std::move(*plan), call.environment.value_or(CallerEnvironment()), {}, {}, {}};
    if (call.directory) {
        request.directory = Machine::HostPath(*call.directory, error);
        if (!request.directory) return Fail(error);
        std::error_code ignored;
        if (!fs::is_directory(*request.directory, ignored)) return Fail(ERROR_DIRECTORY);
    }
    const Inheritance inheritance(call, *inherited, request);
    const auto child = ChildProcess::Start(request, error);
    if (!child) return Fail(error);
    // A process cannot be taken back once started: should its handles fail, it runs on
    // unobserved and its own thread reaps it.
    std::tie(information->hProcess, information->hThread) = AddBoth(child, child, false);
    information->dwProcessId = child->Id();
    information->dwThreadId = child->Id();
    return TRUE;
}

// One template serves STARTUPINFOA and STARTUPINFOW, whose handle fields have the same names.
// Without STARTF_USESTDHANDLES those fields carry no handles and are not read.
template <class StartupInfo>
void TakeStandardHandles(const StartupInfo* startup, ProcessCall& call) {
    if (!startup || !(startup->dwFlags & STARTF_USESTDHANDLES)) return;
    call.useStandardHandles = true;
    call.standardHandles[0] = startup->hStdInput;
    call.standardHandles[1] = startup->hStdOutput;
    call.standardHandles[2] = startup->hStdError;
}

}  // namespace

BOOL WINAPI CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES attributes,
                       DWORD) {
    return GuardedCall(FALSE, ERROR_NOT_ENOUGH_MEMORY, [&] {
        if (!hReadPipe || !hWritePipe) return Fail(ERROR_INVALID_PARAMETER);
        int ends[2];
        // O_CLOEXEC keeps both ends from leaking into children; the ones meant for a child are
        // named in its SpawnRequest. A stray copy of the write end would keep the reader from ever
        // seeing the end of the pipe.
        if (::pipe2(ends, O_CLOEXEC) != 0) return Fail(ErrorFromErrno(errno));
        // Both numbers get an owner before anything that can throw, so a failure in make_shared or
        // AddBoth closes them. The caller's variables are assigned only once both handles exist.
        Descriptor readEnd(ends[0]);
        Descriptor writeEnd(ends[1]);
        const bool inheritable = attributes && attributes->bInheritHandle;
        std::tie(*hReadPipe, *hWritePipe) =
            AddBoth(std::make_shared<PipeEnd>(std::move(readEnd)),
                    std::make_shared<PipeEnd>(std::move(writeEnd)), inheritable);
        return TRUE;
    });
}

BOOL WINAPI SetHandleInformation(HANDLE handle, DWORD dwMask, DWORD dwFlags) {
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        if (!Handles::Find(handle)) return Fail(ERROR_INVALID_HANDLE);
        // The mask picks the flags to change and dwFlags gives their new values: mask
        // HANDLE_FLAG_INHERIT with flags 0 turns inheritance off, while mask 0 changes nothing
        // whatever the flags say.
        if (dwMask & HANDLE_FLAG_INHERIT) {
            Handles::SetInheritable(handle, (dwFlags & HANDLE_FLAG_INHERIT) != 0);
        }
        return TRUE;
    });
}

BOOL WINAPI PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize,
                          LPDWORD lpBytesRead, LPDWORD lpTotalBytesAvail,
                          LPDWORD lpBytesLeftThisMessage) {
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        const auto pipe = Handles::FindAs<PipeEnd>(hNamedPipe);
        if (!pipe) return Fail(ERROR_INVALID_HANDLE);
        DWORD copied = 0;
        DWORD available = 0;
        if (const DWORD error = pipe->Peek(lpBuffer, nBufferSize, copied, available);
            error != ERROR_SUCCESS) {
            return Fail(error);
        }
        // Each output is optional, and none is written when Peek fails.
        if (lpBytesRead) *lpBytesRead = copied;
        if (lpTotalBytesAvail) *lpTotalBytesAvail = available;
        // A byte stream has no message boundaries, so no message can have a rest.
        if (lpBytesLeftThisMessage) *lpBytesLeftThisMessage = 0;
        return TRUE;
    });
}

BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                           LPSTARTUPINFOA lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
    return GuardedCall(FALSE, MachineMissing, [&] {
        ProcessCall call;
        if (lpApplicationName) call.application = Text::AnsiToUtf8(lpApplicationName);
        if (lpCommandLine) {
            // The text goes through UTF-8 to wide characters, the form that SplitCommandLine
            // takes.
            call.commandLine =
                Text::Utf8ToWide(Text::AnsiToUtf8(lpCommandLine)).value_or(std::wstring());
        }
        call.inheritHandles = bInheritHandles != FALSE;
        call.environment = EnvironmentBlock(lpEnvironment, dwCreationFlags);
        if (lpCurrentDirectory) call.directory = Text::AnsiToUtf8(lpCurrentDirectory);
        TakeStandardHandles(lpStartupInfo, call);
        return Start(call, lpProcessInformation);
    });
}

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL bInheritHandles, DWORD dwCreationFlags,
                           LPVOID lpEnvironment, LPCWSTR lpCurrentDirectory,
                           LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
    return GuardedCall(FALSE, MachineMissing, [&] {
        ProcessCall call;
        if (lpApplicationName) {
            call.application = Text::WideToUtf8(lpApplicationName);
            // Left as nothing, a failed conversion would look to Start like a missing application,
            // and it would run the program named in the command line instead.
            if (!call.application) return Fail(ERROR_INVALID_PARAMETER);
        }
        // A copy is split, so the caller's buffer stays as it was.
        if (lpCommandLine) call.commandLine = std::wstring(lpCommandLine);
        call.inheritHandles = bInheritHandles != FALSE;
        call.environment = EnvironmentBlock(lpEnvironment, dwCreationFlags);
        if (lpCurrentDirectory) {
            call.directory = Text::WideToUtf8(lpCurrentDirectory);
            // Passing nothing on would start the child as though no directory had been asked for.
            if (!call.directory) return Fail(ERROR_INVALID_PARAMETER);
        }
        TakeStandardHandles(lpStartupInfo, call);
        if (lpStartupInfo && (dwCreationFlags & EXTENDED_STARTUPINFO_PRESENT)) {
            // STARTUPINFOEXW begins with a STARTUPINFOW, and the flag is the caller's promise that
            // the longer structure is there. Without that promise the cast would read past the end
            // of what was passed.
            const auto* extended = reinterpret_cast<const STARTUPINFOEXW*>(lpStartupInfo);
            if (extended->lpAttributeList) {
                call.handleList = AttributeList::HandleList(*extended->lpAttributeList);
            }
        }
        return Start(call, lpProcessInformation);
    });
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    return GuardedCall(WAIT_FAILED, ERROR_INVALID_HANDLE, [&] {
        // Child processes are the only objects that can be waited for here; a pipe's handle gives
        // WAIT_FAILED.
        const auto process = Handles::FindAs<ChildProcess>(hHandle);
        if (!process) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        return process->Wait(dwMilliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    });
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        if (!lpExitCode) return Fail(ERROR_INVALID_PARAMETER);
        // Answered before the table is consulted: a process that can ask about itself is still
        // running.
        if (hProcess == GetCurrentProcess()) {
            *lpExitCode = STILL_ACTIVE;
            return TRUE;
        }
        // A child without an exit code yet reports STILL_ACTIVE, which is 259. One that really
        // ended with 259 looks the same, so waiting on the handle is the sure test.
        const auto process = Handles::FindAs<ChildProcess>(hProcess);
        if (!process) return Fail(ERROR_INVALID_HANDLE);
        *lpExitCode = process->ExitCode().value_or(STILL_ACTIVE);
        return TRUE;
    });
}

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    if (hProcess == GetCurrentProcess()) {
        ExitCode::Report(uExitCode);
        std::_Exit(uExitCode <= 255 ? static_cast<int>(uExitCode) : 255);
    }
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        const auto process = Handles::FindAs<ChildProcess>(hProcess);
        if (!process) return Fail(ERROR_INVALID_HANDLE);
        const DWORD error = process->Terminate(uExitCode);
        return error == ERROR_SUCCESS ? TRUE : Fail(error);
    });
}

// A pseudo-handle, as in Windows. It equals the value that failing calls such as
// CreateToolhelp32Snapshot return, but here it means the calling process.
HANDLE WINAPI GetCurrentProcess() { return INVALID_HANDLE_VALUE; }

DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

void WINAPI ExitProcess(UINT uExitCode) {
    // The full code is reported first, as std::exit does not return and the host's exit status
    // keeps only 8 bits. Larger codes become 255, since truncation would turn 256 into 0, which
    // means success.
    ExitCode::Report(uExitCode);
    std::exit(uExitCode <= 255 ? static_cast<int>(uExitCode) : 255);
}

BOOL WINAPI CloseHandle(HANDLE handle) {
    return GuardedCall(FALSE, ERROR_INVALID_HANDLE, [&] {
        // The pseudo-handle owns nothing, so closing it succeeds without touching the table.
        if (handle == GetCurrentProcess()) return TRUE;
        return Handles::Remove(handle) ? TRUE : Fail(ERROR_INVALID_HANDLE);
    });
}
