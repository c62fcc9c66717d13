#include "branch/factories.h"

#include <memory>

#include "branch/main_window.h"
#include "core/factory.h"
#include "qdependent/factories.h"

namespace Varnex::Branch {

void InstallFactories() {
    QDependent::InstallFactories();
    Core::Factory<QDependent::MainWindow>::Install([] { return std::make_unique<MainWindow>(); });
}

}  // namespace Varnex::Branch
