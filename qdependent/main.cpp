#include "branch/factories.h"
#include "qdependent/application.h"

int main(int argc, char** argv) {
    try {
        // The program's composition root: every maker the layers obtain their objects
        // from is installed here, once, before anything else runs.
        Varnex::Branch::InstallFactories();
        Varnex::QDependent::Application application(argc, argv);
        if (application.Start()) return application.AnotherWizardRuns() ? 0 : 2;
        return application.exec();
    } catch (...) {
        // Start-up could not make its folders, start the worker or take a lock.
        return 1;
    }
}
