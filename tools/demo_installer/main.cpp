// The demo bank's installer: one program for every executable package, what it installs
// being the manifest appended to its own file (manifest.h). It ignores its command line,
// the configuration's silent flags. Exit codes: 0 installed; 1 a step failed (the steps
// before it stay done); 2 no manifest, or one that does not read, and nothing done.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "tools/demo_installer/appended_text.h"
#include "tools/demo_installer/manifest.h"
#include "tools/demo_installer/steps.h"

namespace {

using namespace Varnex::DemoInstaller;

std::wstring OwnPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A cut path fills the whole buffer (with a terminator or, as Wine does, without).
        if (length + 1 < path.size()) return path.substr(0, length);
        path.resize(path.size() * 2);
    }
}

std::optional<std::string> FileBytes(const std::wstring& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> bytes;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) && size.QuadPart < 0x40000000) {
        std::string content(static_cast<std::size_t>(size.QuadPart), '\0');
        DWORD read = 0;
        if (ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr) &&
            read == content.size()) {
            bytes = std::move(content);
        }
    }
    CloseHandle(file);
    return bytes;
}

int Install() {
    const std::optional<std::string> self = FileBytes(OwnPath());
    if (!self) {
        std::fprintf(stderr, "demo installer: cannot read its own file (error %lu)\n",
                     static_cast<unsigned long>(GetLastError()));
        return 2;
    }
    const std::string_view appended = AppendedText(*self);
    if (appended.empty()) {
        std::fputs("demo installer: no manifest is appended to this file\n", stderr);
        return 2;
    }
    const Manifest manifest = ReadManifest(appended);
    if (!manifest.error.empty()) {
        std::fprintf(stderr, "demo installer: %s\n", manifest.error.c_str());
        return 2;
    }
    for (const Step& step : manifest.steps) {
        std::string error;
        if (!Carry(step, error)) {
            std::fprintf(stderr, "demo installer: %s: %s\n", step.line.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main() { return Install(); }
