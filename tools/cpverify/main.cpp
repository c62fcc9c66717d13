// varnex-cpverify: the crypto-provider vendor's hash tool (cpverify.exe) with its command
// line, with which the wizard checks a downloaded distribution:
//   varnex-cpverify -mk -alg GR3411_2012_256|GR3411 FILE
// prints the file's digest on the first line of standard output, ended by CR LF.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/cpverify/gost_digest.h"

namespace {

constexpr int UsageError = 1;
constexpr int FileError = 2;

constexpr char Usage[] = "usage: varnex-cpverify -mk -alg GR3411_2012_256|GR3411 FILE\n";

}  // namespace

// On Windows the arguments come as the wide command line, so that any path reaches the file.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
#else
int main(int argc, char** argv) {
#endif
    using namespace Varnex::Tools::CpVerify;
    const std::vector<std::filesystem::path> arguments(argv + 1, argv + argc);
    const auto text = [&arguments](std::size_t index) { return arguments[index].u8string(); };
    if (arguments.size() != 4 || text(0) != "-mk" || text(1) != "-alg") {
        std::cerr << Usage;
        return UsageError;
    }
    const auto hash = HashOfAlgorithm(text(2));
    if (!hash) {
        std::cerr << "unknown algorithm " << text(2) << " (GR3411_2012_256 or GR3411)\n";
        return UsageError;
    }
    std::string error;
    const auto digest = FileDigest(arguments[3], *hash, error);
    if (!digest) {
        std::cerr << "cannot read " << text(3) << ": " << error << "\n";
        return FileError;
    }
    // The vendor's tool writes Windows line ends, and the wizard reads them so; Windows'
    // text mode would make the CR LF written here CR CR LF.
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::cout << *digest << "\r\n";
    return 0;
}
