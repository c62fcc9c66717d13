// varnex-cert: the certificate tool of the simulated Windows machine ($VARNEX_MACHINE):
// adds certificates (with their private keys) to its system stores, lists and deletes
// them. Arguments and output are UTF-8.
#include <iostream>
#include <string>
#include <vector>

#include "tools/cert/cert_command.h"
#include "tools/cert/cert_tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty() || arguments[0] == "--help" || arguments[0] == "-h") {
        std::cout << "varnex-cert add    HKLM|HKCU <store> <file.der|file.pem> [--key <key.pem>]\n"
                     "varnex-cert list   HKLM|HKCU <store>\n"
                     "varnex-cert delete HKLM|HKCU <store> <thumbprint>\n";
        return arguments.empty() ? 1 : 0;
    }
    std::string error;
    const auto command = Varnex::Tools::Cert::ParseCommand(arguments, error);
    if (!command) {
        std::cerr << "ERROR: " << error << "\n";
        return 1;
    }
    return Varnex::Tools::Cert::Run(*command, std::cout, std::cerr);
}
