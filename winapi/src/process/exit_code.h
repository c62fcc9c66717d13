// Exit codes of 32 bits, which a host exit status (8 bits) cannot carry. Every child the
// stand-in starts inherits the write end of a pipe, its exit-code channel, named by the
// variable VARNEX_EXIT_CODE_FD; before it ends, a program writes its code there in
// decimal (`echo 3010 >&"$VARNEX_EXIT_CODE_FD"; exit 0`), and ExitProcess does so for
// programs built on the stand-in. Once the child has ended, the last line written counts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "winapi/src/base/descriptor.h"
#include "winapi/standin/base.h"

namespace Varnex::WinApi::ExitCode {

// The parent's side of one child's channel.
class Channel {
public:
    // Nothing, with a Windows error number, when no pipe can be made.
    static std::optional<Channel> Open(DWORD& error);

    // Kept open across exec in the child.
    int WriteEnd() const { return writeEnd_.Get(); }

    // The child's environment: `environment` with this channel named in place of any
    // channel it already named. VARNEX_EXIT_CODE_PARENT holds this process's id, so that
    // a program can tell its own channel from one its parent's parent gave.
    std::vector<std::string> Environment(std::vector<std::string> environment) const;

    // Once the child has its copy.
    void CloseWriteEnd() { writeEnd_ = Descriptor(); }

    // After the child has ended: the last line written, when it is a decimal number of
    // at most 32 bits. Nothing when none was written, or anything else (the host's exit
    // status counts then). Never waits: a grandchild may still hold the write end.
    std::optional<DWORD> Read() const;

private:
    Channel(Descriptor&& readEnd, Descriptor&& writeEnd)
        : readEnd_(std::move(readEnd)), writeEnd_(std::move(writeEnd)) {}

    Descriptor readEnd_;
    Descriptor writeEnd_;
};

// What Windows reports for a child that ended with this host wait status and wrote
// `written` (if anything) to its channel. A signal gives the code of the matching
// Windows failure: an access violation for SIGSEGV and SIGBUS, an illegal instruction
// for SIGILL, a division by zero for SIGFPE, 3 for SIGABRT (what abort gives), and 1 for
// any other signal (as a process ended by TerminateProcess).
DWORD FromWaitStatus(int status, std::optional<DWORD> written);

// For ExitProcess: writes `code` to the channel this process was started with, when its
// parent is the process that named it.
void Report(DWORD code) noexcept;

}  // namespace Varnex::WinApi::ExitCode
