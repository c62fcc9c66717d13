#include "winapi/src/machine/windows_path.h"

#include <algorithm>

namespace Varnex::WinApi::WindowsPath {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool StartsWithDriveC(std::string_view path) {
    return path.size() >= 2 && (path[0] == 'C' || path[0] == 'c') && path[1] == ':';
}

bool StartsWithOtherDrive(std::string_view path) {
    const char letter = path.size() >= 2 ? path[0] : '\0';
    const bool isLetter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
    return isLetter && path[1] == ':';
}

Start StartOf(std::string_view path) {
    if (path.empty()) return Start::Elsewhere;
    if (StartsWithDriveC(path)) return Start::DriveC;
    if (StartsWithOtherDrive(path)) return Start::Elsewhere;
    if (IsSeparator(path[0])) {
        // "\\server\share" and "\\?\..." name no place of the simulated machine.
        return path.size() >= 2 && IsSeparator(path[1]) ? Start::Elsewhere : Start::HostRoot;
    }
    return Start::Current;
}

// Control characters and <>:"|?* cannot be part of a Windows file name.
bool IsValidName(const std::string& name) {
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) return false;
        if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return false;
    }
    return name != "." && name != "..";
}

std::string WithoutTrailing(std::string name, std::string_view characters) {
    while (!name.empty() && characters.find(name.back()) != std::string_view::npos) {
        name.pop_back();
    }
    return name;
}

}  // namespace

Split SplitPath(std::string_view path) {
    Split split{StartOf(path), {}};
    if (split.start == Start::DriveC) path.remove_prefix(2);
    std::string name;
    for (const char c : path) {
        if (!IsSeparator(c)) {
            name += c;
        } else if (!name.empty()) {
            split.names.push_back(std::move(name));
            name.clear();
        }
    }
    if (!name.empty()) split.names.push_back(std::move(name));
    return split;
}

std::optional<std::vector<std::string>> Resolve(std::vector<std::string> base,
                                                const std::vector<std::string>& names,
                                                DWORD& error) {
    std::size_t keptBase = base.size();
    std::vector<std::string>& result = base;
    for (const std::string& name : names) {
        if (name == ".") continue;
        if (name == "..") {
            if (result.empty()) continue;
            result.pop_back();
            keptBase = std::min(keptBase, result.size());
            continue;
        }
        result.push_back(name);
    }
    std::vector<std::string> trimmed(result.begin(), result.begin() + keptBase);
    for (std::size_t i = keptBase; i < result.size(); ++i) {
        const bool last = i + 1 == result.size();
        std::string name = last ? WithoutTrailing(result[i], ". ")
                                : result[i].substr(0, result[i].size() - (result[i].back() == '.'));
        if (name.empty()) continue;
        if (!IsValidName(name)) {
            error = ERROR_INVALID_NAME;
            return std::nullopt;
        }
        trimmed.push_back(std::move(name));
    }
    return trimmed;
}

bool IsPlainName(std::string_view name) {
    const Split split = SplitPath(name);
    if (split.start != Start::Current || split.names.size() != 1) return false;
    DWORD error = ERROR_SUCCESS;
    const auto resolved = Resolve({}, split.names, error);
    return resolved && resolved->size() == 1 && resolved->front() == name;
}

}  // namespace Varnex::WinApi::WindowsPath
