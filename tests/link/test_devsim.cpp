#include "link_fixture.h"

#include <QProcess>
#include <QTemporaryFile>

using namespace velmora;
using namespace velmora::test;
using Kind = DeviceHub::Kind;

// The device simulator against a live hub in this process (its event loop keeps turning
// while the tool runs).
class TestDevsim : public QObject
{
    Q_OBJECT

    QString run(const QStringList& args, int* exitCode)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(qEnvironmentVariable("VELMORA_BINARY_DIR") + QStringLiteral("/velmora-devsim"), args);
        if (!p.waitForStarted(5000))
            return QStringLiteral("<not started>");
        if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000))
            p.kill();
        *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
    }

private Q_SLOTS:
    void scriptedSession()
    {
        HubFixture f;
        QTemporaryFile script;
        QVERIFY(script.open());
        script.write(QStringLiteral("# 로그인부터\n"
                                    "OUTPS0001^5|010-1111-2222|홍길동$\r\n"
                                    "!sleep 20\n"
                                    "\n"
                                    "OUTPS0099|5^사과|'a|b'\n"
                                    "OUTPS0000|5^x^y\n"
                                    "OUTPS0000|5\n")
                         .toUtf8());
        script.flush();
        int code = -1;
        const QString out = run({"--port", QString::number(f.hub.port(Kind::Pda)), "--script",
                                 script.fileName(), "--timeout", "300", "--send", "OUTPS0007|6^x"},
                                &code);
        QCOMPARE(code, 0);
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
        QVERIFY2(out.contains(QStringLiteral("p99")), qPrintable(out));
    }

    void refusesOutOfBoundLoad()
    {
        int code = -1;
        const QString out = run({"--role", "pda", "--load", "501", "--send", "OUTPS0000|5^x"}, &code);
        QCOMPARE(code, 2);
        QVERIFY(out.contains(QStringLiteral("--load")));
    }
};

QTEST_GUILESS_MAIN(TestDevsim)
#include "test_devsim.moc"
