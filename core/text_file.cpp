#include "core/text_file.h"

#include <fstream>

namespace Varnex::Core {
namespace {

void JoinLineEnds(std::string& text) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        text[kept++] = text[i];
    }
    text.resize(kept);
}

}  // namespace

TextFileRead ReadTextFile(const std::filesystem::path& path, std::uintmax_t limit,
                          std::string& text) {
    text.clear();
    // On Linux a folder opens as a stream; on Windows it does not.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return TextFileRead::CannotOpen;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return TextFileRead::CannotOpen;

    // Counted while reading, not taken from the file's size, which may change meanwhile.
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > limit) {
            text.clear();
            return TextFileRead::TooLarge;
        }
    }
    JoinLineEnds(text);
    return TextFileRead::Read;
}

}  // namespace Varnex::Core
