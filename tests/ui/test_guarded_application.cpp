// The last-resort handler: an exception escaping a slot ends only that slot.

#include "support/scripted_dialogs.h"
#include "ui/guarded_application.h"

#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <stdexcept>

using namespace velmora;
using namespace velmora::test;

// Checks that an exception thrown from a click, a timer, a queued call or a worker thread is
// logged and ends in exactly one error box, with the event loop still running. Boxes go to
// m_dialogs, which records them instead of blocking in a modal loop.
class TestGuardedApplication : public QObject
{
    Q_OBJECT
public:
    explicit TestGuardedApplication(GuardedApplication& app) : m_app(app) {}

private Q_SLOTS:
    void init()
    {
        // QtTest calls init() before each data row too, so the size checks for 1 count only the
        // box of the current row.
        m_dialogs.shown.clear();
        m_app.setDialogs(&m_dialogs);
    }

    void throwingSlotsLeaveTheProgramRunning_data()
    {
        QTest::addColumn<int>("source");
        QTest::newRow("button click") << 0;
        QTest::newRow("timer") << 1;
        QTest::newRow("queued call") << 2;
    }
    void throwingSlotsLeaveTheProgramRunning()
    {
        QFETCH(int, source);
        // A listening port stands for the hub: it must still answer afterwards.
        QTcpServer hub;
        QVERIFY(hub.listen(QHostAddress::LocalHost, 0));
        QPushButton button(QStringLiteral("입 력"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QObject::connect(&button, &QPushButton::clicked, [] { throw std::out_of_range("from a click"); });
        // Must come before the throw. QtTest fails the row if the expected critical message never
        // arrives, so this also proves that the failure was logged.
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("^velmora: an event handler failed: ")));
        switch (source) {
        case 0:
            // Delivered inside this call, so the exception has to be stopped before mouseClick()
            // returns. The other two sources throw later, when QTRY_COMPARE below runs the event
            // loop.
            QTest::mouseClick(&button, Qt::LeftButton);
            break;
        case 1:
            QTimer::singleShot(0, [] { throw std::runtime_error("from a timer"); });
            break;
        case 2:
            QMetaObject::invokeMethod(
                &button, [] { throw std::logic_error("queued"); }, Qt::QueuedConnection);
            break;
        }
        QTRY_COMPARE(m_dialogs.shown.size(), 1);
        QCOMPARE(m_dialogs.shown[0].caption, QStringLiteral("오류"));
        // Type 3 is the single-button box with the Critical icon, as the message dialog test
        // expects.
        QCOMPARE(m_dialogs.shown[0].type, 3);
        QCOMPARE(
            m_dialogs.shown[0].text,
            QStringLiteral(
                "예기치 않은 오류로 작업을 마치지 못했습니다.\r입력한 내용을 확인한 뒤 다시 작업하세요."));

        // The event loop goes on: later events and new connections are served.
        bool later = false;
        QTimer::singleShot(0, [&] { later = true; });
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, hub.serverPort());
        QTRY_VERIFY(later);
        QTRY_VERIFY(hub.hasPendingConnections());
    }

    // A device thread's failure is logged there and shown by the window thread.
    void failureOnAnotherThreadIsShownByTheWindowThread()
    {
        QThread worker;
        QObject onWorker;
        onWorker.moveToThread(&worker);
        worker.start();
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("device")));
        // onWorker lives in the worker thread, so the queued lambda throws there, while
        // QTRY_COMPARE keeps this thread's loop running to show the box.
        QMetaObject::invokeMethod(
            &onWorker, [] { throw std::runtime_error("device request"); }, Qt::QueuedConnection);
        QTRY_COMPARE(m_dialogs.shown.size(), 1);
        // The thread must have ended before `worker` leaves scope: destroying a running QThread
        // aborts the program.
        worker.quit();
        worker.wait();
    }

private:
    GuardedApplication& m_app;
    ScriptedDialogs m_dialogs;
};

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    TestGuardedApplication test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "test_guarded_application.moc"
