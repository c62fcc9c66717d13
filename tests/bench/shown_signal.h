// The moment a start-up benchmark measures: the window is exposed on the screen. The probe
// then says "shown" on standard output and ends.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace Varnex::Bench {

inline int ReportWhenShown(QApplication& application, QWidget& window) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed()) return;
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        application.quit();
    });
    poll.start(0);
    return application.exec();
}

}  // namespace Varnex::Bench
