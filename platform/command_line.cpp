#include "platform/command_line.h"

namespace Varnex::Platform {

std::wstring QuotedArgument(std::wstring_view argument, bool quoted) {
    if (!quoted && !argument.empty() &&
        argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
        return std::wstring(argument);
    }
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count double only before a quote: the argument's own, or the closing one.
        text.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        text += c;
        backslashes = 0;
    }
    text.append(2 * backslashes, L'\\');
    text += L'"';
    return text;
}

CommandLine::CommandLine(std::wstring_view program) {
    text_ += L'"';
    text_ += program;
    text_ += L'"';
}

CommandLine& CommandLine::Add(std::wstring_view argument, bool quoted) {
    text_ += L' ';
    text_ += QuotedArgument(argument, quoted);
    return *this;
}

CommandLine& CommandLine::AddFormed(std::wstring_view arguments) {
    text_ += L' ';
    text_ += arguments;
    return *this;
}

}  // namespace Varnex::Platform
