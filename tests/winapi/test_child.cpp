// The program the process tests start. The first argument picks what it does:
//   args A B ...  prints each further argument as [A][B]... in UTF-8
//   name          prints its own program name (argv[0]) as [name]
//   flood N       writes N bytes to standard output
//   greet         writes "out" to standard output, then "err" to standard error
//   drain N       reads standard input to its end
//   exit N        nothing more (N has up to 32 bits, decimal or 0x hexadecimal)
//   crash         writes to an address no system maps
//   hang          writes "[hanging]", then sleeps until it is ended
//   mutex NAME    creates the named mutex (an ASCII name) and writes "[created]",
//                 "[exists]" or "[error N]"; holds it until standard input ends
//   user          prints what GetUserNameW and SHGetFolderPathW answer
//   tamper PATH   tries to open PATH for writing, to delete it and to replace it with
//                 another file; prints [write E][delete E][replace E], E the error or 0
// and then ends with ExitProcess(N), or 0. On Windows it takes its arguments as wide
// text (wmain), so that both builds print the same bytes.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "winapi/windows_api.h"

namespace {

[[noreturn]] void Crash() {
#ifdef _WIN32
    // No debugger and no error report: the process ends with the exception's code.
    SetUnhandledExceptionFilter(
        [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_EXECUTE_HANDLER; });
#else
    // A sanitizer's handler would turn the crash into exit code 1.
    std::signal(SIGSEGV, SIG_DFL);
#endif
    // Not null, which the undefined-behaviour sanitizer would stop first: the first page,
    // which no system maps.
    volatile int* volatile nowhere = reinterpret_cast<volatile int*>(std::uintptr_t{16});
    *nowhere = 1;
    std::abort();
}

void PrintUser() {
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (GetUserNameW(name, &size)) {
        std::printf("[user]");
    } else {
        std::printf("[user error %lu]", static_cast<unsigned long>(GetLastError()));
    }
    wchar_t path[MAX_PATH];
    const HRESULT found =
        SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path);
    std::printf("[appdata 0x%08lX]", static_cast<unsigned long>(static_cast<DWORD>(found)));
}

std::wstring Wide(const std::string& utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), size);
    wide.resize(wide.size() - 1);
    return wide;
}

DWORD ErrorUnless(BOOL done) { return done ? 0 : GetLastError(); }

// What another program of the user may try on a file that is being checked.
void Tamper(const std::wstring& path) {
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD write = ErrorUnless(writer != INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    const DWORD erase = ErrorUnless(DeleteFileW(path.c_str()));
    const std::wstring other = path + L".other";
    HANDLE created = CreateFileW(other.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created != INVALID_HANDLE_VALUE) CloseHandle(created);
    const DWORD replace =
        ErrorUnless(MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    DeleteFileW(other.c_str());
    std::printf("[write %lu][delete %lu][replace %lu]", static_cast<unsigned long>(write),
                static_cast<unsigned long>(erase), static_cast<unsigned long>(replace));
}

#ifdef _WIN32
std::string Utf8(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(std::strlen(utf8.c_str()));
    return utf8;
}
#endif

UINT Run(const std::vector<std::string>& argv) {
    const std::string mode = argv.size() > 1 ? argv[1] : "";
    const UINT code =
        argv.size() > 2 ? static_cast<UINT>(std::strtoul(argv[2].c_str(), nullptr, 0)) : 0;
    if (mode == "args") {
        for (std::size_t i = 2; i < argv.size(); ++i) std::printf("[%s]", argv[i].c_str());
        return 0;
    }
    if (mode == "name") {
        std::printf("[%s]", argv[0].c_str());
        return 0;
    }
    if (mode == "flood") {
        for (UINT i = 0; i < code; ++i) std::putchar('x');
        return 0;
    }
    if (mode == "greet") {
        std::fputs("out", stdout);
        std::fflush(stdout);
        std::fputs("err", stderr);
        return 0;
    }
    if (mode == "drain") {
        while (std::getchar() != EOF) {
        }
        return code;
    }
    if (mode == "crash") Crash();
    if (mode == "mutex") {
        const std::string name = argv.size() > 2 ? argv[2] : "";
        const HANDLE mutex =
            CreateMutexW(nullptr, FALSE, std::wstring(name.begin(), name.end()).c_str());
        const DWORD error = GetLastError();
        if (!mutex) {
            std::printf("[error %lu]", static_cast<unsigned long>(error));
        } else {
            std::printf(error == ERROR_ALREADY_EXISTS ? "[exists]" : "[created]");
        }
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    if (mode == "hang") {
        std::printf("[hanging]");
        std::fflush(stdout);
        Sleep(INFINITE);
    }
    if (mode == "user") {
        PrintUser();
        return 0;
    }
    if (mode == "tamper" && argv.size() > 2) {
        Tamper(Wide(argv[2]));
        return 0;
    }
    if (mode == "exit") return code;
    return 100;
}

[[noreturn]] void End(UINT code) {
    std::fflush(stdout);
    ExitProcess(code);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(Utf8(argv[i]));
    End(Run(arguments));
}
#else
int main(int argc, char** argv) { End(Run(std::vector<std::string>(argv, argv + argc))); }
#endif
