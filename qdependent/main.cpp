#include "qdependent/application.h"

int main(int argc, char** argv) {
    try {
        Varnex::QDependent::Application application(argc, argv);
        if (application.Start()) return 2;
        return application.exec();
    } catch (...) {
        // Start-up could not make its folders, start the worker or take a lock.
        return 1;
    }
}
