#include "winapi/src/process/process_table.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>

namespace fs = std::filesystem;

namespace Varnex::WinApi::ProcessTable {
namespace {

std::optional<DWORD> Number(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
}

// The kernel keeps only the first 15 bytes of a program's name; the executable's own
// name is the whole one when it begins with them. A script's executable is its
// interpreter, so there the kernel's name is the script's.
std::string ProgramName(const std::string& kernelName, const std::string& executable) {
    const std::string fileName = fs::path(executable).filename().string();
    return fileName.rfind(kernelName, 0) == 0 ? fileName : kernelName;
}

// One process's entry from the text of its /proc/<pid>/stat and the target of its
// /proc/<pid>/exe link (empty when it cannot be read); false when `stat` is malformed.
bool ParseEntry(const std::string& stat, const std::string& executable, Entry& entry) {
    // "pid (name) state ppid ... num_threads ...": the name may hold blanks and
    // parentheses, so it ends at the last ')'.
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    const auto id = Number(stat.substr(0, open > 0 ? open - 1 : 0));
    std::istringstream fields(stat.substr(close + 1));
    std::vector<std::string> after;  // from the state (field 3) on
    for (std::string field; fields >> field && after.size() < 18;) after.push_back(field);
    if (!id || after.size() < 18) return false;
    const auto parentId = Number(after[1]);
    const auto group = Number(after[2]);
    const auto threads = Number(after[17]);
    if (!parentId || !group || !threads) return false;
    entry.ended = after[0] == "Z" || after[0] == "X";
    entry.id = *id;
    entry.parentId = *parentId;
    entry.group = *group;
    entry.threads = *threads;
    entry.programName = ProgramName(stat.substr(open + 1, close - open - 1), executable);
    return true;
}

std::optional<Entry> ReadEntry(const fs::path& folder) {
    std::ifstream file(folder / "stat");
    std::stringstream stat;
    if (!(stat << file.rdbuf())) return std::nullopt;
    std::error_code ignored;
    const std::string executable = fs::read_symlink(folder / "exe", ignored).string();
    Entry entry;
    if (!ParseEntry(stat.str(), executable, entry)) return std::nullopt;
    return entry;
}

}  // namespace

std::vector<Entry> Read() {
    std::vector<Entry> entries;
    std::error_code error;
    for (fs::directory_iterator item("/proc", error), end; !error && item != end;
         item.increment(error)) {
        if (!Number(item->path().filename().string())) continue;
        auto entry = ReadEntry(item->path());
        if (entry && !entry->ended) entries.push_back(std::move(*entry));
    }
    // The creator of a process whose parent lies outside its group is the group's leader.
    std::unordered_map<DWORD, DWORD> groups;
    for (const Entry& entry : entries) groups.emplace(entry.id, entry.group);
    for (Entry& entry : entries) {
        const auto parent = groups.find(entry.parentId);
        const bool parentInGroup = parent != groups.end() && parent->second == entry.group;
        if (entry.group != entry.id && !parentInGroup) entry.parentId = entry.group;
    }
    return entries;
}

}  // namespace Varnex::WinApi::ProcessTable
