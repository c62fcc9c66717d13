#include "qdependent/resource_loader.h"

#include <QFontDatabase>

#include "core/log.h"

namespace Varnex::QDependent::ResourceLoader {

void LoadFont(const QString& path) {
    if (QFontDatabase::addApplicationFont(path) != -1) return;
    const std::string message =
        "QFontDatabase::addApplicationFont(" + path.toStdString() + ") returned -1";
    Core::Log::WriteFailed("Varnex::QDependent::ResourceLoader::LoadFont", message.c_str());
}

}  // namespace Varnex::QDependent::ResourceLoader
