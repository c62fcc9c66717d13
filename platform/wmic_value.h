// One query of the WMI command-line tool.
#pragma once

#include <string>
#include <string_view>

namespace Varnex::Platform {

// Runs "wmic.exe <query>" and returns ValueAfterHeader of what it wrote.
std::string WmicValue(const std::string& query, const std::string& header);

// Every token of the tool's output after the column `header` (matched exactly, case
// included), run together with no separator. Empty when the header never appears as a
// token followed by white space.
std::string ValueAfterHeader(std::string_view output, std::string_view header);

// The tokens of one row run together: what a row of the tool's output adds to the value.
std::string RunTogether(std::string_view row);

}  // namespace Varnex::Platform
