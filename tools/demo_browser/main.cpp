// The web browser of the demo machines and of the tests: it appends each argument it is
// started with, one a line in UTF-8, to opened.txt in its own folder, and ends with 0 (1
// when the record cannot be written). Installed as a browser's open command, it shows
// which addresses the wizard had opened. On Windows it takes its arguments as wide text.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text_conversion.h"
#include "winapi/windows_api.h"

namespace {

using Varnex::Platform::WideToUtf8;

std::wstring OwnFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    const std::wstring self(path, length);
    return self.substr(0, self.find_last_of(L"\\/") + 1);
}

int Record(const std::vector<std::string>& addresses) {
    const std::wstring record = OwnFolder() + L"opened.txt";
#ifdef _WIN32
    std::FILE* file = _wfopen(record.c_str(), L"ab");
#else
    std::FILE* file = std::fopen(WideToUtf8(record).c_str(), "ab");
#endif
    if (!file) return 1;
    for (const std::string& address : addresses) std::fprintf(file, "%s\n", address.c_str());
    return std::fclose(file) == 0 ? 0 : 1;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> addresses;
    for (int i = 1; i < argc; ++i) addresses.push_back(WideToUtf8(argv[i]));
    return Record(addresses);
}
#else
int main(int argc, char** argv) { return Record(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
