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

std::optional<std::uint64_t> Number(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::strtoull(text.c_str(), nullptr, 10);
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
    // "pid (name) state ppid pgrp ... utime stime ... num_threads itrealvalue starttime
    // ...": the name may hold blanks and parentheses, so it ends at the last ')'.
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    const auto id = Number(stat.substr(0, open > 0 ? open - 1 : 0));
    std::istringstream fields(stat.substr(close + 1));
    std::vector<std::string> after;  // from the state (field 3) on: field n is after[n - 3]
    for (std::string field; fields >> field && after.size() < 20;) after.push_back(field);
    if (!id || after.size() < 20) return false;
    const auto parentId = Number(after[1]);
    const auto group = Number(after[2]);
    const auto userTicks = Number(after[11]);
    const auto kernelTicks = Number(after[12]);
    const auto threads = Number(after[17]);
    const auto startTicks = Number(after[19]);
    if (!parentId || !group || !userTicks || !kernelTicks || !threads || !startTicks) {
        return false;
    }
    entry.ended = after[0] == "Z" || after[0] == "X";
    entry.id = static_cast<DWORD>(*id);
    entry.parentId = static_cast<DWORD>(*parentId);
    entry.group = static_cast<DWORD>(*group);
    entry.threads = static_cast<DWORD>(*threads);
    entry.startTicks = *startTicks;
    entry.userTicks = *userTicks;
    entry.kernelTicks = *kernelTicks;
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

// The host answers for a thread's id in /proc too, though it names no process there.
bool IsProcess(const fs::path& folder, DWORD id) {
    std::ifstream status(folder / "status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Tgid:", 0) != 0) continue;
        std::istringstream value(line.substr(5));
        std::string number;
        value >> number;
        return Number(number) == id;
    }
    return false;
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

std::optional<Entry> Find(DWORD id) {
    const fs::path folder = fs::path("/proc") / std::to_string(id);
    if (!IsProcess(folder, id)) return std::nullopt;
    return ReadEntry(folder);
}

}  // namespace Varnex::WinApi::ProcessTable
