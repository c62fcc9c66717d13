// The key containers of the simulated machine: one PEM private key per container, in the
// machine's folder keys/ (readable by its owner only), the file named after the
// container with every character but letters, digits, '-', '_' and '.' written as %XX of
// its UTF-8 bytes.
#pragma once

#include <string>
#include <vector>

#include "winapi/standin/base.h"

namespace Varnex::WinApi::KeyContainers {

enum class Holding { Nothing, OtherKey, MatchingKey };

// Whether the container holds the private key of the DER certificate.
Holding KeyFor(const std::string& container, const std::vector<BYTE>& certificate);

// Whether a PEM private key is the key of the DER certificate.
bool Matches(const std::string& pemKey, const std::vector<BYTE>& certificate);

// Keeps a PEM private key as the container; false, with the reason in `error`, when it
// is no private key or cannot be written.
bool Save(const std::string& container, const std::string& pemKey, std::string& error);

}  // namespace Varnex::WinApi::KeyContainers
