#include "winapi/src/process/command_line.h"

namespace Varnex::WinApi {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The program name, by the C runtime's rule for argv[0]: up to the first blank outside
// quotes. Quotes may stand anywhere and are left out; a backslash is a plain character.
std::wstring ProgramName(std::wstring_view line, std::size_t& i) {
    std::wstring name;
    bool quoted = false;
    for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
        if (line[i] == L'"') {
            quoted = !quoted;
        } else {
            name += line[i];
        }
    }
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
