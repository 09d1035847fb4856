/*
 * Runs the velmora-devsim executable as a child process and compares its printed transcript, and
 * in most tests its exit code, with what the server side in this process expects or recorded.
 * run() chains start() and finish() for sessions that need no help from the test; the picking
 * system test calls the two itself because it has to push messages in between. The server is a
 * HubFixture, or a bare QTcpServer where a connection must break at a chosen request. The
 * environment variable VELMORA_BINARY_DIR has to name the directory holding the tool.
 */
#include "link/fake_picking_actions.h"
#include "link/smart_picking_protocol.h"
#include "link_fixture.h"
#include "orders/order_fixtures.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTemporaryFile>

using namespace velmora;
using namespace velmora::test;
using Kind = DeviceHub::Kind;

// The device simulator against a live hub in this process (its event loop keeps turning
// while the tool runs).
class TestDevsim : public QObject
{
    Q_OBJECT

    static bool start(QProcess& p, const QStringList& args)
    {
        // Kept apart, the two channels can be joined by finish() in a fixed order, all of standard
        // output first, so an error message cannot land in the middle of a transcript.
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(qEnvironmentVariable("VELMORA_BINARY_DIR") + QStringLiteral("/velmora-devsim"), args);
        return p.waitForStarted(5000);
    }
    static QString finish(QProcess& p, int* exitCode)
    {
        // qWaitFor keeps processing events, so a server living in this thread can accept and
        // answer. A blocking waitForFinished() here would leave the tool without replies. After 60
        // seconds the tool is killed.
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000))
            p.kill();
        *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    }
    // When the tool cannot be started, *exitCode is left untouched; callers therefore preset it to
    // -1, which no expected code equals.
    QString run(const QStringList& args, int* exitCode)
    {
        QProcess p;
        if (!start(p, args))
            return QStringLiteral("<not started>");
        return finish(p, exitCode);
    }

