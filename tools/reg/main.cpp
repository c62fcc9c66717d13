// varnex-reg: the registry tool of the simulated Windows machine ($VARNEX_MACHINE), in the
// manner of Windows' reg.exe. Arguments and output are UTF-8.
#include <iostream>
#include <string>
#include <vector>

#include "tools/reg/reg_command.h"
#include "tools/reg/reg_tool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty() || arguments[0] == "/?" || arguments[0] == "-?") {
        std::cout
            << "varnex-reg add    KEY [/v Name | /ve] [/t Type] [/s Separator] [/d Data] [/f]\n"
               "varnex-reg query  KEY [/v Name | /ve] [/s]\n"
               "varnex-reg delete KEY [/v Name | /ve | /va] [/f]\n"
               "KEY: HKLM|HKEY_LOCAL_MACHINE|HKCU|HKEY_CURRENT_USER[\\Path]\n"
               "Type: REG_SZ REG_EXPAND_SZ REG_MULTI_SZ REG_DWORD REG_QWORD REG_BINARY "
               "REG_NONE\n";
        return arguments.empty() ? 1 : 0;
    }
    std::string error;
    const auto command = Varnex::Tools::Reg::ParseCommand(arguments, error);
    if (!command) {
        std::cerr << "ERROR: " << error << "\n";
        return 1;
    }
    return Varnex::Tools::Reg::Run(*command, std::cin, std::cout, std::cerr);
}
