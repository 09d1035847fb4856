/*
 * Raises real signals in its own process to check that the watcher hands them over through the
 * event loop, in the order raised, and that its handler goes away with it.
 */
#include "core/termination_signals.h"

#include <QSignalSpy>
#include <QTest>
#include <csignal>

using namespace velmora;

class TestTerminationSignals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signalsArriveThroughTheEventLoop()
    {
        TerminationSignals watcher;
        QVERIFY(watcher.isActive());
        QSignalSpy spy(&watcher, &TerminationSignals::terminationRequested);
        // A failed QVERIFY returns at once, so nothing is raised without a handler; the default
        // action of SIGTERM would end the test process.
        std::raise(SIGTERM);
        std::raise(SIGINT);
        QCOMPARE(spy.count(), 0); // nothing happens inside the handler
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy[0][0].toInt(), SIGTERM);
        QCOMPARE(spy[1][0].toInt(), SIGINT);
    }

    void handlersAreRestored()
    {
        struct sigaction before = {}, after = {};
        ::sigaction(SIGTERM, nullptr, &before);
        {
            // The inner scope destroys the watcher before the second reading.
            TerminationSignals watcher;
        }
        ::sigaction(SIGTERM, nullptr, &after);
        QVERIFY(after.sa_handler == before.sa_handler);
        TerminationSignals again; // a second one can be installed
        QVERIFY(again.isActive());
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "test_termination_signals.moc"