private Q_SLOTS:
    void scriptedSession()
    {
        HubFixture f;
        QTemporaryFile script;
        QVERIFY(script.open());
        // The comment line, the blank line and the "!sleep" line leave no trace in the transcript.
        // The first request brings its own "$" and CR LF, the others have neither, yet each is
        // expected to go out with exactly one "$".
        script.write(QStringLiteral("# 로그인부터\n"
                                    "OUTPS0001^5|010-1111-2222|홍길동$\r\n"
                                    "!sleep 10-30\n"
                                    "\n"
                                    "OUTPS0099|5^사과|'a|b'\n"
                                    "OUTPS0000|5^x^y\n"
                                    "OUTPS0000|5\n")
                         .toUtf8());
        script.flush();
        int code = -1;
        // The --send request is expected after the whole script, and the short timeout keeps the
        // one unanswered request from slowing the test.
        const QString out = run({"--port", QString::number(f.hub.port(Kind::Pda)), "--script",
                                 script.fileName(), "--timeout", "300", "--send", "OUTPS0007|6^x"},
                                &code);
        QCOMPARE(code, 0);
        // Replies vary in number: "OUTPS0000|5^x^y" gets two, both printed before the next
        // request, while "OUTPS0000|5" has no body and gets none, so the 300 ms run out. Neither
        // that nor a NO reply changes the exit code of 0.
        QCOMPARE(out.split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{"> OUTPS0001^5|010-1111-2222|홍길동$", "< OUTS0001^OK$",
                              "> OUTPS0099|5^사과|'a|b'$", "< OUTS0099^[OUTPS0099][5]/[사과]['a|b']$",
                              "> OUTPS0000|5^x^y$", "< OUTS0000^OK$", "< OUTS0000^OK$", "> OUTPS0000|5$",
                              "! 응답 없음 (300 ms)", "> OUTPS0007|6^x$", "< OUTS0007^NO$"}));
        // its Korean name arrived intact and left with the logout row
        QTRY_COMPARE(f.count(QStringLiteral(R"(SELECT COUNT(*) FROM "TLogin_Log" WHERE man_name = :vname)"),
                             {{"vname", QStringLiteral("홍길동")}}),
                     1);
    }

    // Four devices with 10 requests each make 40. Half of them are the second script line,
    // OUTPS0007, which the fixture answers with NO, hence 20. A NO counts as an answer, not as an
    // error.
    void loadModeCountsEveryAnswer()
    {
        HubFixture f;
        QTemporaryFile script;
        QVERIFY(script.open());
        script.write("OUTPS0000|5^x\nOUTPS0007|5^x\n");
        script.flush();
        int code = -1;
        const QString out = run({"--port", QString::number(f.hub.port(Kind::Pda)), "--load", "4",
                                 "--requests", "10", "--duration", "30", "--script", script.fileName()},
                                &code);
        QCOMPARE(code, 0);
        QVERIFY2(out.contains(QStringLiteral("요청 40, 응답 40,")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("NO 응답 20, 오류 0, 시간초과 0")), qPrintable(out));
        // Only the presence of the percentile is checked, since its value depends on the machine.
        QVERIFY2(out.contains(QStringLiteral("p99")), qPrintable(out));
    }

    // A server that breaks the first connection while a request awaits its reply: the
    // request is recorded as of unknown outcome, and the device of a fleet connects again,
    // logs in again and goes on.
    void brokenConnectionLeavesOutcomeUnknownAndReconnects_data()
    {
        // "SCRIPT" is a placeholder: the script's path is known only once the test body has made
        // its temporary directory.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("dropped"); // the request whose connection breaks
        QTest::addColumn<QStringList>("heard");
        // Each entry is the number of the connection followed by the request, so the list shows
        // that the login is repeated on connection 2 before the interrupted request goes out
        // again.
        QTest::newRow("pda") << QStringList{"--script", "SCRIPT"} << "ORDER"
                             << QStringList{"1 LOGIN^x$", "1 ORDER^x$", "2 LOGIN^x$", "2 ORDER^x$"};
        QTest::newRow("phone") << QStringList{"--role", "phone", "--pick", "pw"} << "SMPL0004"
                               << QStringList{"1 SMPL0001^pw$", "1 SMPL0004^x$", "2 SMPL0001^pw$",
                                              "2 SMPL0004^x$"};
    }
    void brokenConnectionLeavesOutcomeUnknownAndReconnects()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, dropped);
        QFETCH(QStringList, heard);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int connections = 0;
        QStringList requests;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* c = server.nextPendingConnection()) {
                const int n = ++connections;
                connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
                // c and n are captured by value because they belong to one turn of the accepting
                // loop. One read is taken as one request, which works because the tool awaits each
                // reply before it sends again.
                connect(c, &QTcpSocket::readyRead, c, [c, n, &requests, &dropped] {
                    const QByteArray request = c->readAll();
                    requests << QString::number(n) + u' ' + QString::fromLatin1(request);
                    // Limited to the first connection; otherwise the repeated request would be cut
                    // off again and the fleet device could never get past it.
                    if (request.startsWith(dropped.toLatin1()) && n == 1)
                        c->abort(); // as a hub killed with the request carried out
                    else if (request.startsWith("SMPL0001"))
                        c->write("SMPS0001^OK|5|x$");
                    else
                        c->write("S^OK$");
                });
            }
        });
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString script = dir.filePath(QStringLiteral("s.txt"));
        const QString record = dir.filePath(QStringLiteral("r.rec"));
        {
            // The block closes the file, so its text is on disk before the tool opens it.
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("LOGIN^x\nORDER^x\n");
        }
        args.replaceInStrings(QStringLiteral("SCRIPT"), script);
        int code = -1;
        // One device sends login, order, login, order. The first order loses its connection, which
        // leaves 4 requests, 3 answers, 1 error and 1 unknown outcome.
        const QString out =
            run(args + QStringList{"--port", QString::number(server.serverPort()), "--load", "1",
                                   "--requests", "4", "--duration", "30", "--record", record},
                &code);
        QVERIFY2(out.contains(QStringLiteral("요청 4, 응답 3,")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("오류 1, 시간초과 0, 결과 모름 1")), qPrintable(out));
        QCOMPARE(requests, heard);
        QFile f(record);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList outcomes; // step and outcome of each line
        // Lines that don't have exactly five words are skipped, among them the empty piece after
        // the last line break.
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> w = line.split(' ');
            if (w.size() == 5)
                outcomes << QString::fromLatin1(w[2] + ' ' + w[4]);
        }
        // Four requests give five lines: the break itself is recorded as an ERROR with step -1,
        // apart from the UNKNOWN of the order at step 1.
        QCOMPARE(outcomes, (QStringList{"0 OK", "1 UNKNOWN", "-1 ERROR", "0 OK", "1 OK"}));
    }

    // The picking system: its requests wait for nothing, and every "STS" is printed.
    void pickingSystemRole()
    {
        HubFixture f;
        auto protocol =
            std::make_unique<LinkTestProtocol>(QStringLiteral("STL"), QStringLiteral("STS"), -1, false);
        // Taken before the move, as the test still reads the handled counts after handing the
        // protocol to the hub.
        LinkTestProtocol* picking = protocol.get();
        f.hub.setProtocol(Kind::Picking, std::move(protocol));
        QProcess p;
        QVERIFY(start(p, {"--role", "picking", "--port", QString::number(f.hub.port(Kind::Picking)), "--send",
                          "STL0001^x", "--send", "STL0013|7|20240305|1^x", "--listen", "1"}));
        // Pushing earlier could reach no connection at all, or put the pushed messages ahead of
        // the second request in the transcript.
        QVERIFY(
            QTest::qWaitFor([&] { return picking->handled.value(QStringLiteral("STL0013")) == 1; }, 10000));
        f.hub.server(Kind::Picking).sendToAll(QStringLiteral("STS0002|1^7|가나상회|20240305|1|0|3$"));
        f.hub.server(Kind::Picking).sendToAll(QStringLiteral("STS0010^OK$"));
        int code = -1;
        const QString out = finish(p, &code);
        QCOMPARE(code, 0);
        // STL0013 has no reply, and no timeout message follows it. The last two lines are the ones
        // pushed above.
        QCOMPARE(out.split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{"> STL0001^x$", "< STS0001^OK$", "> STL0013|7|20240305|1^x$",
                              "< STS0002|1^7|가나상회|20240305|1|0|3$", "< STS0010^OK$"}));
    }

    // The picking phone picks both orders in picking by itself: every line reported as
    // ordered (the picking system hears each), then each order reported complete.
    void pickingPhoneRole()
    {
        HubFixture f;
        Database& db = f.t.db();
        addStaff(db, 5, QStringLiteral("홍길동"), QStringLiteral("123456"), QStringLiteral("010-1111-2222"));
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, sale_no, member_srl, sale_type,
            delivery_state, delivery_no) VALUES ('20240305', 1, 7, 0, 2, 1), ('20240305', 2, 8, 0, 2, 2))"));
        // The quantities cover the splits into boxes, balls and pieces: 30 with 24 per box and 6
        // per ball is 1|1|0, 3 of goods without box or ball sizes is 0|0|3, and 5 stays below one
        // ball.
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, sale_no, goods_srl, goods_name,
            box_in_ea, ball_in_ea, order_quantity, delivery_state) VALUES ('20240305', 1, 1, '새우깡', 24, 6, 30, 1),
            ('20240305', 1, 2, '감자깡', 0, 0, 3, 0), ('20240305', 2, 1, '새우깡', 24, 6, 5, 1))"));
        for (int g : {1, 2})
            addGoods(db, {.srl = g, .rackCol = QString::number(g)});
        FakePickingActions actions;
        f.hub.setProtocol(Kind::Smp, std::make_unique<SmartPickingProtocol>(actions));
        // Connected before the tool runs, so that it is there to hear the first picked line.
        auto pickingSystem = f.client(Kind::Picking);
        int code = -1;
        const QString out = run(
            {"--role", "phone", "--port", QString::number(f.hub.port(Kind::Smp)), "--pick", "123456"}, &code);
        QCOMPARE(code, 0);
        const QStringList lines = out.split(u'\n', Qt::SkipEmptyParts);
        // One full round of the first order. Between the two order lists its count goes from 0|2
        // to 2|2, one step for each line reported, while the second order stays at 0|1.
        QCOMPARE(
            lines.mid(0, 12),
            (QStringList{"> SMPL0001^123456$", "< SMPS0001^OK|5|홍길동$", "> SMPL0004^x$",
                         "< SMPS0004^1|7|x|x|20240305|1|0|2^2|8|x|x|20240305|2|0|1$", "> SMPL0002^7|0|9999$",
                         "< SMPS0002|20240305|1|7^1|새우깡|1|1|0|24|6|0|1|x|1^2|감자깡|0|0|3|0|0|0|2|x|0$",
                         "> SMPL0003|7|20240305|1|5|홍길동^1|1|1|0|1|1|0|24|6|0$", "< SMPS0003^OK$",
                         "> SMPL0003|7|20240305|1|5|홍길동^2|0|0|3|0|0|3|0|0|0$", "< SMPS0003^OK$",
                         "> SMPL0004^x$", "< SMPS0004^1|7|x|x|20240305|1|2|2^2|8|x|x|20240305|2|0|1$"}));
        QCOMPARE(lines.value(12), QStringLiteral("> SMPL0010|7|20240305|1|5|홍길동^x$"));
        // One "picked" for each line, two for the first order and one for the second, with the
        // confirmation after the last line of its order.
        QCOMPARE(actions.calls,
                 (QStringList{"picked 7 20240305 1", "picked 7 20240305 1", "confirm 20240305 1 0 5",
                              "picked 8 20240305 2", "confirm 20240305 2 0 5"}));
        // 30 + 3 + 5 = 38, the full ordered quantity. The lowest state being 2 shows that no line
        // was left at its starting 0 or 1.
        QCOMPARE(value(db, QStringLiteral(R"(SELECT SUM(delivery_quantity) || '|' || MIN(delivery_state)
            FROM "sale_detail_tmp")")),
                 QStringLiteral("38|2"));
        // The messages may still be on their way when the tool has exited, so the test waits for
        // all three.
        QVERIFY(pickingSystem->waitForReplies(3));
        QCOMPARE(pickingSystem->replies(),
                 (QStringList{"STS0013|7|20240305|1^OK|1$", "STS0013|7|20240305|1^OK|2$",
                              "STS0013|8|20240305|2^OK|1$"}));
    }

    // Bad arguments end the tool with code 2 and a message naming the cause. No server is started
    // here, so the refusal can't depend on a connection.
    void refusesOutOfBoundLoad()
    {
        int code = -1;
        const QString out = run({"--role", "pda", "--load", "501", "--send", "OUTPS0000|5^x"}, &code);
        QCOMPARE(code, 2);
        QVERIFY(out.contains(QStringLiteral("--load")));
        // A reversed range, a missing upper end, a word and a third number. They come through
        // --send, so commands are checked there as they are in a script.
        for (const char* sleep : {"!sleep 30-10", "!sleep 10-", "!sleep x", "!sleep 1-2-3"}) {
            const QString refused = run({"--role", "pda", "--send", sleep}, &code);
            QCOMPARE(code, 2);
            QVERIFY2(refused.contains(QStringLiteral("알 수 없는 명령")), qPrintable(refused));
        }
    }
};

QTEST_GUILESS_MAIN(TestDevsim)
#include "test_devsim.moc"
