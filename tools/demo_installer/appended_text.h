// What is appended to a PE file (its overlay), as self-extracting installers read theirs.
#pragma once

#include <string_view>

namespace Varnex::DemoInstaller {

// The bytes after everything the file's headers account for (the sections' data, the COFF
// symbols and their strings), up to the certificate table when the file is signed, without
// the zero bytes that align that table. Empty when nothing is appended or the file is no
// 64-bit PE file.
std::string_view AppendedText(std::string_view file);

}  // namespace Varnex::DemoInstaller
