#pragma once

#include <QString>

namespace Varnex::QDependent::ResourceLoader {

// Registers a font file from the resources; a failure is logged and otherwise ignored.
void LoadFont(const QString& path);

}  // namespace Varnex::QDependent::ResourceLoader
