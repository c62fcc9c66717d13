// varnex-cpverify: the crypto-provider vendor's hash tool (cpverify.exe) with its command
// line, with which the wizard checks a downloaded distribution:
//   varnex-cpverify -mk -alg GR3411_2012_256|GR3411 FILE
// prints the file's digest on the first line of standard output, ended by CR LF.
#include <iostream>
#include <string>
#include <vector>

#include "tools/cpverify/gost_digest.h"

namespace {

constexpr int UsageError = 1;
constexpr int FileError = 2;

constexpr char Usage[] = "usage: varnex-cpverify -mk -alg GR3411_2012_256|GR3411 FILE\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace Varnex::Tools::CpVerify;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() != 4 || arguments[0] != "-mk" || arguments[1] != "-alg") {
        std::cerr << Usage;
        return UsageError;
    }
    const auto hash = HashOfAlgorithm(arguments[2]);
    if (!hash) {
        std::cerr << "unknown algorithm " << arguments[2] << " (GR3411_2012_256 or GR3411)\n";
        return UsageError;
    }
    std::string error;
    const auto digest = FileDigest(arguments[3], *hash, error);
    if (!digest) {
        std::cerr << "cannot read " << arguments[3] << ": " << error << "\n";
        return FileError;
    }
    // The vendor's tool writes Windows line ends, and the wizard reads them so.
    std::cout << *digest << "\r\n";
    return 0;
}
