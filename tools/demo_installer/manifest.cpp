/*
 * Turns manifest text into a list of steps, working on views of the caller's text and copying only
 * what a step keeps. ReadManifest cuts the text into lines, checks the first and hands each
 * remaining line that is neither empty nor a comment to ReadStep, which cuts it at tabs and picks
 * the reader by kind and field count. The readers answer only true or false and may leave a step
 * half filled on false; ReadManifest then drops everything and reports the line.
 */
#include "tools/demo_installer/manifest.h"

#include <optional>

#include "platform/text_conversion.h"

namespace Varnex::DemoInstaller {
namespace {

constexpr std::string_view FirstLine = "VARNEX-DEMO-INSTALLER 1";

// Gives at least one piece, even for empty text, so callers may read element 0 without a size
// check; "a,,b" split at "," gives "a", "" and "b". The pieces point into `text`.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find(separator, at);
        pieces.push_back(text.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) return pieces;
        at = end + 1;
    }
}

// Text that is not UTF-8 is refused rather than written with replacement marks.
using Platform::StrictUtf8ToWide;

// "HKLM\PATH" or "HKCU\PATH" into the hive and the path below it.
bool ReadKey(std::string_view text, Step& step) {
    const std::size_t slash = text.find('\\');
    // A hive with nothing below it, as in "HKLM" or "HKLM\", is refused.
    if (slash == std::string_view::npos || slash + 1 == text.size()) return false;
    const std::string_view hive = text.substr(0, slash);
    if (hive == "HKLM") {
        step.hive = HKEY_LOCAL_MACHINE;
    } else if (hive == "HKCU") {
        step.hive = HKEY_CURRENT_USER;
    } else {
        return false;
    }
    const std::optional<std::wstring> path = StrictUtf8ToWide(text.substr(slash + 1));
    if (!path) return false;
    step.path = *path;
    return true;
}

bool ReadNumber(std::string_view text, DWORD& number) {
    // Ten digits hold the largest DWORD, 4294967295, and even 9999999999 fits `value` without
    // overflow; the range check after the loop then refuses 4294967296 and up.
    if (text.empty() || text.size() > 10) return false;
    unsigned long long value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') return false;
        value = value * 10 + static_cast<unsigned>(digit - '0');
    }
    if (value > 0xFFFFFFFFull) return false;
    number = static_cast<DWORD>(value);
    return true;
}

// A drive letter, a colon and a backslash: the installer writes nowhere relative.
bool IsAbsolute(std::string_view path) {
    // The length is tested first so that the indexes below exist; "C:\" alone, with three
    // characters, names no file and fails.
    return path.size() > 3 &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
           path[1] == ':' && path[2] == '\\';
}

bool ReadStep(std::string_view line, Step& step) {
    const std::vector<std::string_view> fields = Split(line, '\t');
    const std::string_view kind = fields[0];
    step.line = std::string(line);
    if (kind == "key" && fields.size() == 2) {
        step.kind = Step::Kind::Key;
        return ReadKey(fields[1], step);
    }
    if ((kind == "string" || kind == "dword") && fields.size() == 4) {
        const std::optional<std::wstring> name = StrictUtf8ToWide(fields[2]);
        if (!ReadKey(fields[1], step) || !name) return false;
        step.valueName = *name;
        if (kind == "dword") {
            step.kind = Step::Kind::Dword;
            return ReadNumber(fields[3], step.number);
        }
        step.kind = Step::Kind::String;
        const std::optional<std::wstring> text = StrictUtf8ToWide(fields[3]);
        if (!text) return false;
        step.text = *text;
        return true;
    }
    if (kind == "file" && fields.size() == 3) {
        step.kind = Step::Kind::File;
        const std::optional<std::wstring> path = StrictUtf8ToWide(fields[1]);
        // The text is converted only to prove it is UTF-8; the step keeps the original bytes.
        if (!IsAbsolute(fields[1]) || !path || !StrictUtf8ToWide(fields[2])) return false;
        step.path = *path;
        step.content = std::string(fields[2]);
        return true;
    }
    return false;
}

}  // namespace

Manifest ReadManifest(std::string_view text) {
    std::vector<std::string_view> lines = Split(text, '\n');
    for (std::string_view& line : lines) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    if (lines[0] != FirstLine) {
        return {{}, "the manifest does not start with \"" + std::string(FirstLine) + "\""};
    }
    Manifest manifest;
    for (std::size_t number = 1; number < lines.size(); ++number) {
        const std::string_view line = lines[number];
        if (line.empty() || line[0] == '#') continue;
        Step step;
        if (!ReadStep(line, step)) {
            return {{}, "line " + std::to_string(number + 1) + " is no step: " + std::string(line)};
        }
        manifest.steps.push_back(std::move(step));
    }
    if (manifest.steps.empty()) manifest.error = "the manifest has no step";
    return manifest;
}

}  // namespace Varnex::DemoInstaller
