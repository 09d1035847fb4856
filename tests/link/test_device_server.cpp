/*
 * Exercises the device hub over TCP sockets: clients send coded text requests, and the tests
 * compare the replies, connection counts, connection grids and database rows that result. A
 * request ends with `$`, `^` parts the header from the body, and `|` parts the fields. Most tests
 * build a HubFixture, open clients by kind and wait for replies; the last two assemble a hub by
 * hand to check its ports. Reply waits count from the client's start, so later waits in a test use
 * running totals. Sockets work through the event loop, so server-side state is polled before it is
 * relied on.
 */
#include "core/grid_model.h"
#include "link_fixture.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>

using namespace velmora;
using namespace velmora::test;
using Kind = DeviceHub::Kind;

// Qt Test runs the private slots one by one in declaration order. Each builds its own hub and
// database objects, so no test may count on logins or connections left by an earlier one.
class TestDeviceServer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void requestsOfOneReadAnsweredInOrder()
    {
        // Declared before the clients here and in the other fixture tests, so it is destroyed
        // after them and outlives their sockets.
        HubFixture f;
        auto pda = f.client(Kind::Pda);
        // Three requests go out in one send. The last body, `a||b| c`, must come back as
        // [a][b][c]: the empty field is dropped and the leading space trimmed.
        pda->send(QStringLiteral("OUTPS0000|5^x$OUTPS0000|5^y$OUTPS0099|5^a||b| c$"));
        QVERIFY(pda->waitForReplies(3));
        QCOMPARE(pda->replies(),
                 (QStringList{"OUTS0000^OK$", "OUTS0000^OK$", "OUTS0099^[OUTPS0099][5]/[a][b][c]$"}));
        // a header-only link test has no body part and so no answer
        pda->send(QStringLiteral("OUTPS0000|5$OUTPS0099$"));
        // The total rises from 3 to 4 although two requests were sent, because only the
        // header-only OUTPS0099 answers.
        QVERIFY(pda->waitForReplies(4));
        QCOMPARE(pda->replies().last(), QStringLiteral("OUTS0099^[OUTPS0099]$"));
    }

    void quotesAndKoreanTravelIntact()
    {
        HubFixture f;
        auto pda = f.client(Kind::Pda);
        // Separators inside single or double quotes belong to the field, so `'사과|배'` stays one
        // field and the `^` in the second does not start a new body part. The quotes themselves
        // are kept.
        pda->send(QStringLiteral("OUTPS0099|5^'사과|배'|\"농심^라면\"|홍길동$"));
        QVERIFY(pda->waitForReplies(1));
        QCOMPARE(pda->replies()[0],
                 QStringLiteral("OUTS0099^[OUTPS0099][5]/['사과|배'][\"농심^라면\"][홍길동]$"));
    }

    void requestSplitOverTwoWritesIsJoined()
    {
        HubFixture f;
        auto pda = f.client(Kind::Pda);
        // The explicit QByteArray type forces the conversion here. encode() returns a lazy object
        // that refers to the temporary encoder, so `auto` would leave it dangling.
        QByteArray bytes = QStringEncoder(kWireCodePage).encode(QStringLiteral("OUTPS0099|5^홍길동$"));
        // cut inside the first Korean character
        const qsizetype cut = bytes.indexOf('^') + 2;
        // The first piece ends one byte after `^`. Decoding each read by itself would garble that
        // character, so bytes must be joined before they become text.
        pda->sendRaw(bytes.left(cut));
        // Gives the server time to read the first piece alone. The pause has to stay below the
        // quiet time, or the half request would be handled as it stands.
        QTest::qWait(100);
        pda->sendRaw(bytes.mid(cut));
        QVERIFY(pda->waitForReplies(1));
        QCOMPARE(pda->replies(), QStringList{"OUTS0099^[OUTPS0099][5]/[홍길동]$"});
    }

    void textWithoutEndMarkIsHandledAfterQuietTime()
    {
        HubFixture f;
        auto pda = f.client(Kind::Pda);
        QElapsedTimer clock;
        clock.start();
        pda->send(QStringLiteral("OUTPS0000|5^x$OUTPS0099|5^tail"));
        QVERIFY(pda->waitForReplies(1));
        // The finished request is answered at once, while the tail without `$` must still be
        // waiting 200 ms later.
        QVERIFY(pda->staysAt(1, 200));
        QVERIFY(pda->waitForReplies(2));
        // The clock started before the send, so the elapsed time covers the whole quiet period; 50
        // ms of slack allows for timer inaccuracy.
        QVERIFY(clock.elapsed() >= DeviceServer::kQuietMs - 50);
        QCOMPARE(pda->replies()[1], QStringLiteral("OUTS0099^[OUTPS0099][5]/[tail]$"));
    }

    void runawayUnfinishedTextClosesTheConnection()
    {
        HubFixture f;
        auto pda = f.client(Kind::Pda);
        pda->send(QStringLiteral("OUTPS0000|5^x$"));
        QVERIFY(pda->waitForReplies(1));
        const QByteArray chunk(64 * 1024, 'A');
        // Sends at most 20 x 64 KiB = 1.25 MiB without a `$`, so the server's limit must lie below
        // that. The loop stops early once the client sees the close, and the 5 ms pauses are too
        // short to count as quiet time.
        for (int i = 0; i < 20 && pda->socket.state() == QAbstractSocket::ConnectedState; ++i) {
            pda->sendRaw(chunk);
            QTest::qWait(5);
        }
        QVERIFY(pda->waitForClosed());
        QTRY_COMPARE(f.hub.server(Kind::Pda).connectionCount(), 0);
        // Dropping one connection must leave the server accepting and answering new ones.
        auto next = f.client(Kind::Pda);
        next->send(QStringLiteral("OUTPS0000|5^x$"));
        QVERIFY(next->waitForReplies(1));
    }

    void deviceThatStopsReadingIsClosed()
    {
        HubFixture f;
        auto stuck = f.client(Kind::Pda);
        // With a one-byte read buffer the socket stops draining the system's buffer, so TCP flow
        // control makes the unsent data pile up on the server side.
        stuck->socket.setReadBufferSize(1);
        auto reader = f.client(Kind::Pda);
        // Both connections must be accepted first; otherwise the loop condition below is false at
        // the start and nothing is sent.
        QTRY_COMPARE(f.hub.server(Kind::Pda).connectionCount(), 2);
        // One block is 1,048,575 letters plus the end mark, 1 MiB in all, so the loop offers each
        // client at most 64 MiB.
        const QString block = QString((1 << 20) - 1, u'Z') + u'$';
        for (int i = 0; i < 64 && f.hub.server(Kind::Pda).connectionCount() == 2; ++i) {
            f.hub.server(Kind::Pda).sendToAll(block);
            QTest::qWait(10);
            reader->socket.readAll(); // keeps up
        }
        QTRY_COMPARE(f.hub.server(Kind::Pda).connectionCount(), 1);
        reader->send(QStringLiteral("OUTPS0000|5^x$"));
        // Looks for the reply anywhere in the list, since broadcast blocks may also have been
        // collected and a fixed count would be unreliable.
        QVERIFY(QTest::qWaitFor([&] { return reader->replies().contains(QStringLiteral("OUTS0000^OK$")); },
                                5000));
    }

    void replyReachesOnlyTheRequester()
    {
        HubFixture f;
        auto a = f.client(Kind::Pda);
        auto b = f.client(Kind::Pda);
        auto c = f.client(Kind::Pda);
        // A broadcast can reach only accepted connections, and `c` sends nothing that would prove
        // it was accepted, so the count is awaited.
        QTRY_COMPARE(f.hub.server(Kind::Pda).connectionCount(), 3);
        b->send(QStringLiteral("OUTPS0000|5^x$"));
        QVERIFY(b->waitForReplies(1));
        // Two body parts, `x` and `y`, give two replies to one request.
        a->send(QStringLiteral("OUTPS0000|5^x^y$"));
        QVERIFY(a->waitForReplies(2));
        QVERIFY(b->staysAt(1));
        QCOMPARE(a->replies().size(), 2);
        QCOMPARE(c->replies().size(), 0);
        // a broadcast reaches everybody, also the one that never spoke
        f.hub.server(Kind::Pda).sendToAll(QStringLiteral("OUTS9999^OK$"));
        QVERIFY(c->waitForReplies(1));
        QVERIFY(a->waitForReplies(3));
        QVERIFY(b->waitForReplies(2));
    }

    void loginGate()
    {
        HubFixture f;
        auto pda = f.client(Kind::Pda);
        // Before a login OUTPS0007 is refused with NO, and the zero count below shows that the
        // refusal came before the handler ran.
        pda->send(QStringLiteral("OUTPS0007|5^abc|1$"));
        QVERIFY(pda->waitForReplies(1));
        QCOMPARE(pda->replies().last(), QStringLiteral("OUTS0007^NO$"));
        QCOMPARE(f.pdaProtocol->handled.value(QStringLiteral("OUTPS0007")), 0);

        // After logging in as 5, a header naming 6 is refused, while ` 5` passes because the space
        // is trimmed. Only that last request reaches the handler, hence the count of 1.
        pda->send(QStringLiteral("OUTPS0001^5|010-1111-2222|홍길동$OUTPS0007|6^abc|1$OUTPS0007| 5^abc|1$"));
        QVERIFY(pda->waitForReplies(4));
        QCOMPARE(pda->replies().mid(1), (QStringList{"OUTS0001^OK$", "OUTS0007^NO$", "OUTS0007^OK$"}));
        QCOMPARE(f.pdaProtocol->handled.value(QStringLiteral("OUTPS0007")), 1);

        // the phone names its staff member in header field 4
        auto phone = f.client(Kind::Smp);
        // Header fields count from 0, so field 4 is 8 in the first SMPL0007 and 7 in the second.
        // The login was for 7, so the replies are NO, then OK.
        phone->send(QStringLiteral("SMPL0001^7|010-3333-4444|김철수$SMPL0007|1|20240101|3|8|김철수$"
                                   "SMPL0007|1|20240101|3|7|김철수$"));
        QVERIFY(phone->waitForReplies(3));
        QCOMPARE(phone->replies(), (QStringList{"SMPS0001^OK$", "SMPS0007^NO$", "SMPS0007^OK$"}));
    }

    void failingRequestRollsBackAndTheNextIsServed()
    {
        HubFixture f;
        // The spy has to be connected before the request is sent, or the signal would be missed.
        QSignalSpy failed(&f.hub.server(Kind::Pda), &DeviceServer::requestFailed);
        auto pda = f.client(Kind::Pda);
        // The failing m1 request sits between good ones in a single send, so the replies also show
        // that the rest of the buffer survives the failure.
        pda->send(QStringLiteral("OUTPS0001^5|010-1111-2222|홍길동$"
                                 "OUTPS0050|5^FAIL|m1$OUTPS0000|5^x$OUTPS0050|5^OK|m2$"));
        QVERIFY(pda->waitForReplies(4));
        QCOMPARE(pda->replies(),
                 (QStringList{"OUTS0001^OK$", "OUTS0050^NO$", "OUTS0000^OK$", "OUTS0050^OK$"}));
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed[0][0].toString(), QStringLiteral("OUTPS0050"));
        QVERIFY(!f.t.db().inTransaction());
        // Nothing of m1 may remain, while the successful m2 leaves two rows. That contrast shows
        // the rows are really written when no rollback happens.
        QCOMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "TLogin_Log" WHERE login_note LIKE 'm1/%')")),
                 0);
        QCOMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "TLogin_Log" WHERE login_note LIKE 'm2/%')")),
                 2);
        // the PDA stays on its list
        QCOMPARE(f.hub.grdpdaconnect().cell(1, 0), QStringLiteral("010-1111-2222"));

        // a failing phone request also takes the phone off the list
        auto phone = f.client(Kind::Smp);
        phone->send(QStringLiteral("SMPL0001^7|010-3333-4444|김철수$"));
        QVERIFY(phone->waitForReplies(1));
        QCOMPARE(f.hub.grdsmartconnect().cell(3, 0), QStringLiteral("김철수"));
        // Field 4 is 7, matching the login, so the NO comes from the request failing and not from
        // the login gate.
        phone->send(QStringLiteral("SMPL0020|1|20240101|3|7^1|2$"));
        QVERIFY(phone->waitForReplies(2));
        QCOMPARE(phone->replies()[1], QStringLiteral("SMPS0020^NO$"));
        // The last remaining row is blanked rather than removed, so the grid still counts one data
        // row.
        QVERIFY(f.hub.grdsmartconnect().rowIsEmpty(0));
        QCOMPARE(f.hub.grdsmartconnect().dataRowCount(), 1);
    }

    void connectionListRowsAndLogoutRows()
    {
        HubFixture f;
        // Pins the database clock so the logout rows have a predictable stamp: 14:07:09 on 5 March
        // 2024 becomes `20240305` and `140709`.
        f.t.db().pinClock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        GridModel& pdas = f.hub.grdpdaconnect();
        QCOMPARE(pdas.ColCount(), 4);
        QCOMPARE(pdas.FixedRows(), 0);
        QCOMPARE(pdas.columnWidth(2), 0);
        QCOMPARE(f.hub.grdsmartconnect().columnWidth(3), 185);

        auto silent = f.client(Kind::Pda); // never sends anything
        auto talker = f.client(Kind::Pda); // speaks but never logs in
        auto first = f.client(Kind::Pda);
        auto second = f.client(Kind::Pda);
        talker->send(QStringLiteral("OUTPS0000|0^x$"));
        first->send(QStringLiteral("OUTPS0001^5|010-1111-2222|홍길동$"));
        // Waiting here before the second login fixes the row order: `first` in row 0, `second` in
        // row 1.
        QVERIFY(first->waitForReplies(1));
        second->send(QStringLiteral("OUTPS0001^6|010-5555-6666|이영희$"));
        QVERIFY(second->waitForReplies(1));
        QVERIFY(talker->waitForReplies(1));
        // Four connections are open but only the two that logged in have rows.
        QCOMPARE(pdas.dataRowCount(), 2);
        QCOMPARE(pdas.rowCells(0)[1], QStringLiteral("010-1111-2222"));
        QVERIFY(pdas.rowCells(0)[0].toLongLong() > 0);
        // logging in again on the same connection refreshes its row
        first->send(QStringLiteral("OUTPS0001^5|010-1111-9999|홍길동$"));
        QVERIFY(first->waitForReplies(2));
        QCOMPARE(pdas.dataRowCount(), 2);
        QCOMPARE(pdas.rowCells(0)[1], QStringLiteral("010-1111-9999"));

        silent->socket.disconnectFromHost();
        talker->socket.disconnectFromHost();
        QTRY_COMPARE(f.hub.server(Kind::Pda).connectionCount(), 2);
        // Closing a connection that never logged in writes no logout row.
        QCOMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "TLogin_Log")")), 0);

        first->socket.disconnectFromHost();
        QTRY_COMPARE(pdas.dataRowCount(), 1);
        // Removing row 0 moves the second device up. cell() takes the column first, so this reads
        // column 3 of row 0.
        QCOMPARE(pdas.cell(3, 0), QStringLiteral("이영희"));
        second->socket.abort(); // a reset counts as a close too
        // Polls for an empty row because the count stays at 1 when the last device leaves.
        QTRY_VERIFY(pdas.rowIsEmpty(0));
        QCOMPARE(pdas.dataRowCount(), 1);

        QSqlQuery q = f.t.db().select(QStringLiteral(
            R"(SELECT regdate, regtime, officeman_srl, man_name, login_type, login_note, login_ip
               FROM "TLogin_Log" ORDER BY officeman_srl)"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("20240305"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("140709"));
        QCOMPARE(q.value(2).toLongLong(), 5);
        QCOMPARE(q.value(3).toString(), QStringLiteral("홍길동"));
        QCOMPARE(q.value(4).toLongLong(), 3);
        // The note carries the number from the latest login, ending in 9999, not the one first
        // given.
        QCOMPARE(q.value(5).toString(), QStringLiteral("PDA 출고 접속 종료:010-1111-9999"));
        QCOMPARE(q.value(6).toString(), QStringLiteral("0"));
        QVERIFY(q.next());
        QCOMPARE(q.value(2).toLongLong(), 6);
        // Exactly two rows: logging in twice on one connection still gives a single logout row.
        QVERIFY(!q.next());

        auto phone = f.client(Kind::Smp);
        phone->send(QStringLiteral("SMPL0001^7|010-3333-4444|김철수$"));
        QVERIFY(phone->waitForReplies(1));
        phone->socket.disconnectFromHost();
        QTRY_VERIFY(f.hub.grdsmartconnect().rowIsEmpty(0));
        QCOMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "TLogin_Log" WHERE login_type = 4
                                           AND login_note = :vnote AND officeman_srl = 7)"),
                         {{"vnote", QStringLiteral("스마트폰 접속종료:010-3333-4444")}}),
                 1);
    }

    void goodbyesReachEveryDevice()
    {
        HubFixture f;
        auto pda1 = f.client(Kind::Pda);
        auto pda2 = f.client(Kind::Pda);
        auto phone = f.client(Kind::Smp);
        auto app = f.client(Kind::Smpo);
        auto picking = f.client(Kind::Picking);
        // Goodbyes go to connections the server already holds, so all five must be accepted before
        // sending.
        QTRY_COMPARE(f.hub.server(Kind::Pda).connectionCount(), 2);
        QTRY_COMPARE(f.hub.server(Kind::Picking).connectionCount(), 1);
        QTRY_COMPARE(f.hub.server(Kind::Smpo).connectionCount(), 1);
        QTRY_COMPARE(f.hub.server(Kind::Smp).connectionCount(), 1);
        f.hub.sendGoodbyes();
        // Closing straight after sending must not cut off the goodbyes; the replies checked below
        // have to arrive anyway.
        f.hub.close();
        for (TestClient* pda : {pda1.get(), pda2.get()}) {
            QVERIFY(pda->waitForReplies(1));
            QCOMPARE(pda->replies(), QStringList{"OUTPS8888^OK$"});
        }
        QVERIFY(phone->waitForReplies(1));
        QCOMPARE(phone->replies(), QStringList{"SMPS9999^OK$"});
        QVERIFY(app->waitForReplies(1));
        QCOMPARE(app->replies(), QStringList{"SMPS9999^OK$"});
        // Picking devices get no goodbye text, just the close.
        QVERIFY(picking->waitForClosed());
        QCOMPARE(picking->replies().size(), 0);
    }

    void noPortOpenUnlessListening()
    {
        TestDatabase t;
        ScriptedDialogs dialogs;
        // The hub is declared after the station and board it is built on, so it is destroyed
        // before them.
        Station station(t.db(), dialogs);
        NullOrderBoard board;
        DeviceHub hub(station, board);
        QVERIFY(!hub.isListening());
        for (Kind k : {Kind::Pda, Kind::Picking, Kind::Smp, Kind::Smpo}) {
            QVERIFY(!hub.server(k).isListening());
            QCOMPARE(hub.port(k), 0);
        }
        // Port 0 lets the system pick a free port, so test runs do not collide.
        QVERIFY(hub.listen({0, 0, 0, 0}));
        // Read while the hub is listening, since port() gives 0 for a server that is not.
        const quint16 port = hub.port(Kind::Smpo);
        hub.close();
        QVERIFY(!hub.isListening());
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(!probe.waitForConnected(1000));
    }

    void busyPortIsReported()
    {
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::Any, 0));
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station station(t.db(), dialogs);
        NullOrderBoard board;
        DeviceHub hub(station, board);
        // The second entry is the picking port, already held by `taken`, so listen() must return
        // false.
        QVERIFY(!hub.listen({0, taken.serverPort(), 0, 0}));
        QVERIFY(hub.errorString().contains(QString::number(taken.serverPort())));
        // A failure on one port does not undo the others: the PDA server stays open although
        // listen() reported false.
        QVERIFY(hub.server(Kind::Pda).isListening());
        QVERIFY(!hub.server(Kind::Picking).isListening());
    }
};

// Runs on QCoreApplication, which gives the sockets an event loop without needing a display. The
// .moc include below is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDeviceServer)
#include "test_device_server.moc"
