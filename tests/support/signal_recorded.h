// Waiting in the Qt layers' tests for a signal of the connector, which its jobs emit on the
// worker thread: a QSignalSpy records such a signal there at once, so it may be recorded
// before QSignalSpy::wait, which waits for a further one, has begun.
#pragma once

#include <QSignalSpy>
#include <QTest>

namespace Varnex::TestSupport {

// Whether `spy` has recorded a signal, one recorded already included, within the time.
inline bool Recorded(QSignalSpy& spy, int milliseconds = 30000) {
    return QTest::qWaitFor([&spy] { return spy.count() > 0; }, milliseconds);
}

}  // namespace Varnex::TestSupport
