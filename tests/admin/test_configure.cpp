// velmora-admin configure: a new client PC's settings file, with the database password
// taken from standard input only.

#include "core/settings_file.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

// Each slot runs the real velmora-admin on a settings file in a temporary directory. The good
// cases read the file back through readLocalSettings, so what configure writes is checked against
// the reader the programs use.
class TestConfigure : public QObject
{
    Q_OBJECT

    struct Run
    {
        // The program's exit code, or -1 after a crash, so that a crash is not taken for a
        // refusal.
        int code;
        // Kept apart, unlike in the backup test: one slot searches standard output for the
        // password, another needs a message on standard error.
        QString out, err;
    };
    // The input stands for what a user would type or pipe in: the database password and a line
    // end.
    Run run(const QString& ini, const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        p.start(qEnvironmentVariable("VELMORA_BINARY_DIR") + QStringLiteral("/velmora-admin"),
                QStringList{QStringLiteral("--config"), ini, QStringLiteral("configure")} + args);
        p.write(input);
        // Ends standard input once the bytes are written. Without it a program that reads to the
        // end would sit there until the wait below runs out.
        p.closeWriteChannel();
        p.waitForFinished(30000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

private Q_SLOTS:
    void writesAClientOfAPostgresCentre()
    {
        QTemporaryDir dir;
        // The directory "sub" does not exist yet; configure has to make it.
        const QString ini = dir.filePath(QStringLiteral("sub/wexa_cver.ini"));
        // The password contains ";", "=" and a space, which mean something in an INI file or are
        // easily lost there. It has to come back unchanged, without the line end that closes it.
        Run r = run(ini,
                    {QStringLiteral("--server"), QStringLiteral("10.0.0.5"), QStringLiteral("--name"),
                     QStringLiteral("wexa"), QStringLiteral("--user"), QStringLiteral("office"),
                     QStringLiteral("--port"), QStringLiteral("5433")},
                    "s3cret; with=signs\n");
        QCOMPARE(r.code, 0);
        QVERIFY(!r.out.contains(QStringLiteral("s3cret")));
        LocalSettings s;
        QVERIFY(readLocalSettings(ini, s));
        QCOMPARE(s.serverAddress, QStringLiteral("10.0.0.5"));
        // No --mode was given, so the station is a client.
        QCOMPARE(s.stationMode, QStringLiteral("C"));
        QCOMPARE(s.db.driver, QStringLiteral("QPSQL"));
        QCOMPARE(s.db.name, QStringLiteral("wexa"));
        QCOMPARE(s.db.user, QStringLiteral("office"));
        QCOMPARE(s.db.port, 5433);
        QCOMPARE(s.db.password, QStringLiteral("s3cret; with=signs"));
        // The file holds the database password, so group and others get no read permission.
        QCOMPARE(QFileInfo(ini).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());

        // Run again as a server with an empty password line: the stored one stays.
        r = run(ini,
                {QStringLiteral("--server"), QStringLiteral("db.centre"), QStringLiteral("--mode"),
                 QStringLiteral("s")},
                "\n");
        QCOMPARE(r.code, 0);
        QVERIFY(readLocalSettings(ini, s));
        QCOMPARE(s.serverAddress, QStringLiteral("db.centre"));
        // The mode was given as a small "s" and is stored as a capital.
        QCOMPARE(s.stationMode, QStringLiteral("S"));
        QCOMPARE(s.db.password, QStringLiteral("s3cret; with=signs"));

        // A primary and its standby, a port each.
        r = run(ini,
                {QStringLiteral("--server"), QStringLiteral("db1.centre,10.0.0.6"), QStringLiteral("--port"),
                 QStringLiteral("5432, 6432")},
                "\n");
        QCOMPARE(r.code, 0);
        QVERIFY(readLocalSettings(ini, s));
        QCOMPARE(s.db.host, QStringLiteral("db1.centre,10.0.0.6"));
        // The space after the comma in "5432, 6432" is dropped. The extra parentheses keep the
        // macro from splitting its arguments at the comma in the braces.
        QCOMPARE(s.db.ports, (QList<int>{5432, 6432}));
    }

    // Written by hand, unquoted: QSettings would read a value with commas as a list.
    void listsWrittenByHand()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("wexa_cver.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "[SERVER_IP]\nIP=db1.centre,10.0.0.6\n[DATABASE]\nDriver=QPSQL\nPort=5432,6432\nPassword=a,b\n");
        // f lives until the end of the slot, so it is closed by hand; the reader opens the file
        // itself and would miss buffered bytes.
        f.close();
        LocalSettings s;
        QVERIFY(readLocalSettings(ini, s));
        QCOMPARE(s.db.host, QStringLiteral("db1.centre,10.0.0.6"));
        QCOMPARE(s.db.ports, (QList<int>{5432, 6432}));
        // Read as a list, the password would come apart at its comma.
        QCOMPARE(s.db.password, QStringLiteral("a,b"));
    }

    // The staff password key lives beside the settings file, readable by its owner only:
    // made on the first station, copied to the next with --key-file, kept when there.
    // TLS settings go with the database's.
    void keyFileAndTls()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("a/wexa_cver.ini"));
        const QString cert = dir.filePath(QStringLiteral("root.crt"));
        // Only creates an empty file. A certificate path has to exist, as the refusals below show,
        // but its content is not looked at here.
        QFile(cert).open(QIODevice::WriteOnly);
        Run r = run(first,
                    {QStringLiteral("--server"), QStringLiteral("10.0.0.5"), QStringLiteral("--ssl-mode"),
                     QStringLiteral("verify-full"), QStringLiteral("--ssl-root-cert"), cert},
                    "\n");
        QCOMPARE(r.code, 0);
        // Expected in the directory of the settings file, here "a", and named in the output so
        // that the user knows which file to copy to the next station.
        const QString key = dir.filePath(QStringLiteral("a/velmora.key"));
        QVERIFY2(r.out.contains(key), qPrintable(r.out));
        // Masks out reading and writing by the owner; whatever is left, execute bits included,
        // must be unset. Qt reports the owner's rights and the current user's separately, hence
        // both pairs.
        QCOMPARE(QFileInfo(key).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser |
                                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner),
                 QFileDevice::Permissions());
        LocalSettings s;
        QVERIFY(readLocalSettings(first, s));
        QCOMPARE(s.db.staffKey.size(), 32);
        QCOMPARE(s.db.sslMode, QStringLiteral("verify-full"));
        QCOMPARE(s.db.sslRootCert, cert);
        // Copied out because s is filled again by the later reads.
        const QByteArray centreKey = s.db.staffKey;

