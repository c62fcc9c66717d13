// One query of the WMI command-line tool.
#pragma once

#include <string>

namespace Varnex::Platform {

// Runs "wmic.exe <query>" and returns every token after the column `header` (matched
// exactly, case included), run together with no separator. Empty when the tool gives
// nothing or the header never appears as a token followed by white space.
std::string WmicValue(const std::string& query, const std::string& header);

}  // namespace Varnex::Platform
