// Reading a whole text file the same way on every system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Varnex::Core {

enum class TextFileRead { Read, CannotOpen, TooLarge };

// The file's bytes with each carriage-return line-feed pair turned into a line feed; no
// other byte is special (a 0x1A byte does not end the text, as text mode on Windows would
// have it). A folder cannot be opened. A file above `limit` bytes is not read.
TextFileRead ReadTextFile(const std::filesystem::path& path, std::uintmax_t limit,
                          std::string& text);

}  // namespace Varnex::Core