        // Again: the key stays.
        QCOMPARE(run(first, {QStringLiteral("--server"), QStringLiteral("10.0.0.5")}, "\n").code, 0);
        QVERIFY(readLocalSettings(first, s));
        QCOMPARE(s.db.staffKey, centreKey);

        // The next station takes the centre's key.
        const QString second = dir.filePath(QStringLiteral("b/wexa_cver.ini"));
        QCOMPARE(
            run(second,
                {QStringLiteral("--server"), QStringLiteral("10.0.0.5"), QStringLiteral("--key-file"), key},
                "\n")
                .code,
            0);
        QVERIFY(readLocalSettings(second, s));
        QCOMPARE(s.db.staffKey, centreKey);
        // The second station got the key but no TLS options: --key-file does not bring the first
        // station's settings along. s held "verify-full" earlier, so this also shows that reading
        // replaces an old value.
        QCOMPARE(s.db.sslMode, QString());
    }

    // Each row is a complete set of options with one thing wrong. Most bring a usable server, so
    // that the refusal comes from the option named and not from a missing --server.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("password on the command line")
            << QStringList{QStringLiteral("--server"), QStringLiteral("10.0.0.5"),
                           QStringLiteral("--password"), QStringLiteral("x")};
        QTest::newRow("no server") << QStringList{};
        // Looks like an IPv4 address, but 256 does not fit into one of its four parts.
        QTest::newRow("bad server") << QStringList{QStringLiteral("--server"), QStringLiteral("10.0.0.256")};
        QTest::newRow("bad mode") << QStringList{QStringLiteral("--server"), QStringLiteral("h"),
                                                 QStringLiteral("--mode"), QStringLiteral("X")};
        // Ports end at 65535.
        QTest::newRow("bad port") << QStringList{QStringLiteral("--server"), QStringLiteral("h"),
                                                 QStringLiteral("--port"), QStringLiteral("70000")};
        QTest::newRow("empty server in a list")
            << QStringList{QStringLiteral("--server"), QStringLiteral("db1,,db2")};
        // Three ports for two servers; the matching pair of two and two is accepted in the first
        // slot.
        QTest::newRow("more ports than servers")
            << QStringList{QStringLiteral("--server"), QStringLiteral("db1,db2"), QStringLiteral("--port"),
                           QStringLiteral("5432,5433,5434")};
        // One bad entry spoils the list, even though 5432 before it is fine.
        QTest::newRow("bad port in a list")
            << QStringList{QStringLiteral("--server"), QStringLiteral("db1,db2"), QStringLiteral("--port"),
                           QStringLiteral("5432,x")};
        QTest::newRow("bad TLS mode") << QStringList{QStringLiteral("--server"), QStringLiteral("h"),
                                                     QStringLiteral("--ssl-mode"), QStringLiteral("on")};
        QTest::newRow("missing root certificate")
            << QStringList{QStringLiteral("--server"), QStringLiteral("h"), QStringLiteral("--ssl-root-cert"),
                           QStringLiteral("/nonexistent/root.crt")};
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("wexa_cver.ini"));
        // A password is supplied every time, so its absence cannot be the reason for the refusal.
        const Run r = run(ini, args, "pw\n");
        QCOMPARE(r.code, 1);
        QVERIFY(!r.err.isEmpty());
        // Everything is checked before anything is written: a refused run leaves no settings file
        // behind, not even a partial one.
        QVERIFY(!QFileInfo::exists(ini));
    }
};

QTEST_GUILESS_MAIN(TestConfigure)
#include "test_configure.moc"
