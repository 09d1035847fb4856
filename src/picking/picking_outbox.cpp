#include "picking/picking_outbox.h"

#include "core/database.h"
#include "core/db_notifications.h"

#include <QSqlQuery>

namespace velmora {

namespace {
// Sent and dropped rows kept behind the newest, for a look at what went out lately.
constexpr qint64 kKeptRows = 1000;
} // namespace

void StorePickingText(Database& db, const QString& text)
{
    Transaction tx(db);
    // The key's lock is held until commit, so texts are numbered in the order they commit
    // and the hub never takes a later one before an earlier one.
    const qint64 srl = db.NextSerial(QStringLiteral("picking_outbox"), QStringLiteral("outbox_srl"));
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "picking_outbox" (outbox_srl, message, regdate, regtime, sent_state)
                                     VALUES (:vsrl, :vtext, %1, %2, 0))")
            .arg(db.stampDateSql(), db.stampTimeSql()),
        {{"vsrl", srl}, {"vtext", text}});
    // The hub hears of it once this commits (the statement DbNotifications::notify runs).
    if (db.dialect() == Dialect::PostgreSQL)
        db.QueryValue(
            QStringLiteral("SELECT pg_notify(:vchannel || '_' || current_schema(), :vpayload)"),
            {{"vchannel", QString::fromLatin1(kPickingChannel)}, {"vpayload", QString::number(srl)}});
    tx.commit();
}

bool PickingTextsWaiting(Database& db)
{
    db.EnsureConnected();
    QString status;
    db.QueryValue(QStringLiteral(R"(SELECT outbox_srl FROM "picking_outbox" WHERE sent_state = 0 LIMIT 1)"),
                  {}, {}, &status);
    return status != u"0";
}

QStringList TakePickingTexts(Database& db)
{
    db.EnsureConnected();
    Transaction tx(db);
    // Two hubs on one database (a misconfigured centre) never send one text twice.
    db.lockKey(QStringLiteral("picking_outbox.send"));
    const QDateTime now = db.serverNow();
    const QDateTime cutoff = now.addSecs(-60 * kPickingTextKeepMinutes);
    const Params stamp{{"vdate", now.toString(QStringLiteral("yyyyMMdd"))},
                       {"vtime", now.toString(QStringLiteral("HHmmss"))}};
    Params stale = stamp;
    stale.insert(QStringLiteral("vcutdate"), cutoff.toString(QStringLiteral("yyyyMMdd")));
    stale.insert(QStringLiteral("vcuttime"), cutoff.toString(QStringLiteral("HHmmss")));
    db.ExecCommand(
        QStringLiteral(R"(UPDATE "picking_outbox" SET sent_state = 2, sent_date = :vdate, sent_time = :vtime
        WHERE sent_state = 0 AND (regdate < :vcutdate OR (regdate = :vcutdate AND regtime < :vcuttime)))"),
        stale);
    QStringList texts;
    qint64 last = 0;
    {
        QSqlQuery q = db.select(QStringLiteral(
            R"(SELECT outbox_srl, message FROM "picking_outbox" WHERE sent_state = 0 ORDER BY outbox_srl)"));
        while (q.next()) {
            last = q.value(0).toLongLong();
            texts << q.value(1).toString();
        }
    }
    if (!texts.isEmpty()) {
        Params sent = stamp;
        sent.insert(QStringLiteral("vlast"), last);
        db.ExecCommand(
            QStringLiteral(
                R"(UPDATE "picking_outbox" SET sent_state = 1, sent_date = :vdate, sent_time = :vtime
                                         WHERE sent_state = 0 AND outbox_srl <= :vlast)"),
            sent);
        db.ExecCommand(
            QStringLiteral(R"(DELETE FROM "picking_outbox" WHERE sent_state <> 0 AND outbox_srl <= :vkeep)"),
            {{"vkeep", last - kKeptRows}});
    }
    tx.commit();
    return texts;
}

} // namespace velmora
