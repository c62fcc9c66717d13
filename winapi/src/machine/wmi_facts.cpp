#include "winapi/src/machine/wmi_facts.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

#include "winapi/src/machine/machine.h"
#include "winapi/src/text/case_folding.h"

namespace fs = std::filesystem;

namespace Varnex::WinApi::Machine {
namespace {

constexpr const char* FactsFile = "wmi.txt";

// The first of the files that holds something, without its blanks and line ends.
std::optional<std::string> FirstFilled(std::initializer_list<fs::path> files) {
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        text.erase(
            std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }),
            text.end());
        if (!text.empty()) return text;
    }
    return std::nullopt;
}

std::string UpperHex(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The firmware's UUID, else the machine id written as a UUID.
std::optional<std::string> ProductUuid() {
    if (const auto id = FirstFilled({"/sys/class/dmi/id/product_uuid"})) return UpperHex(*id);
    auto id = FirstFilled({"/etc/machine-id", "/var/lib/dbus/machine-id"});
    if (!id) return std::nullopt;
    std::string text = UpperHex(*id);
    if (text.size() < 32) return text;
    return text.substr(0, 8) + "-" + text.substr(8, 4) + "-" + text.substr(12, 4) + "-" +
           text.substr(16, 4) + "-" + text.substr(20, 12);
}

// The first "name: value" line of /proc/cpuinfo whose name starts with `prefix`.
std::optional<int> CpuInfoNumber(const std::string& prefix) {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        const std::size_t colon = line.find(": ");
        if (colon == std::string::npos) return std::nullopt;
        try {
            return std::stoi(line.substr(colon + 2));
        } catch (const std::logic_error&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// CPUID leaf 1 as Windows reports it: the feature flags, then the signature built from
// family, model and stepping.
std::optional<std::string> ProcessorId() {
    const auto family = CpuInfoNumber("cpu family");
    const auto model = CpuInfoNumber("model\t");
    const auto stepping = CpuInfoNumber("stepping");
    if (!family || !model || !stepping) return std::nullopt;
    const unsigned baseFamily = *family >= 15 ? 15 : *family;
    const unsigned extendedFamily = *family >= 15 ? *family - 15 : 0;
    const unsigned signature = (extendedFamily << 20) | ((*model >> 4) << 16) | (baseFamily << 8) |
                               ((*model & 15) << 4) | *stepping;
    char text[20];
    std::snprintf(text, sizeof text, "BFEBFBFF%08X", signature);
    return std::string(text);
}

std::vector<std::string> DiskSerials() {
    std::vector<fs::path> disks;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/sys/block", error)) {
        const std::string name = entry.path().filename().string();
        static const char* const skipped[] = {"loop", "ram", "zram", "dm-", "sr"};
        if (std::none_of(std::begin(skipped), std::end(skipped),
                         [&](const char* prefix) { return name.rfind(prefix, 0) == 0; })) {
            disks.push_back(entry.path());
        }
    }
    std::sort(disks.begin(), disks.end());
    std::vector<std::string> serials;
    for (const fs::path& disk : disks) {
        if (auto serial = FirstFilled({disk / "device" / "serial", disk / "serial"})) {
            serials.push_back(*serial);
        }
    }
    return serials;
}

bool SameName(std::string_view left, std::string_view right) {
    return Text::CompareIgnoringCase(left, right) == 0;
}

}  // namespace

void WriteWmiFacts(const fs::path& root) {
    std::ostringstream facts;
    facts << "# WMI instances, one a line: Class.Property=value, or Class.Property for NULL\n";
    // Every Windows has one product, processor and BIOS, with or without the value.
    const auto line = [&](const char* name, const std::optional<std::string>& value) {
        facts << name;
        if (value) facts << '=' << *value;
        facts << '\n';
    };
    line("Win32_ComputerSystemProduct.UUID", ProductUuid());
    line("Win32_Processor.ProcessorId", ProcessorId());
    line("Win32_BIOS.SerialNumber",
         FirstFilled({"/sys/class/dmi/id/product_serial", "/sys/class/dmi/id/board_serial"}));
    for (const std::string& serial : DiskSerials()) line("Win32_DiskDrive.SerialNumber", serial);

    // Written aside and renamed, so that a reader sees the whole file or none.
    const fs::path target = root / FactsFile;
    const fs::path aside = root / (std::string(FactsFile) + "." + std::to_string(::getpid()));
    std::ofstream(aside, std::ios::binary | std::ios::trunc) << facts.str();
    fs::rename(aside, target);
}

std::vector<std::optional<std::string>> WmiPropertyValues(std::string_view className,
                                                          std::string_view property) {
    const fs::path root = Root();
    if (!fs::exists(root / FactsFile)) WriteWmiFacts(root);
    std::ifstream in(root / FactsFile, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + (root / FactsFile).string());
    std::vector<std::optional<std::string>> values;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') continue;
        const std::size_t equals = line.find('=');
        const std::string_view name = std::string_view(line).substr(0, equals);
        const std::size_t dot = name.find('.');
        if (dot == std::string_view::npos || !SameName(name.substr(0, dot), className) ||
            !SameName(name.substr(dot + 1), property)) {
            continue;
        }
        if (equals == std::string::npos) {
            values.emplace_back();
        } else {
            values.emplace_back(line.substr(equals + 1));
        }
    }
    return values;
}

}  // namespace Varnex::WinApi::Machine
