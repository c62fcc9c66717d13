// The program's own start-up up to the welcome screen shown, then "shown" and the end.
#include "branch/factories.h"
#include "qdependent/application.h"
#include "tests/bench/shown_signal.h"

int main(int argc, char** argv) {
    Varnex::Branch::InstallFactories();
    Varnex::QDependent::Application application(argc, argv);
    if (application.Start()) return 2;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) return Varnex::Bench::ReportWhenShown(application, *window);
    }
    return 3;
}
