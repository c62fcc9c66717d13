#include "winapi/src/process/pipe_end.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "winapi/src/base/errno_mapping.h"

namespace Varnex::WinApi {
namespace {

// Bytes the pipe holds now, or -1.
int Available(int descriptor) {
    int count = 0;
    return ::ioctl(descriptor, FIONREAD, &count) == 0 ? count : -1;
}

// True when no writer is left: poll reports a hang-up.
bool WritersGone(int descriptor) {
    pollfd watch{descriptor, POLLIN, 0};
    return ::poll(&watch, 1, 0) == 1 && (watch.revents & POLLHUP) != 0;
}

}  // namespace

DWORD PipeEnd::Read(void* buffer, DWORD size, DWORD& read) {
    read = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!pending_.empty()) {
            read = static_cast<DWORD>(std::min<std::size_t>(size, pending_.size()));
            std::memcpy(buffer, pending_.data(), read);
            pending_.erase(0, read);
            return ERROR_SUCCESS;
        }
    }
    if (size == 0) return ERROR_SUCCESS;
    ssize_t count;
    do {
        count = ::read(descriptor_.Get(), buffer, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0) return ErrorFromErrno(errno);
    if (count == 0) return ERROR_BROKEN_PIPE;
    read = static_cast<DWORD>(count);
    return ERROR_SUCCESS;
}

DWORD PipeEnd::Write(const void* data, DWORD size, DWORD& written) {
    // A pipe without a reader answers with SIGPIPE, which would end the process: held
    // back for this thread, and taken away again when it came, so that EPIPE remains.
    sigset_t pipeSignal;
    sigset_t before;
    ::sigemptyset(&pipeSignal);
    ::sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    const DWORD error = WriteAll(descriptor_.Get(), data, size, written);
    if (error == ERROR_BROKEN_PIPE) {
        const timespec now{};
        while (::sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // Windows' word for writing to a pipe nobody reads any more.
    return error == ERROR_BROKEN_PIPE ? ERROR_NO_DATA : error;
}

DWORD PipeEnd::Peek(void* buffer, DWORD size, DWORD& copied, DWORD& available) {
    copied = 0;
    available = 0;
    std::lock_guard<std::mutex> guard(lock_);
    const int waiting = Available(descriptor_.Get());
    if (waiting < 0) return ErrorFromErrno(errno);
    if (pending_.empty() && waiting == 0) {
        return WritersGone(descriptor_.Get()) ? ERROR_BROKEN_PIPE : ERROR_SUCCESS;
    }
    if (buffer && size > pending_.size()) {
        if (const DWORD error = FillPending(std::min<std::size_t>(size - pending_.size(), waiting));
            error != ERROR_SUCCESS) {
            return error;
        }
    }
    const int rest = std::max(Available(descriptor_.Get()), 0);
    available = static_cast<DWORD>(pending_.size() + static_cast<std::size_t>(rest));
    if (buffer) {
        copied = static_cast<DWORD>(std::min<std::size_t>(size, pending_.size()));
        std::memcpy(buffer, pending_.data(), copied);
    }
    return ERROR_SUCCESS;
}

DWORD PipeEnd::FillPending(std::size_t wanted) {
    std::string chunk(wanted, '\0');
    ssize_t count;
    do {
        count = ::read(descriptor_.Get(), chunk.data(), wanted);
    } while (count < 0 && errno == EINTR);
    if (count < 0) return ErrorFromErrno(errno);
    pending_.append(chunk.data(), static_cast<std::size_t>(count));
    return ERROR_SUCCESS;
}

}  // namespace Varnex::WinApi
