// varnex-sign: signs the simulated machine's installers, which WinVerifyTrust of the
// stand-in checks, and makes a test publisher to sign them with.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/sign/sign_tool.h"

namespace {

constexpr char Usage[] =
    "varnex-sign <file> --cert <signer.pem> --key <key.pem> [--chain <ca.pem>]\n"
    "varnex-sign make-publisher <folder>\n";

// The signer the options name; nothing, with the reason, when they are wrong.
std::optional<Varnex::Tools::Sign::Signer> ParseSigner(const std::vector<std::string>& options,
                                                       std::string& error) {
    Varnex::Tools::Sign::Signer signer;
    bool certificate = false;
    bool key = false;
    for (std::size_t i = 0; i < options.size(); i += 2) {
        if (i + 1 == options.size()) {
            error = options[i] + " needs a value";
            return std::nullopt;
        }
        const std::string& value = options[i + 1];
        if (options[i] == "--cert") {
            signer.certificate = value;
            certificate = true;
        } else if (options[i] == "--key") {
            signer.key = value;
            key = true;
        } else if (options[i] == "--chain") {
            signer.chain = value;
        } else {
            error = "unknown option " + options[i];
            return std::nullopt;
        }
    }
    if (!certificate || !key) {
        error = "--cert and --key are needed";
        return std::nullopt;
    }
    return signer;
}

std::optional<std::string> Run(const std::vector<std::string>& arguments) {
    if (arguments.size() == 2 && arguments[0] == "make-publisher") {
        return Varnex::Tools::Sign::MakePublisher(arguments[1]);
    }
    std::string error;
    const auto signer =
        ParseSigner(std::vector<std::string>(arguments.begin() + 1, arguments.end()), error);
    if (!signer) return error;
    return Varnex::Tools::Sign::SignFile(arguments[0], *signer);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
        std::cout << Usage;
        return arguments.empty() ? 1 : 0;
    }
    const auto failure = Run(arguments);
    if (!failure) return 0;
    std::cerr << "ERROR: " << *failure << "\n";
    return 1;
}
