// The baseline of the start-up benchmark: a bare Qt Widgets program showing an empty
// 800x500 window, then "shown" and the end.
#include "tests/bench/shown_signal.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.resize(800, 500);
    window.show();
    return Varnex::Bench::ReportWhenShown(application, window);
}
