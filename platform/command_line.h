// Command lines built by Windows' rules, the inverse of how the C runtime and
// CommandLineToArgvW split them.
#pragma once

#include <string>
#include <string_view>

namespace Varnex::Platform {

// One argument written so that it is read back unchanged: in quotes when it is empty or
// holds white space or a quote (always, when `quoted`), with a quote and the backslashes
// before a quote escaped.
std::wstring QuotedArgument(std::wstring_view argument, bool quoted = false);

class CommandLine {
public:
    // The program's name or path comes first, in double quotes: a program name has no
    // escapes, and a path cannot hold a quote.
    explicit CommandLine(std::wstring_view program);

    // One argument, after one space, as QuotedArgument writes it.
    CommandLine& Add(std::wstring_view argument, bool quoted = false);

    // Arguments the caller has formed itself (switches from the configuration, a query),
    // after one space, as they are.
    CommandLine& AddFormed(std::wstring_view arguments);

    const std::wstring& Text() const { return text_; }

private:
    std::wstring text_;
};

}  // namespace Varnex::Platform
