#include "winapi/src/process/command_line.h"

namespace Varnex::WinApi {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The program name: up to the closing quote when it starts with one (no escapes),
// else up to the first blank.
std::wstring ProgramName(std::wstring_view line, std::size_t& i) {
    std::wstring name;
    if (i < line.size() && line[i] == L'"') {
        const std::size_t close = line.find(L'"', i + 1);
        const std::size_t end = close == std::wstring_view::npos ? line.size() : close;
        name.assign(line.substr(i + 1, end - i - 1));
        i = close == std::wstring_view::npos ? end : close + 1;
    }
    while (i < line.size() && !IsBlank(line[i])) name += line[i++];
    return name;
}

// One argument. Backslashes are literal unless a quote follows them: then each pair
// gives one backslash and an odd one escapes the quote. Inside quotes, "" is a quote.
std::wstring Argument(std::wstring_view line, std::size_t& i) {
    std::wstring argument;
    bool quoted = false;
    while (i < line.size()) {
        std::size_t backslashes = 0;
        while (i < line.size() && line[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i < line.size() && line[i] == L'"') {
            argument.append(backslashes / 2, L'\\');
            if (backslashes % 2 == 1) {
                argument += L'"';
                ++i;
            } else if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
                argument += L'"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
            continue;
        }
        argument.append(backslashes, L'\\');
        if (i >= line.size() || (!quoted && IsBlank(line[i]))) break;
        argument += line[i++];
    }
    return argument;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view line) {
    std::vector<std::wstring> arguments;
    std::size_t i = 0;
    arguments.push_back(ProgramName(line, i));
    while (true) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        if (i >= line.size()) break;
        arguments.push_back(Argument(line, i));
    }
    return arguments;
}

}  // namespace Varnex::WinApi
