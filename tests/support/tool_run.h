// Runs one of the project's command-line tools as a shell runs it, and keeps what it wrote
// (native only).
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Varnex::TestSupport {

struct ToolRun {
    int exitCode;  // -1 when the tool did not end by itself
    std::string out;
    std::string err;
};

inline std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string FileContents(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Runs `tool` with `arguments` and no input; its two output streams pass through files
// in `folder`, so that every byte of them is kept.
inline ToolRun RunTool(const std::string& tool, const std::vector<std::string>& arguments,
                       const std::filesystem::path& folder) {
    const std::filesystem::path out = folder / "tool.out";
    const std::filesystem::path err = folder / "tool.err";
    std::string command = ShellQuoted(tool);
    for (const std::string& argument : arguments) command += ' ' + ShellQuoted(argument);
    command += " </dev/null >" + ShellQuoted(out) + " 2>" + ShellQuoted(err);
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, FileContents(out), FileContents(err)};
}

}  // namespace Varnex::TestSupport
