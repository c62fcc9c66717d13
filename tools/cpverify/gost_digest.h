// What varnex-cpverify computes: the GOST digests of the crypto-provider vendor's hash tool
// (cpverify.exe), through librhash.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Varnex::Tools::CpVerify {

// The librhash hash of one of cpverify's algorithm names: GR3411_2012_256 (GOST R
// 34.11-2012, 256 bits) or GR3411 (GOST R 34.11-94 with the CryptoPro parameter set);
// nothing for any other name.
std::optional<unsigned> HashOfAlgorithm(const std::string& name);

// The digest of the file's content as upper-case hexadecimal, its bytes in the order the
// hash produces them, as cpverify prints it. Nothing when the file cannot be read, with the
// reason in `error`.
std::optional<std::string> FileDigest(const std::filesystem::path& file, unsigned hash,
                                      std::string& error);

}  // namespace Varnex::Tools::CpVerify
