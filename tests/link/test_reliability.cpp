#include "link_fixture.h"

#include <QRandomGenerator>

using namespace velmora;
using namespace velmora::test;
using Kind = DeviceHub::Kind;

// A live server under abuse: garbage, megabyte lines, invalid CP949 and abrupt
// disconnects, while a well-behaved PDA keeps getting the right answers and no change is
// ever stored half done.
class TestReliability : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wellBehavedDeviceIsServedThroughAbuse()
    {
        HubFixture f;
        QRandomGenerator rng(20240305);
        auto good = f.client(Kind::Pda);
        good->send(QStringLiteral("OUTPS0001^5|010-1111-2222|홍길동$"));
        QVERIFY(good->waitForReplies(1));

        auto randomBytes = [&](int n, bool highOnly) {
            QByteArray b(n, '\0');
            for (char& c : b)
                c = char(highOnly ? 0x80 + rng.bounded(0x80) : rng.bounded(256));
            return b;
        };

        std::vector<std::unique_ptr<TestClient>> abusers;
        QStringList expected{QStringLiteral("OUTS0001^OK$")};
        for (int round = 0; round < 40; ++round) {
            auto bad = f.client(Kind::Pda);
            switch (round % 5) {
            case 0: // garbage with separators and quotes sprinkled in
                for (int i = 0; i < 5; ++i) {
                    QByteArray b = randomBytes(2000, false);
                    b.append("$^|'\"$");
                    bad->sendRaw(b);
                }
                break;
            case 1: // a line of megabytes
                bad->sendRaw(QByteArray(3 << 20, 'B') + "$");
                break;
            case 2: // invalid CP949 inside a well-formed request
                bad->sendRaw("OUTPS0099|5^" + randomBytes(500, true) + "|\x81$\xff\xfe$");
                break;
            case 3: { // logs in, starts a change and vanishes mid-text
                bad->send(QStringLiteral("OUTPS0001^9|010-9999-0000|사라짐$"));
                QVERIFY(bad->waitForReplies(1));
                bad->send(QStringLiteral("OUTPS0050|9^FAIL|gone%1$OUTPS0050|9^OK|ha").arg(round));
                bad->socket.abort();
                break;
            }
            case 4: // failing changes from a logged-in device, then a reset
                bad->send(
                    QStringLiteral("OUTPS0001^8|010-8888-0000|실패$OUTPS0050|8^FAIL|bad%1$").arg(round));
                QVERIFY(bad->waitForReplies(2));
                bad->socket.abort();
                break;
            }
            abusers.push_back(std::move(bad));

            const bool fail = rng.bounded(3) == 0;
            good->send(QStringLiteral("OUTPS0050|5^%1|good%2$OUTPS0000|5^x$")
                           .arg(fail ? QStringLiteral("FAIL") : QStringLiteral("OK"))
                           .arg(round));
            expected << (fail ? QStringLiteral("OUTS0050^NO$") : QStringLiteral("OUTS0050^OK$"))
                     << QStringLiteral("OUTS0000^OK$");
            QVERIFY2(good->waitForReplies(int(expected.size())), qPrintable(QString::number(round)));
        }
        QCOMPARE(good->replies(), expected);
        QCOMPARE(good->socket.state(), QAbstractSocket::ConnectedState);

        // The abusers are gone or harmless; the server still serves newcomers.
        for (auto& a : abusers)
            a->socket.abort();
        QTRY_COMPARE(f.hub.server(Kind::Pda).connectionCount(), 1);
        auto fresh = f.client(Kind::Pda);
        fresh->send(QStringLiteral("OUTPS0000|0^x$"));
        QVERIFY(fresh->waitForReplies(1));

        // Every change is whole or absent.
        QVERIFY(!f.t.db().inTransaction());
        QSqlQuery q =
            f.t.db().select(QStringLiteral(R"(SELECT login_note FROM "TLogin_Log" WHERE login_type = 99)"));
        QHash<QString, QSet<QString>> halves;
        while (q.next()) {
            const QString note = q.value(0).toString();
            halves[note.section(u'/', 0, 0)].insert(note.section(u'/', 1));
        }
        QVERIFY(!halves.isEmpty());
        for (auto it = halves.cbegin(); it != halves.cend(); ++it)
            QVERIFY2(it.value() == (QSet<QString>{"1", "2"}), qPrintable(it.key()));
        for (const QString& key : halves.keys())
            QVERIFY2(!key.startsWith(u"gone") && !key.startsWith(u"bad"), qPrintable(key));
    }
};

QTEST_GUILESS_MAIN(TestReliability)
#include "test_reliability.moc"
