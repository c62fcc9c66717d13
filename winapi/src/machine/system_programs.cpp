// Programs a new simulated Windows brings on its C: drive.
#include <fstream>
#include <stdexcept>

#include "winapi/src/machine/machine.h"
#include "wmic_script.h"

namespace Varnex::WinApi::Machine {

void InstallSystemPrograms(const std::filesystem::path& driveC) {
    const std::filesystem::path wbem = driveC / "Windows" / "System32" / "wbem";
    std::filesystem::create_directories(wbem);
    std::ofstream wmic(wbem / "wmic.exe", std::ios::binary | std::ios::trunc);
    wmic << WmicScript;
    if (!wmic.flush()) throw std::runtime_error("cannot write " + (wbem / "wmic.exe").string());
}

}  // namespace Varnex::WinApi::Machine
