/*
 * Sets up picking scenarios by writing purchase, staff and order line rows straight into the
 * database, then reads back the figures a test compares. The helper functions keep no state: each
 * works on the database it is given, so a test inserts its lots and sets line states first, runs
 * the picking code, and then queries stock, receivables or remaining pieces. The notice object
 * plugs into the code under test and gathers the stored texts and the number of board refreshes.
 */
#pragma once
// Builders and recorders for the picking tests: purchase lots, staff, order states, and a
// picking notice that records what the picking system and the board were told.

#include "core/database.h"
#include "picking/picking_notice.h"
#include "picking/picking_outbox.h"
#include "support/order_fixtures.h"

#include <QStringList>

namespace velmora::test {

struct LotRow
{
    QString regdate = QStringLiteral("20231201");
    qint64 buyNo = 1;
    qint64 detailNo = 1;
    qint64 goods = 1;
    // Despite the column's name, this is the number of pieces still remaining in the lot, so a lot
    // left at the default has none to give.
    qint64 left = 0;  // out_quantity
    qint64 price = 0; // delivery_price
    QString deliveryDate = QStringLiteral("20231201");
    QString deliveryTime = QStringLiteral("090000");
    qint64 buyType = 0;
};

// Lots with the same regdate and buyNo share one buy_master row, written by the first of them. If
// detail 1 has deliveryTime 090000 and detail 2 has 100000, the purchase keeps 090000.
inline void insertLot(Database& db, const LotRow& l)
{
    // One parameter set serves all three statements, although each of them names only some of the
    // values.
    const Params p{{"vregdate", l.regdate},   {"vbuyno", l.buyNo},       {"vdetail", l.detailNo},
                   {"vgoods", l.goods},       {"vleft", l.left},         {"vprice", l.price},
                   {"vdate", l.deliveryDate}, {"vtime", l.deliveryTime}, {"vtype", l.buyType}};
    // The count comes back as text, hence the comparison with the string 0.
    if (db.QueryValue(
            QStringLiteral(
                R"(SELECT COUNT(*) FROM "buy_master" WHERE regdate = :vregdate AND buy_no = :vbuyno)"),
            p) == u"0")
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "buy_master" (regdate, buy_no, buy_type, delivery_state,
                                         delivery_date, delivery_time)
                                         VALUES (:vregdate, :vbuyno, :vtype, 3, :vdate, :vtime))"),
                       p);
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "buy_detail" (regdate, buy_no, detail_no, goods_srl, out_quantity,
                                     delivery_price) VALUES (:vregdate, :vbuyno, :vdetail, :vgoods, :vleft, :vprice))"),
        p);
}

inline void insertStaff(Database& db, qint64 srl, const QString& name)
{
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name) VALUES (:vsrl, :vname))"),
        {{"vsrl", srl}, {"vname", name}});
}

// Both values replace the stored ones; delivered is not added to the earlier quantity. An order
// with another date than the default needs its regdate passed, or the update matches no row of it.
inline void setLineState(Database& db, qint64 saleNo, qint64 goods, qint64 state, qint64 delivered,
                         const QString& regdate = QStringLiteral("20240105"))
{
    db.ExecCommand(
        QStringLiteral(R"(UPDATE "sale_detail_tmp" SET delivery_state = :vstate, delivery_quantity = :vdel
                                     WHERE regdate = :vregdate AND sale_no = :vsaleno AND goods_srl = :vgoods)"),
        {{"vstate", state},
         {"vdel", delivered},
         {"vregdate", regdate},
         {"vsaleno", saleNo},
         {"vgoods", goods}});
}

inline QString value(Database& db, const QString& sql, const Params& p = {})
{
    return db.QueryValue(sql, p);
}

// The value arrives as text, and text that is not a whole number turns into 0.
inline qint64 stockOf(Database& db, qint64 goods)
{
    return db
        .QueryValue(QStringLiteral(R"(SELECT system_stock FROM "goods" WHERE goods_srl = :vg)"),
                    {{"vg", goods}})
        .toLongLong();
}

inline qint64 receivableOf(Database& db, qint64 member)
{
    return db
        .QueryValue(QStringLiteral(R"(SELECT total_tab FROM "member" WHERE member_srl = :vm)"),
                    {{"vm", member}})
        .toLongLong();
}

// Remaining pieces of the lots, oldest first by (regdate, buy_no, detail_no).
inline QList<qint64> lotsLeft(Database& db)
{
    // Used-up lots stay in the list as 0, so positions do not shift: lots of 5 and 3 with 6 pieces
    // taken oldest first read as 0, 2.
    QSqlQuery q = db.select(
        QStringLiteral(R"(SELECT out_quantity FROM "buy_detail" ORDER BY regdate, buy_no, detail_no)"));
    QList<qint64> left;
    while (q.next())
        left << q.value(0).toLongLong();
    return left;
}

// Takes the stored texts as the hub would, in order.
class RecordingNotice : public PickingNotice
{
public:
    // Only a reference is kept, so the database must outlive this object.
    explicit RecordingNotice(Database& db) : m_db(db) {}
    // Texts are appended, so sent accumulates over several notices in the order they were taken.
    void pickingTextsStored() override { sent << TakePickingTexts(m_db); }
    void refreshPickingBoard() override { ++refreshes; }
    QStringList sent;
    int refreshes = 0;

private:
    Database& m_db;
};

} // namespace velmora::test
