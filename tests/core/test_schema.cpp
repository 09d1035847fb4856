/*
 * Checks that CreateDefaultRows fills in the default settings once, adds a separate set of printer
 * rows for each workstation, and keeps nothing when a step fails. Each test works on its own
 * TestDatabase and counts rows over three tables with defaultRowCount. For the failure case
 * refuseLabelRows first plants a trigger, written for SQLite or PostgreSQL according to the
 * connection's dialect.
 */
#include "core/database.h"
#include "core/schema.h"
#include "support/test_db.h"

#include <QTest>

using namespace velmora;
using velmora::test::TestDatabase;

namespace {

int defaultRowCount(Database& db)
{
    return db
        .QueryValue(
            QStringLiteral(R"(SELECT (SELECT COUNT(*) FROM "maker") + (SELECT COUNT(*) FROM "member_group")
                                                + (SELECT COUNT(*) FROM "Tsystem_setup"))"),
            {})
        .toInt();
}

// Makes every insert of a 'labelprint' setting fail.
void refuseLabelRows(Database& db)
{
    if (db.dialect() == Dialect::SQLite) {
        // ABORT undoes only the failing statement and leaves the transaction open, so rows
        // inserted earlier vanish only if CreateDefaultRows rolls back itself.
        db.ExecCommand(QStringLiteral(R"(CREATE TRIGGER no_label BEFORE INSERT ON "Tsystem_setup"
                                        WHEN NEW.setup_part = 'labelprint'
                                        BEGIN SELECT RAISE(ABORT, 'refused'); END)"));
    } else {
        // PostgreSQL needs the function before the trigger that names it. Returning NEW lets the
        // other settings through; a null there would silently skip their insert.
        db.ExecCommand(QStringLiteral(R"(CREATE FUNCTION no_label() RETURNS trigger AS $$
                                        BEGIN IF NEW.setup_part = 'labelprint' THEN RAISE EXCEPTION 'refused'; END IF;
                                        RETURN NEW; END $$ LANGUAGE plpgsql)"));
        db.ExecCommand(QStringLiteral(R"(CREATE TRIGGER no_label BEFORE INSERT ON "Tsystem_setup"
                                        FOR EACH ROW EXECUTE FUNCTION no_label())"));
    }
}

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The order of calls matters: first station, the same again, a changed setting, second
    // station, then the first once more.
    void defaultRowsOnceAndPerWorkstation()
    {
        TestDatabase t;
        Database& db = t.db();
        const QString pcA = QStringLiteral("00-11-22-33-44-55"), pcB = QStringLiteral("66-77-88-99-AA-BB");

        DefaultRowsResult first = CreateDefaultRows(db, pcA);
        QVERIFY2(first.ok, qPrintable(first.failedStep));
        QCOMPARE(first.created, 7);
        QCOMPARE(defaultRowCount(db), 7);
        QCOMPARE(first.labelUse + first.labelWidth + first.labelHeight, QStringLiteral("N8040"));
        // The query does not filter by station, so it has to run while only the first station's
        // row exists.
        QCOMPARE(db.QueryValue(QStringLiteral(R"(SELECT setup_key1 || setup_key2 || setup_key3 || setup_key4
                                                FROM "Tsystem_setup" WHERE setup_part = 'billprint')"),
                               {}),
                 QStringLiteral("없음br115200DIRECT0"));

        // A repeated call finds its rows and adds none.
        QCOMPARE(CreateDefaultRows(db, pcA).created, 0);
        QCOMPARE(defaultRowCount(db), 7);

        // A second PC gets its own printer rows; the shared ones exist once.
        db.ExecCommand(QStringLiteral(R"(UPDATE "Tsystem_setup" SET setup_key1 = 'Y'
                                        WHERE setup_part = 'labelprint' AND setup_srl = :vsrl)"),
                       {{"vsrl", pcA}});
        const DefaultRowsResult second = CreateDefaultRows(db, pcB);
        QVERIFY(second.ok);
        // Of the seven rows only the three printer settings belong to a station; the other four
        // are shared and already there.
        QCOMPARE(second.created, 3);
        QCOMPARE(second.labelUse, QStringLiteral("N"));
        // The first station still reads its changed "Y", so a later call neither overwrites a
        // stored setting nor mixes up the stations.
        QCOMPARE(CreateDefaultRows(db, pcA).labelUse, QStringLiteral("Y"));
        for (const char* part : {"billprint", "a4preview", "labelprint"})
            QCOMPARE(db.QueryValue(
                         QStringLiteral(R"(SELECT COUNT(*) FROM "Tsystem_setup" WHERE setup_part = :vpart)"),
                         {{"vpart", QString::fromLatin1(part)}}),
                     QStringLiteral("2"));
        for (const char* part : {"tmsserverip", "rackrow"})
            QCOMPARE(db.QueryValue(
                         QStringLiteral(R"(SELECT COUNT(*) FROM "Tsystem_setup" WHERE setup_part = :vpart)"),
                         {{"vpart", QString::fromLatin1(part)}}),
                     QStringLiteral("1"));
    }

    void failureNamesTheStepAndKeepsNothing()
    {
        TestDatabase t;
        Database& db = t.db();
        // Must be in place before the first call, since that call has to meet the refusal.
        refuseLabelRows(db);
        const DefaultRowsResult r = CreateDefaultRows(db, QStringLiteral("00-11-22-33-44-55"));
        QVERIFY(!r.ok);
        QCOMPARE(r.failedStep, QStringLiteral("4-1"));
        // Rows written before the failing step are gone as well: all seven or none.
        QCOMPARE(defaultRowCount(db), 0);
        // A transaction left open would take in whatever the connection does next.
        QVERIFY(!db.inTransaction());
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
