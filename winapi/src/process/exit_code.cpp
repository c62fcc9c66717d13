#include "winapi/src/process/exit_code.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "winapi/src/base/errno_mapping.h"

namespace Varnex::WinApi::ExitCode {
namespace {

constexpr const char* DescriptorVariable = "VARNEX_EXIT_CODE_FD";
constexpr const char* ParentVariable = "VARNEX_EXIT_CODE_PARENT";
constexpr std::size_t Longest = 1 << 16;  // what a pipe holds; more is not an exit code

constexpr DWORD AccessViolation = 0xC0000005;
constexpr DWORD IllegalInstruction = 0xC000001D;
constexpr DWORD IntegerDivideByZero = 0xC0000094;
constexpr DWORD AbortExitCode = 3;
constexpr DWORD TerminatedExitCode = 1;

bool Names(const std::string& entry, const char* variable) {
    const std::string_view name(variable);
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
}

// A decimal number of at most 32 bits, blanks around it allowed.
std::optional<DWORD> Number(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (text.empty() || text.size() > 10) return std::nullopt;
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<DWORD>(value);
}

std::optional<long> NumberIn(const char* variable) {
    const char* text = std::getenv(variable);
    if (!text || !*text) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || value < 0) return std::nullopt;
    return value;
}

DWORD FromSignal(int signal) {
    switch (signal) {
        case SIGSEGV:
        case SIGBUS:
            return AccessViolation;
        case SIGILL:
            return IllegalInstruction;
        case SIGFPE:
            return IntegerDivideByZero;
        case SIGABRT:
            return AbortExitCode;
        default:
            return TerminatedExitCode;
    }
}

}  // namespace

std::optional<Channel> Channel::Open(DWORD& error) {
    // Neither end blocks: a child that writes more than the pipe holds gets an error,
    // not a hang, and reading never waits for a grandchild that keeps the write end.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = ErrorFromErrno(errno);
        return std::nullopt;
    }
    return Channel(Descriptor(ends[0]), Descriptor(ends[1]));
}

std::vector<std::string> Channel::Environment(std::vector<std::string> environment) const {
    environment.erase(std::remove_if(environment.begin(), environment.end(),
                                     [](const std::string& entry) {
                                         return Names(entry, DescriptorVariable) ||
                                                Names(entry, ParentVariable);
                                     }),
                      environment.end());
    environment.push_back(std::string(DescriptorVariable) + "=" + std::to_string(WriteEnd()));
    environment.push_back(std::string(ParentVariable) + "=" + std::to_string(::getpid()));
    return environment;
}

std::optional<DWORD> Channel::Read() const {
    std::string written;
    char buffer[4096];
    while (written.size() < Longest) {
        const ssize_t count = ::read(readEnd_.Get(), buffer, sizeof buffer);
        if (count > 0) {
            written.append(buffer, static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    while (!written.empty() && written.back() == '\n') written.pop_back();
    const std::size_t lineStart = written.rfind('\n');
    return Number(
        std::string_view(written).substr(lineStart == std::string::npos ? 0 : lineStart + 1));
}

DWORD FromWaitStatus(int status, std::optional<DWORD> written) {
    if (WIFSIGNALED(status)) return FromSignal(WTERMSIG(status));
    if (WIFEXITED(status)) return written.value_or(static_cast<DWORD>(WEXITSTATUS(status)));
    return 0xFFFFFFFF;
}

void Report(DWORD code) noexcept {
    const auto descriptor = NumberIn(DescriptorVariable);
    const auto parent = NumberIn(ParentVariable);
    if (!descriptor || !parent || *parent != ::getppid()) return;
    char line[16];
    const int length = std::snprintf(line, sizeof line, "%u\n", static_cast<unsigned>(code));
    [[maybe_unused]] const ssize_t ignored =
        ::write(static_cast<int>(*descriptor), line, static_cast<std::size_t>(length));
}

}  // namespace Varnex::WinApi::ExitCode
