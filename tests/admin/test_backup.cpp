// Backups of the embedded database while the device hub stores orders that
// velmora-devsim places, and restores that wait for the database to be free.

#include "admin/admin_tasks.h"
#include "admin/backup.h"
#include "board/order_board_listener.h"
#include "core/password.h"
#include "core/schema.h"
#include "core/station.h"
#include "link/device_hub.h"
#include "link/pda_protocol.h"
#include "orders/order_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// VELMORA_BINARY_DIR says where the built programs are. With it unset the path becomes
// "/velmora-admin", and the existence checks at the top of the slots then decide whether to skip.
QString binary(const char* name)
{
    return qEnvironmentVariable("VELMORA_BINARY_DIR") + u'/' + QString::fromLatin1(name);
}

// The result of one velmora-admin run. The code starts at -1, so the empty Run returned when the
// program does not start matches neither the 0 of success nor the 1 of a refusal.
struct Run
{
    int code = -1;
    QString out;
};

// Runs velmora-admin while this process's event loop keeps turning (the hub answers meanwhile).
Run admin(const QString& ini, const QStringList& args)
{
    QProcess p;
    // Both channels go into one text, so a check for a message need not know whether it was
    // written to standard output or to standard error.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(binary("velmora-admin"), QStringList{QStringLiteral("--config"), ini} + args);
    if (!p.waitForStarted(5000))
        return {};
    // qWaitFor turns the event loop while it waits. A blocking waitForFinished would stop the hub,
    // which lives in this thread, and no orders would be stored during the backup.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000))
        p.kill();
    // An exit code means something only after a normal exit. After a crash the -1 keeps the run
    // from being taken for a refusal with code 1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

// The PDA orders of one partner join its open order: the pieces ordered grow with each.
qint64 orders(Database& db)
{
    // SUM over no rows is NULL; COALESCE makes it 0, so the count can be polled before the first
    // order arrives.
    return db
        .QueryValue(QStringLiteral(R"(SELECT COALESCE(SUM(order_quantity), 0) FROM "sale_detail_tmp")"), {})
        .toLongLong();
}

// Orders whose total is not that of their lines: a torn copy would show some.
qint64 tornOrders(Database& db)
{
    // Compares each order's stored total with the sum over its lines, matched by date and number.
    // A total of 3000 whose copied lines add up to 10 x 100 = 1000 counts as one torn order. An
    // order with no lines is compared with 0.
    return db
        .QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp" m WHERE m.sale_price <>
                   (SELECT COALESCE(SUM(d.order_quantity * d.order_price), 0) FROM "sale_detail_tmp" d
                    WHERE d.regdate = m.regdate AND d.sale_no = m.sale_no))"),
                    {})
        .toLongLong();
}

// The one configuration for the live file, the copies and the foreign file. They differ only in
// the path, and the test staff key is the same for all of them.
DbConfig sqliteFile(const QString& path)
{
    DbConfig c;
    c.driver = QStringLiteral("QSQLITE");
    c.path = path;
    c.staffKey = velmora::test::testStaffKey();
    return c;
}

} // namespace

class TestBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Takes a backup while orders stream in, checks that it is a consistent snapshot, sees a
    // restore refused while the hub is running, and then restores with the database free. The sums
    // before, saved and after carry the argument from step to step.
    void backupWhileDevicesOrderThenRestore()
    {
        if (!QFileInfo::exists(binary("velmora-admin")) || !QFileInfo::exists(binary("velmora-devsim")))
            QSKIP("velmora-admin and velmora-devsim are not built");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString dbPath = dir.filePath(QStringLiteral("velmora.sqlite"));
        const QString backupPath = dir.filePath(QStringLiteral("backup.sqlite"));
        const QString ini = dir.filePath(QStringLiteral("wexa_cver.ini"));
        {
            // The inner block closes the file, so its text is on disk before velmora-admin reads
            // it. The path is the file this process has open: the backup has to work beside a live
            // writer.
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QStringLiteral("[DATABASE]\nDriver=QSQLITE\nPath=%1\n").arg(dbPath).toUtf8());
        }
        // Held by pointer, as the hub is below, so that both can be dropped in the middle of the
        // test; the final restore needs the file released.
        auto db = std::make_unique<Database>(sqliteFile(dbPath));
        QVERIFY(db->open());
        // The tables must exist before the staff, partner and goods rows go in.
        migrateSchema(*db);
        addStaff(*db, 5, QStringLiteral("홍길동"), QStringLiteral("123456"), QStringLiteral("010-1111-2222"));
        addPartner(*db, {.srl = 7, .company = QStringLiteral("가나상회"), .level = 75});
        addGoods(*db, {.srl = 1,
                       .name = QStringLiteral("새우깡"),
                       .ea = QStringLiteral("8801"),
                       .ballIn = 6,
                       .boxIn = 24,
                       .prices = levelPrices(1000)});
        ScriptedDialogs dialogs;
        Station station(*db, dialogs);
        NullOrderBoard board;
        auto hub = std::make_unique<DeviceHub>(station, board);
        hub->setProtocol(DeviceHub::Kind::Pda, std::make_unique<PdaProtocol>());
        // Port 0 lets the system pick a free port, so parallel test runs do not collide. The
        // simulator gets the chosen one from hub->port() and can only start after this.
        QVERIFY(hub->listen({0, 0, 0, 0}));

        QTemporaryFile script;
        QVERIFY(script.open());
        // The values have to match the rows added above: the password 123456, staff 5, partner 7
        // and the goods with barcode 8801. Change one side and the other must follow.
        script.write("OUTPS0001|0^123456\nOUTPS0005|5|7|0|홍길동^1|새우깡|120g|개|x|10|6|24|8801|0|1\n");
        // The simulator opens the file by its name from another process, so bytes still in this
        // object's buffer would be missing for it.
        script.flush();
        QProcess devsim;
        devsim.setProcessChannelMode(QProcess::MergedChannels);
        devsim.start(binary("velmora-devsim"),
                     {QStringLiteral("--port"), QString::number(hub->port(DeviceHub::Kind::Pda)),
                      QStringLiteral("--load"), QStringLiteral("4"), QStringLiteral("--duration"),
                      QStringLiteral("8"), QStringLiteral("--script"), script.fileName()});
        QVERIFY(devsim.waitForStarted(5000));
        // Waits until orders are really flowing, so the backup starts with rows to save and with a
        // busy writer. The wait also turns the event loop in which the hub stores them.
        QVERIFY(QTest::qWaitFor([&] { return orders(*db) >= 200; }, 20000));

        // Every order committed before the backup starts is in it; orders keep coming meanwhile.
        const qint64 before = orders(*db);
        const Run backup = admin(ini, {QStringLiteral("backup"), backupPath});
        // Read only once the backup has ended, so it is an upper bound: whatever the backup saw
        // was committed by now.
        const qint64 after = orders(*db);
        QVERIFY2(backup.code == 0, qPrintable(backup.out));
        QVERIFY(backup.out.contains(QStringLiteral("스키마 버전 %1").arg(latestSchemaVersion())));
        // The backup must be complete as a single file. With a write-ahead log beside it, copying
        // backup.sqlite alone, as the next step does, could lose rows.
        QVERIFY(!QFileInfo::exists(backupPath + QStringLiteral("-wal")));
        qint64 saved = 0;
        {
            // Looks into a copy, so that opening it as a database cannot alter the file both
            // restores are given.
            const QString copy = dir.filePath(QStringLiteral("look.sqlite"));
            QVERIFY(QFile::copy(backupPath, copy));
            Database look(sqliteFile(copy));
            QVERIFY(look.open());
            QCOMPARE(schemaVersion(look), latestSchemaVersion());
            saved = orders(look);
            QCOMPARE(tornOrders(look), qint64(0));
        }
        // The snapshot lies somewhere between the two readings, and the sum only grows during the
        // load. With 200 before and 260 after, 230 is fine; 190 would mean that committed orders
        // were lost.
        QVERIFY2(saved >= before && saved <= after,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(before).arg(saved).arg(after)));

        // Not while the hub holds the database.
        Run restore = admin(ini, {QStringLiteral("restore"), backupPath});
        // Exactly 1, not merely non-zero: a crash gives -1 and must not pass for a refusal.
        QCOMPARE(restore.code, 1);
        QVERIFY2(restore.out.contains(QStringLiteral("다른 프로그램이 데이터베이스를 쓰고 있어")),
                 qPrintable(restore.out));
        QVERIFY(orders(*db) >= after); // untouched

        // The simulator has to be finished before the last comparisons, or orders would still move
        // the sums.
        QVERIFY(QTest::qWaitFor([&] { return devsim.state() == QProcess::NotRunning; }, 30000));
        // The live database must hold more than the backup. Were both equal, the comparison after
        // the restore would pass even if the restore had done nothing.
        QVERIFY(orders(*db) > saved);
        QCOMPARE(tornOrders(*db), qint64(0));
        // The hub goes first because it works through the station on this database. With the
        // database closed after it, this process no longer keeps the restore out.
        hub.reset();
        db.reset();
        restore = admin(ini, {QStringLiteral("restore"), backupPath});
        QVERIFY2(restore.code == 0, qPrintable(restore.out));
        Database back(sqliteFile(dbPath));
        QVERIFY(back.open());
        // Back to the backup's sum: the orders stored after the snapshot are gone.
        QCOMPARE(orders(back), saved);
        QCOMPARE(schemaVersion(back), latestSchemaVersion());
    }

    // A PostgreSQL centre: velmora-admin dumps it with pg_dump, refuses to restore while a
    // program is connected, and the restore brings back exactly the rows of the backup.
    void postgresBackupChangeRestore()
    {
        if (!usingPostgres())
            QSKIP("the embedded database's backup is the test above");
        if (!QFileInfo::exists(binary("velmora-admin")))
            QSKIP("velmora-admin is not built");
        // Restore wants the database to itself, and the other test programs share the test
        // database (a schema each): this one gets a database of its own.
        const QString own = QStringLiteral("velmora_backup_%1").arg(QCoreApplication::applicationPid());
        // The server's own workers (autovacuum after the restore) may still be on it for a
        // moment, and FORCE may not end those for a non-superuser: try again briefly.
        const auto dropOwn = [&own] {
            // Connects to the shared database, because PostgreSQL does not drop the database a
            // session is connected to.
            TestDatabase shared(false);
            for (int attempt = 0;; ++attempt) {
                try {
                    shared.db().ExecCommand(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(own));
                    return;
                } catch (const DbError& e) {
                    // Tries 0 to 20 make 21 attempts with 20 pauses of 500 ms, about ten seconds.
                    // The last failure is only logged: the scope guard calls this too, and an
                    // exception leaving its destructor would end the program.
                    if (attempt == 20) {
                        qWarning("%s", qPrintable(e.text()));
                        return;
                    }
                    QTest::qWait(500);
                }
            }
        };
        // Clears what an earlier run with the same process number may have left, or CREATE
        // DATABASE would fail.
        dropOwn();
        {
            TestDatabase shared(false);
            shared.db().ExecCommand(QStringLiteral("CREATE DATABASE %1").arg(own));
        }
        const QByteArray sharedName = qgetenv("VELMORA_TEST_PG_DB");
        // Runs on every way out, including a failed QVERIFY, which returns early. The variable is
        // put back first so that dropOwn connects to the shared database. t is declared after the
        // guard and therefore destroyed before it, which closes its connection before the drop.
        auto back = qScopeGuard([&] {
            qputenv("VELMORA_TEST_PG_DB", sharedName);
            dropOwn();
        });
        // Has to be set before t is made, so that t opens the database of its own.
        qputenv("VELMORA_TEST_PG_DB", own.toUtf8());
        auto t = std::make_unique<TestDatabase>();
        Database& db = t->db();
        addPartner(db, {.srl = 7, .company = QStringLiteral("가나상회")});
        addPartner(db,
                   {.srl = 8, .company = QStringLiteral("다라마트"), .tel = QStringLiteral("0312220008")});
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const DbConfig& c = t->config();
        const QString ini = dir.filePath(QStringLiteral("wexa_cver.ini"));
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The settings are those of t's own connection, schema included, so velmora-admin
            // works on the same tables as this test.
            f.write(
                QStringLiteral("[SERVER_IP]\nIP=%1\n[DATABASE]\nDriver=QPSQL\nName=%2\nUser=%3\nPassword=%4\n"
                               "Port=%5\nSchema=%6\n")
                    .arg(c.host, c.name, c.user, c.password)
                    .arg(c.port)
                    .arg(c.schema)
                    .toUtf8());
        }
        const QString backupPath = dir.filePath(QStringLiteral("centre.dump"));
        const Run backup = admin(ini, {QStringLiteral("backup"), backupPath});
        QVERIFY2(backup.code == 0, qPrintable(backup.out));
        QVERIFY(backup.out.contains(QStringLiteral("스키마 버전 %1").arg(latestSchemaVersion())));
        // A leftover ".part" file would mean that the dump was not brought to its final name
        // cleanly.
        QVERIFY(!QFileInfo::exists(backupPath + QStringLiteral(".part")));
        // The dump holds the partners' data, so neither the group nor others may read it.
        QCOMPARE(QFileInfo(backupPath).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        QCOMPARE(verifyPostgresBackup(backupPath).schemaVersion, latestSchemaVersion());

        // Changes after the backup: one partner gone, one renamed, one new.
        db.ExecCommand(QStringLiteral(R"(DELETE FROM "member" WHERE member_srl = 8)"), {});
        db.ExecCommand(
            QStringLiteral(R"(UPDATE "member" SET user_company = '바뀐상회' WHERE member_srl = 7)"), {});
        addPartner(db, {.srl = 9, .company = QStringLiteral("새상회"), .tel = QStringLiteral("0312220009")});
        // One string for the whole table, ordered by number so that it can be compared directly:
        // "7:가나상회,8:다라마트" before the changes.
        const auto partners = [](Database& d) {
            return d.QueryValue(
                QStringLiteral(
                    R"(SELECT string_agg(CAST(member_srl AS VARCHAR) || ':' || user_company, ',' ORDER BY member_srl)
                       FROM "member")"),
                {});
        };
        QCOMPARE(partners(db), QStringLiteral("7:바뀐상회,9:새상회"));

        // Not while a program is connected; nothing changes.
        Run restore = admin(ini, {QStringLiteral("restore"), backupPath});
        // The connection in db is what keeps the restore out here.
        QCOMPARE(restore.code, 1);
        QVERIFY2(restore.out.contains(
                     QStringLiteral("다른 프로그램이 데이터베이스를 쓰고 있어 복원할 수 없습니다")),
                 qPrintable(restore.out));
        QCOMPARE(partners(db), QStringLiteral("7:바뀐상회,9:새상회"));

        // What is no backup is refused before anything is touched.
        db.close();
        // With db closed, the refusal below cannot come from a busy database; it has to come from
        // the file's content.
        const QString junk = dir.filePath(QStringLiteral("junk.dump"));
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        restore = admin(ini, {QStringLiteral("restore"), junk});
        QCOMPARE(restore.code, 1);
        QVERIFY2(restore.out.contains(QStringLiteral("쓸 수 없는 백업입니다")), qPrintable(restore.out));

        restore = admin(ini, {QStringLiteral("restore"), backupPath});
        QVERIFY2(restore.code == 0, qPrintable(restore.out));
        // The password must not show up in the output. Every string contains the empty one, so a
        // server without a password is exempt.
        QVERIFY(!restore.out.contains(c.password) || c.password.isEmpty());
        // db was closed to free the database for the restore and is needed again to read the
        // result.
        db.EnsureConnected();
        // All three changes are undone: 8 is back, 7 has its old name and 9 is gone.
        QCOMPARE(partners(db), QStringLiteral("7:가나상회,8:다라마트"));
        QCOMPARE(schemaVersion(db), latestSchemaVersion());
        t.reset(); // its connection closed before the database is dropped
    }

    // Calls the functions directly, without the program. The live database is closed by its block
    // before the attempts, and its single partner shows at the end whether a refused file touched
    // it.
    void restoreRefusesWhatIsNoBackup()
    {
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("live.sqlite"));
        {
            Database db(sqliteFile(dbPath));
            QVERIFY(db.open());
            migrateSchema(db);
            addPartner(db, {.srl = 7});
        }
        const QString junk = dir.filePath(QStringLiteral("junk.sqlite"));
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        const QString foreign = dir.filePath(QStringLiteral("foreign.sqlite"));
        {
            Database other(sqliteFile(foreign));
            QVERIFY(other.open());
            // A valid SQLite file with a foreign table: it opens without trouble, so only a look
            // at its content can tell that it is no backup.
            other.ExecCommand(QStringLiteral(R"(CREATE TABLE "t" (a BIGINT))"));
        }
        // Junk bytes, a foreign database, a file that does not exist and the live database itself.
        // The last would have source and target be the same file.
        for (const QString& bad : {junk, foreign, dir.filePath(QStringLiteral("missing.sqlite")), dbPath})
            QVERIFY_THROWS_EXCEPTION(AdminError, restoreSqliteDatabase(bad, dbPath));
        QVERIFY_THROWS_EXCEPTION(AdminError, backupSqliteDatabase(dbPath, dbPath));
        Database db(sqliteFile(dbPath));
        QVERIFY(db.open());
        QCOMPARE(db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "member")"), {}), QStringLiteral("1"));
    }
};

// Without a GUI, but with the application object and event loop that the hub and QProcess need.
QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
