#include "core/database.h"
#include "core/db_notifications.h"
#include "core/schema.h"
#include "support/hub_process.h"
#include "support/test_db.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <thread>

using namespace velmora;
using velmora::test::TestDatabase;

class TestDatabaseRoutines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void openQueryAndQueryValue()
    {
        TestDatabase t;
        Database& db = t.db();
        QSqlQuery q;
        QCOMPARE(db.OpenQuery(q, QStringLiteral("SELECT nonsense FROM \"nowhere\"")), QStringLiteral("-1"));
        QVERIFY(!q.isActive());
        QCOMPARE(db.OpenQuery(q, QStringLiteral(R"(SELECT maker_srl FROM "maker")")), QStringLiteral("0"));
        QVERIFY(!q.next());

        QString status = QStringLiteral("x");
        QCOMPARE(db.QueryValue(QStringLiteral(R"(SELECT name FROM "maker" WHERE maker_srl = :vsrl)"),
                               {{"vsrl", 9}}, QStringLiteral("0"), &status),
                 QStringLiteral("0"));
        QCOMPARE(status, QStringLiteral("0"));
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "maker" (maker_srl, name) VALUES (:vsrl, :vname))"),
                       {{"vsrl", 9}, {"vname", QStringLiteral("  농심 ")}});
        QCOMPARE(db.QueryValue(QStringLiteral(R"(SELECT name FROM "maker" WHERE maker_srl = :vsrl)"),
                               {{"vsrl", 9}}, QStringLiteral("0"), &status),
                 QStringLiteral("농심"));
        QCOMPARE(status, QString());
        QVERIFY_THROWS_EXCEPTION(DbError, db.QueryValue(QStringLiteral("SELECT x FROM \"nowhere\""), {}));
        QVERIFY_THROWS_EXCEPTION(DbError, db.ExecCommand(QStringLiteral("DELETE FROM \"nowhere\"")));
    }

    void boundValuesStayValues()
    {
        TestDatabase t;
        Database& db = t.db();
        const QString evil = QStringLiteral("x'); DROP TABLE \"maker\"; --");
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "maker" (maker_srl, name) VALUES (2, :vname))"),
                       {{"vname", evil}});
        QCOMPARE(db.QueryValue(QStringLiteral(R"(SELECT name FROM "maker" WHERE maker_srl = 2)"), {}), evil);
        // one name bound at every occurrence
        QCOMPARE(
            db.QueryValue(QStringLiteral("SELECT CAST(:va AS BIGINT) + CAST(:va AS BIGINT)"), {{"va", 21}}),
            QStringLiteral("42"));
    }

    void likeEscapes()
    {
        TestDatabase t;
        Database& db = t.db();
        for (auto [srl, name] : {std::pair{1, "100%"}, {2, "1000"}, {3, "a_b"}, {4, "axb"}})
            db.ExecCommand(QStringLiteral(R"(INSERT INTO "maker" (maker_srl, name) VALUES (:vsrl, :vname))"),
                           {{"vsrl", srl}, {"vname", QString::fromUtf8(name)}});
        auto count = [&](const QString& text) {
            return db.QueryValue(
                QStringLiteral(R"(SELECT COUNT(*) FROM "maker" WHERE name LIKE :vkey ESCAPE '\')"),
                {{"vkey", Database::likePattern(text)}});
        };
        QCOMPARE(count(QStringLiteral("100%")), QStringLiteral("1"));
        QCOMPARE(count(QStringLiteral("a_")), QStringLiteral("1"));
        QCOMPARE(count(QStringLiteral("1")), QStringLiteral("2"));
    }

    void transactionsJoin()
    {
        TestDatabase t;
        Database& db = t.db();
        const QString insert = QStringLiteral(R"(INSERT INTO "maker" (maker_srl, name) VALUES (:vsrl, 'm'))");
        const QString count = QStringLiteral(R"(SELECT COUNT(*) FROM "maker")");
        db.StartWork();
        db.ExecCommand(insert, {{"vsrl", 1}});
        db.StartWork(); // joins
        db.ExecCommand(insert, {{"vsrl", 2}});
        db.CommitWork(); // commits the outer changes too
        QVERIFY(!db.inTransaction());
        db.RollbackWork();
        QCOMPARE(db.QueryValue(count, {}), QStringLiteral("2"));

        {
            Transaction outer(db);
            db.ExecCommand(insert, {{"vsrl", 3}});
            {
                Transaction inner(db);
                db.ExecCommand(insert, {{"vsrl", 4}});
                inner.commit(); // leaves the commit to the owner
            }
            QVERIFY(db.inTransaction());
        } // not committed: both rows go
        QCOMPARE(db.QueryValue(count, {}), QStringLiteral("2"));

        Transaction outer(db);
        db.ExecCommand(insert, {{"vsrl", 5}});
        {
            Transaction inner(db); // fails without commit: the whole is unfit
        }
        QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
        QCOMPARE(db.QueryValue(count, {}), QStringLiteral("2"));
    }

    void serverClock()
    {
        TestDatabase t;
        Database& db = t.db();
        const ServerStamp now = db.ServerDateTime();
        QCOMPARE(now.date.size(), 8);
        QCOMPARE(now.time.size(), 6);
        db.pinClock(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7)));
        QCOMPARE(db.ServerDateTime().date, QStringLiteral("20260301"));
        QCOMPARE(db.ServerDateTime().time, QStringLiteral("090507"));
    }

    void nextSerial()
    {
        TestDatabase t;
        Database& db = t.db();
        QCOMPARE(db.NextSerial(QStringLiteral("member_group"), QStringLiteral("member_group_srl")), 1);
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "member_group" (member_group_srl, group_name) VALUES (7, 'g'))"));
        QCOMPARE(db.NextSerial(QStringLiteral("member_group"), QStringLiteral("member_group_srl")), 8);
        QCOMPARE(db.NextSerial(QStringLiteral("member_group"), QStringLiteral("member_group_srl"),
                               QStringLiteral("group_type = :vt"), {{"vt", 5}}),
                 1);
        QVERIFY_THROWS_EXCEPTION(DbError, db.NextSerial(QStringLiteral("x; DROP"), QStringLiteral("y")));
    }

    // Two workstations allocating keys at once never store the same number.
    void racingKeyAllocation()
    {
        TestDatabase t;
        constexpr int perWorker = 40;
        auto worker = [&t]() {
            auto db = t.secondConnection();
            for (int i = 0; i < perWorker; ++i) {
                Transaction tx(*db);
                const qint64 srl = db->NextSerial(QStringLiteral("maker"), QStringLiteral("maker_srl"));
                db->ExecCommand(
                    QStringLiteral(R"(INSERT INTO "maker" (maker_srl, name) VALUES (:vsrl, 'r'))"),
                    {{"vsrl", srl}});
                tx.commit();
            }
        };
        std::exception_ptr failure;
        auto guarded = [&]() {
            try {
                worker();
            } catch (...) {
                failure = std::current_exception();
            }
        };
        std::thread a(guarded), b(guarded);
        a.join();
        b.join();
        QVERIFY(!failure);
        QCOMPARE(t.db().QueryValue(QStringLiteral(R"(SELECT COUNT(DISTINCT maker_srl) FROM "maker")"), {}),
                 QString::number(2 * perWorker));
    }

    // The hub and the office write to one SQLite file from one program: a writer waiting
    // while the other's transaction runs goes next, even when the other starts its next
    // transaction at once (SQLite's own busy wait would let it starve); one that gives up
    // waiting does not hold up those behind it.
    void writersOfOneProgramTakeTurns()
    {
        if (velmora::test::usingPostgres())
            QSKIP("PostgreSQL writers wait on row locks, not on the file");
        TestDatabase t;
        Database& office = t.db();
        auto addMaker = [](Database& db, const QString& name) {
            const qint64 srl = db.NextSerial(QStringLiteral("maker"), QStringLiteral("maker_srl"));
            db.ExecCommand(QStringLiteral(R"(INSERT INTO "maker" (maker_srl, name) VALUES (:vsrl, :vname))"),
                           {{"vsrl", srl}, {"vname", name}});
        };
        office.StartWork();
        addMaker(office, QStringLiteral("office-1"));
        std::exception_ptr failure;
        std::thread hubWrite([&] {
            try {
                auto hub = t.secondConnection(); // a connection belongs to its thread
                Transaction tx(*hub);
                addMaker(*hub, QStringLiteral("hub"));
                tx.commit();
            } catch (...) {
                failure = std::current_exception();
            }
        });
        QTest::qWait(300); // the hub is waiting by now
        office.CommitWork();
        office.StartWork();
        addMaker(office, QStringLiteral("office-2"));
        office.CommitWork();
        hubWrite.join();
        QVERIFY(!failure);
        QCOMPARE(office.QueryValue(QStringLiteral(R"(SELECT maker_srl FROM "maker" WHERE name = 'hub')"), {}),
                 QStringLiteral("2"));

        DbConfig impatient = t.config();
        impatient.lockTimeoutMs = 100;
        Database quick(impatient);
        QVERIFY(quick.open());
        office.StartWork();
        QVERIFY_THROWS_EXCEPTION(DbError, quick.StartWork());
        QVERIFY(!quick.inTransaction());
        office.CommitWork();
        auto later = t.secondConnection();
        Transaction after(*later); // not held up by the abandoned turn
        addMaker(*later, QStringLiteral("after"));
        after.commit();
    }

    // What a program connection acknowledged survives a power cut: WAL with full sync.
    void sqliteCommitsDurably()
    {
        if (velmora::test::usingPostgres())
            QSKIP("the server's own settings decide its durability");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        DbConfig config;
        config.path = dir.filePath(QStringLiteral("centre.db"));
        Database db(config);
        QVERIFY(db.open());
        QCOMPARE(db.QueryValue(QStringLiteral("PRAGMA journal_mode"), {}), QStringLiteral("wal"));
        QCOMPARE(db.QueryValue(QStringLiteral("PRAGMA synchronous"), {}), QStringLiteral("2")); // FULL
        db.close();
        db.EnsureConnected(); // a reopened connection sets it again
        QCOMPARE(db.QueryValue(QStringLiteral("PRAGMA synchronous"), {}), QStringLiteral("2"));
    }

    void reconnectsAfterLoss()
    {
        TestDatabase t;
        Database& db = t.db();
        db.close();
        db.EnsureConnected();
        QCOMPARE(db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "maker")"), {}), QStringLiteral("0"));
        if (velmora::test::usingPostgres()) {
            // the server drops us, as after a restart
            const QString pid = db.QueryValue(QStringLiteral("SELECT pg_backend_pid()"), {});
            auto killer = t.secondConnection();
            killer->QueryValue(QStringLiteral("SELECT pg_terminate_backend(CAST(:vpid AS INTEGER))"),
                               {{"vpid", pid}});
            QVERIFY(!db.handle().exec(QStringLiteral("SELECT 1")).isActive());
            QTest::qWait(300); // a link that answered a moment ago is not asked again
            db.EnsureConnected();
            QCOMPARE(db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "maker")"), {}),
                     QStringLiteral("0"));
        }
    }

    // The live boards' feed: an order change names the order once its transaction commits,
    // on the channel of its schema; a connection the server dropped listens again.
    void orderChangePayloads()
    {
        const auto c = ParseOrderChange(QStringLiteral("20240305|17|4242"));
        QVERIFY(c);
        QCOMPARE(c->regdate, QStringLiteral("20240305"));
        QCOMPARE(c->saleNo, 17);
        QCOMPARE(c->backend, 4242);
        for (const char* other : {"picking", "20240305|17", "20240305|x|4242", "|17|4242", "a|1|2|3"})
            QVERIFY2(!ParseOrderChange(QString::fromLatin1(other)), other);
    }

    void notificationsNameTheOrderOnCommit()
    {
        TestDatabase t;
        Database& db = t.db();
        DbNotifications feed(db);
        const QString orders = QString::fromLatin1(velmora::kOrderChannel);
        if (!velmora::test::usingPostgres()) {
            QVERIFY(!feed.listen(orders)); // SQLite: one PC, nothing to hear
            return;
        }
        feed.setCheckInterval(100);
        QVERIFY(feed.listen(orders));
        QSignalSpy heard(&feed, &DbNotifications::notified);
        QSignalSpy again(&feed, &DbNotifications::reconnected);
        auto other = t.secondConnection();
        const QString addOrder = QStringLiteral(
            R"(INSERT INTO "sale_master_tmp" (regdate, sale_no, member_srl) VALUES ('20240305', 7, 1))");
        const QString addLine = QStringLiteral(
            R"(INSERT INTO "sale_detail_tmp" (regdate, sale_no, goods_srl) VALUES ('20240305', 7, :vgoods))");

        other->StartWork();
        other->ExecCommand(addOrder);
        other->RollbackWork();
        {
            Transaction tx(*other);
            other->ExecCommand(addOrder);
            other->ExecCommand(addLine, {{"vgoods", 1}});
            other->ExecCommand(addLine, {{"vgoods", 2}});
            QTest::qWait(200);
            QCOMPARE(heard.count(), 0); // nothing before the commit, nothing of the rollback
            tx.commit();
        }
        QTRY_COMPARE(heard.count(), 1); // order and lines of one transaction: one notification
        const QString writer = other->QueryValue(QStringLiteral("SELECT pg_backend_pid()"), {});
        QCOMPARE(heard[0], (QVariantList{orders, QString(QStringLiteral("20240305|7|") + writer)}));
        // the owner's own changes name its connection, which it can tell
        db.ExecCommand(QStringLiteral(R"(UPDATE "sale_master_tmp" SET sale_price = 5 WHERE sale_no = 7)"));
        QTRY_COMPARE(heard.count(), 2);
        QCOMPARE(heard[1][1].toString(), QStringLiteral("20240305|7|%1").arg(feed.ownBackend()));
        // another schema (another centre) is another channel
        TestDatabase elsewhere;
        elsewhere.db().ExecCommand(addOrder);
        QTest::qWait(300);
        QCOMPARE(heard.count(), 2);

        // the server drops the listening connection: the next check makes it anew and listens again
        const qint64 listener = feed.listenerBackend();
        QVERIFY(listener > 0);
        other->QueryValue(QStringLiteral("SELECT pg_terminate_backend(CAST(:vpid AS INTEGER))"),
                          {{"vpid", listener}});
        QTRY_COMPARE(again.count(), 1);
        other->ExecCommand(
            QStringLiteral(R"(UPDATE "sale_detail_tmp" SET delivery_state = 2 WHERE goods_srl = 2)"));
        QTRY_COMPARE(heard.count(), 3);
        QCOMPARE(heard[2], (QVariantList{orders, QString(QStringLiteral("20240305|7|") + writer)}));

        // what a client station has for the picking system, sent on its own channel
        const QString picking = QString::fromLatin1(velmora::kPickingChannel);
        QVERIFY(feed.listen(picking));
        DbNotifications::notify(*other, picking, QStringLiteral("STS0003^OK$"));
        QTRY_COMPARE(heard.count(), 4);
        QCOMPARE(heard[3], (QVariantList{picking, QStringLiteral("STS0003^OK$")}));
    }

    // The listening link goes silent (its server process stops, nothing is closed): the
    // owner's thread keeps turning, the silent link is given up after its deadline and a
    // new one listens; closing does not wait for the silent one either.
    void silentListenerNeverHoldsTheOwner()
    {
        if (!velmora::test::usingPostgres())
            QSKIP("notifications are PostgreSQL's");
        TestDatabase t;
        auto feed = std::make_unique<DbNotifications>(t.db());
        const QString orders = QString::fromLatin1(velmora::kOrderChannel);
        feed->setCheckInterval(100);
        feed->setCheckDeadline(500);
        QVERIFY(feed->listen(orders));
        QSignalSpy heard(feed.get(), &DbNotifications::notified);
        QSignalSpy again(feed.get(), &DbNotifications::reconnected);
        const qint64 silent = feed->listenerBackend();
        QVERIFY(silent > 0);

        qint64 longest = 0;
        QElapsedTimer sinceTick;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, sinceTick.restart()); });
        {
            // goes on by itself after 6 s: a thread held by the silent link would be held that long
            velmora::test::StoppedProcess stopped(silent, 6000);
            if (!stopped.stopped())
                QSKIP("the database server's processes cannot be stopped from here");
            sinceTick.start();
            tick.start(20);
            QTRY_VERIFY_WITH_TIMEOUT(again.count() == 1, 5000);
            QVERIFY(feed->listenerBackend() != silent);
            auto other = t.secondConnection();
            DbNotifications::notify(*other, orders, QStringLiteral("picking"));
            QTRY_COMPARE(heard.count(), 1);

            // a check in flight on a silent link again, then the owner closes: at once
            const qint64 second = feed->listenerBackend();
            velmora::test::StoppedProcess alsoStopped(second, 6000);
            QTest::qWait(200);
            QElapsedTimer closing;
            closing.start();
            feed.reset();
            QVERIFY2(closing.elapsed() < 1000, qPrintable(QString::number(closing.elapsed())));
            tick.stop();
        }
        // generous for a loaded machine; a thread held by the silent link waits 6 s
        QVERIFY2(longest < 1500, qPrintable(QString::number(longest)));
    }

    // Several database servers: the connection names each host with its port, refuses a
    // list that libpq would read otherwise, and no value can add a parameter of its own.
    void postgresParametersFromSettings_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QList<int>>("ports");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("expected"); // part of the connection string, or of the error
        QTest::newRow("one server")
            << "192.168.0.10" << QList<int>{} << "dba"
            << "host='192.168.0.10' port='5432' dbname='wexa' user='dba' target_session_attrs='read-write' "
               "connect_timeout='3' keepalives='1' keepalives_idle='5' keepalives_interval='1' "
               "keepalives_count='3' tcp_user_timeout='6000'";
        QTest::newRow("two servers, one port") << " db1 , db2 " << QList<int>{} << "dba"
                                               << "host='db1,db2' port='5432' ";
        QTest::newRow("a port each") << "db1,db2" << QList<int>{6432, 5433} << "dba"
                                     << "host='db1,db2' port='6432,5433' ";
        QTest::newRow("quote, blank and backslash") << "db1" << QList<int>{} << "o'q \\x port=1"
                                                    << " user='o\\'q \\\\x port=1' ";
        QTest::newRow("empty server in the list")
            << "db1,,db2" << QList<int>{} << "dba"
            << "설정 파일 [SERVER_IP]의 IP \"db1,,db2\"에 빈 서버 주소가 있습니다.";
        QTest::newRow("ports do not match the servers") << "db1,db2" << QList<int>{5432, 5433, 5434} << "dba"
                                                        << "(서버 2개, 포트 3개)";
        QTest::newRow("a port that is none")
            << "db1,db2" << QList<int>{5432, 0} << "dba"
            << "설정 파일 [DATABASE]의 Port에 쓸 수 없는 포트 번호가 있습니다";
    }
    void postgresParametersFromSettings()
    {
        QFETCH(QString, host);
        QFETCH(QList<int>, ports);
        QFETCH(QString, user);
        QFETCH(QString, expected);
        DbConfig c;
        c.driver = QStringLiteral("QPSQL");
        c.host = host;
        c.ports = ports;
        c.user = user;
        QString error;
        const PgParameters parameters = PostgresParameters(c, &error);
        const QString conninfo = PostgresConninfo(parameters) + u' ';
        QVERIFY2(conninfo.contains(expected) || error.contains(expected), qPrintable(conninfo + error));
    }

    // Through the driver: a password and a certificate path holding a quote and a blank
    // reach libpq as the values they are (the test server trusts loopback, so a password
    // read as "port=1" would be the one thing to fail here).
    void oddValuesStayValues()
    {
        if (!test::usingPostgres() || qEnvironmentVariableIsEmpty("VELMORA_TEST_PG_SSL_ROOT"))
            QSKIP("needs the test PostgreSQL server with TLS (VELMORA_TEST_PG_SSL_ROOT)");
        QTemporaryDir dir;
        const QString odd = dir.filePath(QStringLiteral("it's a root"));
        QVERIFY(QDir().mkpath(odd));
        QVERIFY(
            QFile::copy(qEnvironmentVariable("VELMORA_TEST_PG_SSL_ROOT"), odd + QStringLiteral("/root.crt")));
        DbConfig c = test::testConfig();
        c.password = QStringLiteral("x' port='1' dbname='nowhere");
        c.sslMode = QStringLiteral("verify-full");
        c.sslRootCert = odd + QStringLiteral("/root.crt");
        Database db(c);
        QString error;
        QVERIFY2(db.open(&error), qPrintable(error));
        QCOMPARE(db.QueryValue(QStringLiteral("SELECT current_database()"), {}), c.name);
    }

    // A primary and its standby on loopback: the program works on the one that takes writes
    // whichever way they are listed; when the primary dies and the standby is promoted,
    // the connection and the listening one follow it.
    void followsThePrimaryThroughAFailover()
    {
        if (!test::usingPostgres())
            QSKIP("PostgreSQL only");
        const QString script = qEnvironmentVariable("VELMORA_SOURCE_DIR", QStringLiteral(".")) +
                               QStringLiteral("/scripts/pg_standby_pair.sh");
        QTemporaryDir dir;
        const QString pairDir = dir.filePath(QStringLiteral("pair"));
        QList<int> ports;
        for (int i = 0; i < 2; ++i) {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            ports << probe.serverPort();
        }
        const int primary = ports[0], standby = ports[1];
        const auto pair = [&](const QStringList& args) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(script, args);
            return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        // The servers' own user (postgres, when the tests run as root) reaches its directories.
        QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeGroup | QFile::ExeOther);
        const auto stopPair = qScopeGuard([&] { pair({QStringLiteral("stop"), pairDir}); });
        QVERIFY(pair({QStringLiteral("start"), pairDir, QString::number(primary), QString::number(standby)}));

        DbConfig c;
        c.driver = QStringLiteral("QPSQL");
        c.host = QStringLiteral("127.0.0.1,127.0.0.1");
        c.name = QStringLiteral("velmora_test");
        c.user = QStringLiteral("dba");
        c.password = QStringLiteral("velmora-test");
        const QString port = QStringLiteral("SELECT inet_server_port()");
        for (const QList<int>& order : {QList<int>{standby, primary}, QList<int>{primary, standby}}) {
            c.ports = order;
            Database db(c);
            QString error;
            QVERIFY2(db.open(&error), qPrintable(error));
            QCOMPARE(db.QueryValue(port, {}).toInt(), primary);
        }
        c.ports = {primary, standby};
        {
            DbConfig standbyOnly = c;
            standbyOnly.host = QStringLiteral("127.0.0.1");
            standbyOnly.ports = {standby};
            Database db(standbyOnly);
            QVERIFY(!db.open()); // it answers, but takes no writes
        }

        Database db(c);
        QVERIFY(db.open());
        db.ExecCommand(QStringLiteral("CREATE TABLE kept (n INTEGER)"));
        db.ExecCommand(QStringLiteral("INSERT INTO kept VALUES (1)"));
        DbNotifications feed(db);
        feed.setCheckInterval(100);
        const QString orders = QString::fromLatin1(velmora::kOrderChannel);
        QVERIFY(feed.listen(orders));
        QSignalSpy heard(&feed, &DbNotifications::notified);
        QSignalSpy again(&feed, &DbNotifications::reconnected);

        QVERIFY(pair({QStringLiteral("kill-primary"), pairDir}));
        QTest::qWait(300); // a link that answered a moment ago is not asked again
        QVERIFY_THROWS_EXCEPTION(DbError, db.EnsureConnected()); // the standby still only reads
        QVERIFY(pair({QStringLiteral("promote"), pairDir}));
        db.EnsureConnected();
        QCOMPARE(db.QueryValue(port, {}).toInt(), standby);
        db.ExecCommand(QStringLiteral("INSERT INTO kept VALUES (2)"));
        QCOMPARE(db.QueryValue(QStringLiteral("SELECT SUM(n) FROM kept"), {}), QStringLiteral("3"));
        QTRY_COMPARE_WITH_TIMEOUT(again.count(), 1, 15000);
        DbNotifications::notify(db, orders, QStringLiteral("20240305|7|1"));
        QTRY_COMPARE(heard.count(), 1);
    }

    // The test server takes TCP connections over TLS only, with a certificate for
    // 127.0.0.1 signed by the root in VELMORA_TEST_PG_SSL_ROOT (scripts/pg_test_server.sh).
    void tlsVerifiesTheServerCertificate_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("rootVariable");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("verify-full, its root") << "verify-full"
                                               << "VELMORA_TEST_PG_SSL_ROOT" << true << "";
        QTest::newRow("verify-ca, its root") << "verify-ca"
                                             << "VELMORA_TEST_PG_SSL_ROOT" << true << "";
        QTest::newRow("verify-full, another root") << "verify-full"
                                                   << "VELMORA_TEST_PG_SSL_OTHER_ROOT" << false
                                                   << "데이터베이스 서버의 인증서를 확인할 수 없습니다.";
        QTest::newRow("without TLS") << "disable"
                                     << "" << false << "";
        QTest::newRow("unknown mode")
            << "verify-all"
            << "" << false << "설정 파일 [DATABASE]의 SslMode \"verify-all\"는 쓸 수 없는 값입니다";
    }
    void tlsVerifiesTheServerCertificate()
    {
        QFETCH(QString, mode);
        QFETCH(QString, rootVariable);
        QFETCH(bool, connects);
        QFETCH(QString, errorStart);
        if (!test::usingPostgres() || qEnvironmentVariableIsEmpty("VELMORA_TEST_PG_SSL_ROOT"))
            QSKIP("needs the test PostgreSQL server with TLS (VELMORA_TEST_PG_SSL_ROOT)");
        DbConfig c = test::testConfig();
        c.sslMode = mode;
        if (!rootVariable.isEmpty())
            c.sslRootCert = qEnvironmentVariable(rootVariable.toLatin1().constData());
        Database db(c);
        QString error;
        QCOMPARE(db.open(&error), connects);
        if (connects) {
            QCOMPARE(
                db.QueryValue(QStringLiteral("SELECT CASE WHEN ssl THEN 'yes' ELSE 'no' END FROM pg_stat_ssl "
                                             "WHERE pid = pg_backend_pid()"),
                              {}),
                QStringLiteral("yes"));
            return;
        }
        QVERIFY2(error.startsWith(errorStart), qPrintable(error));
        QVERIFY(!error.contains(c.password) || c.password.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDatabaseRoutines)
#include "test_database.moc"
