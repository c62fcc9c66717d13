// The descriptions of the check and configure screens: one rich-text paragraph with a line
// height of 24px.
#pragma once

#include <QString>

namespace Varnex::Branch {

// The paragraph of `lines` (UTF-8), each "\n" a forced line break.
QString DescriptionText(const char* lines);

}  // namespace Varnex::Branch
