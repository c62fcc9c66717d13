#include "winapi/src/process/launch_plan.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "winapi/src/base/errno_mapping.h"

namespace fs = std::filesystem;

namespace Varnex::WinApi {
namespace {

constexpr std::size_t HeadSize = 256;  // what the kernel reads of a "#!" line

class File {
public:
    explicit File(const fs::path& path) : descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~File() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return descriptor_ >= 0; }

    // Exactly `size` bytes at `offset`, or false.
    bool ReadAt(void* buffer, std::size_t size, off_t offset) const {
        return ::pread(descriptor_, buffer, size, offset) == static_cast<ssize_t>(size);
    }

    std::string Head() const {
        std::string head(HeadSize, '\0');
        const ssize_t count = ::pread(descriptor_, head.data(), head.size(), 0);
        head.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
        return head;
    }

private:
    int descriptor_;
};

// The PT_INTERP path of a 64-bit little-endian ELF file, or empty.
std::string ElfLoader(const File& file) {
    Elf64_Ehdr header;
    if (!file.ReadAt(&header, sizeof header, 0) || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_phentsize != sizeof(Elf64_Phdr)) {
        return {};
    }
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr entry;
        if (!file.ReadAt(&entry, sizeof entry,
                         static_cast<off_t>(header.e_phoff + i * sizeof entry))) {
            return {};
        }
        if (entry.p_type != PT_INTERP || entry.p_filesz == 0 || entry.p_filesz > PATH_MAX) continue;
        std::string loader(entry.p_filesz, '\0');
        if (!file.ReadAt(loader.data(), loader.size(), static_cast<off_t>(entry.p_offset))) {
            return {};
        }
        return loader.substr(0, loader.find('\0'));
    }
    return {};
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// "#!interpreter [argument]": the argument is the rest of the line, as one.
std::optional<LaunchPlan> ScriptPlan(const std::string& head, const fs::path& program,
                                     const std::vector<std::string>& arguments) {
    const std::string line = head.substr(2, head.find('\n') - 2);
    std::size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) ++start;
    std::size_t end = start;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (end == start) return std::nullopt;
    LaunchPlan plan{line.substr(start, end - start), {line.substr(start, end - start)}};
    std::size_t last = line.size();
    while (last > end && IsBlank(line[last - 1])) --last;
    while (end < last && IsBlank(line[end])) ++end;
    if (end < last) plan.arguments.push_back(line.substr(end, last - end));
    plan.arguments.push_back(program.string());
    plan.arguments.insert(plan.arguments.end(), arguments.begin() + 1, arguments.end());
    return plan;
}

std::optional<LaunchPlan> ElfPlan(const File& file, const fs::path& program,
                                  const std::vector<std::string>& arguments, DWORD& error) {
    if (::access(program.c_str(), X_OK) == 0) return LaunchPlan{program.string(), arguments};
    const std::string loader = ElfLoader(file);
    if (loader.empty()) {
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    LaunchPlan plan{loader, {loader, "--argv0", arguments.front(), program.string()}};
    plan.arguments.insert(plan.arguments.end(), arguments.begin() + 1, arguments.end());
    return plan;
}

}  // namespace

std::optional<LaunchPlan> PlanLaunch(const fs::path& program,
                                     const std::vector<std::string>& arguments, DWORD& error) {
    std::error_code status;
    if (fs::is_directory(program, status)) {
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    const File file(program);
    if (!file.IsOpen()) {
        error = ErrorForPath(errno, program);
        return std::nullopt;
    }
    const std::string head = file.Head();
    std::optional<LaunchPlan> plan;
    if (head.rfind("#!", 0) == 0) {
        plan = ScriptPlan(head, program, arguments);
    } else if (head.rfind("\x7f"
                          "ELF",
                          0) == 0) {
        return ElfPlan(file, program, arguments, error);
    }
    if (!plan) error = ERROR_BAD_EXE_FORMAT;
    return plan;
}

}  // namespace Varnex::WinApi
