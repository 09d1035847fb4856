/*
 * Moves orders into, within and out of picking, and reads the rows of the status board. An order
 * waits while its delivery_state is below 2 and is in picking at 2; on a line, 2 means picked. The
 * three changes follow one pattern: open a transaction, take kSequenceLock, read the order again,
 * write, store the text, commit. ChangePickingSequence and PickingStateRows must keep the same
 * filter and sort order, because a position on the board is used as an index into the list read
 * here.
 */
#include "picking/picking_send.h"

#include "core/text.h"
#include "core/wire_text.h"
#include "picking/picking_outbox.h"
#include "picking/picking_sql.h"

#include <QSqlQuery>

namespace velmora {

using picking::forUpdate;

namespace {

Params sendKeyOf(const QString& regdate, qint64 saleNo)
{
    return {{"vregdate", regdate}, {"vsaleno", saleNo}};
}

} // namespace

// Looks at orders in state 2 only, so the number of a cancelled order can be given out again: with
// 3, 5 and 9 in picking the result is 10, and once 9 is cancelled it is 6. The result stays unique
// only while the caller holds kSequenceLock until its commit.
qint64 NextPickingNo(Database& db)
{
    bool ok = false;
    const qint64 n =
        db.QueryValue(QStringLiteral(R"(SELECT COALESCE(MAX(delivery_no) + 1, 1) FROM "sale_master_tmp"
                                                    WHERE delivery_state = 2)"),
                      {})
            .toLongLong(&ok);
    return ok && n > 0 ? n : 1;
}

PickingSendOutcome SendOrderToPicking(Database& db, const QString& regdate, qint64 saleNo, qint64 memberSrl)
{
    db.EnsureConnected();
    Transaction tx(db);
    db.lockKey(picking::kSequenceLock);
    const Params key = sendKeyOf(regdate, saleNo);
    Params check = key;
    check.insert(QStringLiteral("vmembersrl"), memberSrl);
    QList<qint64> states;
    {
        // One query answers two questions: it returns this order in whatever state it has, plus
        // the partner's orders already in picking. This order in state 1 and another in state 2
        // give two rows, hence PartnerBusy. A single row in state 0 or 1 can only be this order,
        // and only then does the send go on. An order that belongs to another member is not found.
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT delivery_state FROM "sale_master_tmp"
            WHERE member_srl = :vmembersrl AND (delivery_state = 2 OR (regdate = :vregdate AND sale_no = :vsaleno)))") +
                                    forUpdate(db),
                                check);
        while (q.next())
            states << q.value(0).toLongLong();
    }
    PickingSendOutcome out;
    if (states.isEmpty())
        out.result = PickingSendResult::Gone;
    else if (states.size() > 1)
        out.result = PickingSendResult::PartnerBusy;
    else if (states.first() >= 2)
        out.result = PickingSendResult::InPicking;
    if (states.size() != 1 || states.first() >= 2) {
        tx.commit(); // nothing written
        return out;
    }

    out.number = NextPickingNo(db);
    Params send = key;
    send.insert(QStringLiteral("vno"), out.number);
    // The state test is repeated in the write itself. Any count but 1 leaves before the commit, so
    // neither the number nor a text is kept.
    if (db.ExecCommand(QStringLiteral(R"(UPDATE "sale_master_tmp" SET delivery_state = 2, delivery_no = :vno
                                         WHERE regdate = :vregdate AND sale_no = :vsaleno AND delivery_state < 2)"),
                       send) != 1)
        return {PickingSendResult::Gone, 0, {}}; // rolled back
    // Lines reach picking in whatever state their writer used (office 1, devices 0); from
    // here every line not yet picked reads as "to pick", whichever road the order came.
    db.ExecCommand(QStringLiteral(R"(UPDATE "sale_detail_tmp" SET delivery_state = 1
                                     WHERE regdate = :vregdate AND sale_no = :vsaleno AND delivery_state <> 2)"),
                   key);
    // Counts all lines of the order, including picked ones that the update above skipped.
    const QString lines = db.QueryValue(
        QStringLiteral(
            R"(SELECT COUNT(*) FROM "sale_detail_tmp" WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
        key, QStringLiteral("0"));
    const QString company = db.QueryValue(
        QStringLiteral(R"(SELECT user_company FROM "member" WHERE member_srl = :vmembersrl)"), check);
    // With number 5, member 120, sale 17 and three lines the text is
    // STS0002|5^120|company|regdate|17|0|3$.
    out.message = QStringLiteral("STS0002|") + QString::number(out.number) + u'^' +
                  QString::number(memberSrl) + u'|' + WireField(company) + u'|' + regdate + u'|' +
                  QString::number(saleNo) + QStringLiteral("|0|") + lines + u'$';
    StorePickingText(db, out.message);
    tx.commit();
    out.result = PickingSendResult::Sent;
    return out;
}

SequenceOutcome ChangePickingSequence(Database& db, const QString& regdate, qint64 saleNo, int newPosition)
{
    db.EnsureConnected();
    Transaction tx(db);
    db.lockKey(picking::kSequenceLock);
    struct Entry
    {
        QString regdate;
        qint64 saleNo = 0, number = 0;
    };
    QList<Entry> order; // as the board lists them
    {
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT regdate, sale_no, delivery_no FROM "sale_master_tmp"
            WHERE delivery_state = 2 AND sale_type = 0 ORDER BY delivery_no, regdate, regtime, sale_no)") +
                                forUpdate(db));
        while (q.next())
            order.append({q.value(0).toString().trimmed(), q.value(1).toLongLong(), q.value(2).toLongLong()});
    }
    SequenceOutcome out;
    // The position is the place in this list, not the stored number: orders numbered 3, 5 and 9
    // have positions 1, 2 and 3. An order missing from the list leaves the result at its default,
    // Gone.
    qsizetype from = -1;
    for (qsizetype i = 0; i < order.size(); ++i)
        if (order.at(i).regdate == regdate && order.at(i).saleNo == saleNo)
            from = i;
    if (from < 0) {
        tx.commit();
        return out;
    }
    out.from = int(from) + 1;
    out.to = newPosition;
    if (newPosition < 1 || newPosition > order.size()) {
        out.result = SequenceResult::Refused;
    } else if (newPosition == out.from) {
        out.result = SequenceResult::Unchanged;
    }
    // Refused and Unchanged both leave here with nothing written. Past this point newPosition - 1
    // is a valid index, which the move below relies on.
    if (newPosition < 1 || newPosition > order.size() || newPosition == out.from) {
        tx.commit();
        return out;
    }

    // The orders keep the numbers they hold between them, in the new order; only the ones
    // whose number changes are written.
    QList<qint64> numbers;
    // Makes the numbers strictly rising. Two equal numbers would be sorted by regdate and could
    // undo the move, so 3, 3, 7 becomes 3, 4, 7; gaps as in 3, 5, 9 stay.
    for (const Entry& e : order)
        numbers << (numbers.isEmpty() ? e.number : std::max(e.number, numbers.last() + 1));
    // With A, B, C on 3, 5, 9, moving C to position 1 gives C, A, B on 3, 5, 9 and writes all
    // three; exchanging A and B would leave C unwritten.
    order.move(from, newPosition - 1);
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (order.at(i).number == numbers.at(i))
            continue;
        Params p = sendKeyOf(order.at(i).regdate, order.at(i).saleNo);
        p.insert(QStringLiteral("vno"), numbers.at(i));
        // Throwing before the commit rolls back the rows already renumbered, so the sequence is
        // never left half shifted.
        if (db.ExecCommand(QStringLiteral(R"(UPDATE "sale_master_tmp" SET delivery_no = :vno
                                             WHERE regdate = :vregdate AND sale_no = :vsaleno AND delivery_state = 2)"),
                           p) != 1)
            throw DbError(QStringLiteral("an order left picking during the sequence change"));
    }
    // Either end counts: 12 to 5 and 3 to 12 both touch the first eight positions, while 10 to 12
    // does not.
    out.tellPicking = out.from <= 8 || out.to <= 8;
    if (out.tellPicking)
        StorePickingText(db, QStringLiteral("STS0003^OK$"));
    tx.commit();
    out.result = SequenceResult::Changed;
    return out;
}

PickingCancelResult CancelPicking(Database& db, const QString& regdate, qint64 saleNo)
{
    db.EnsureConnected();
    Transaction tx(db);
    db.lockKey(picking::kSequenceLock);
    const Params key = sendKeyOf(regdate, saleNo);
    // The order row first: a phone reporting a picked line waits for it, and the count
    // below is read after whatever it committed.
    QString status;
    const qint64 memberSrl =
        TextToInt64(db.QueryValue(QStringLiteral(R"(SELECT member_srl FROM "sale_master_tmp"
                                        WHERE regdate = :vregdate AND sale_no = :vsaleno AND delivery_state = 2)") +
                                      forUpdate(db),
                                  key, {}, &status));
    // A status of 0 means no row matched, so the order is not in picking and memberSrl holds
    // nothing usable.
    if (status == u"0") {
        tx.commit();
        return PickingCancelResult::Refused;
    }
    // The test for picked lines is part of the update, so a single picked line makes the count 0
    // and the cancel is refused. The old delivery_no stays on the row, but it no longer counts,
    // because the sequence reads state 2 only.
    const int changed = db.ExecCommand(QStringLiteral(R"(UPDATE "sale_master_tmp" SET delivery_state = 1
        WHERE regdate = :vregdate AND sale_no = :vsaleno AND delivery_state = 2
          AND NOT EXISTS (SELECT 1 FROM "sale_detail_tmp" d
                          WHERE d.regdate = "sale_master_tmp".regdate AND d.sale_no = "sale_master_tmp".sale_no
                            AND d.delivery_state = 2))"),
                                       key);
    if (changed != 1) {
        tx.commit();
        return PickingCancelResult::Refused;
    }
    StorePickingText(db, PickingCancelText(memberSrl, regdate, saleNo));
    tx.commit();
    return PickingCancelResult::Cancelled;
}

// Member 120 and sale 17 give STS0023|120|regdate|17^OK$.
QString PickingCancelText(qint64 memberSrl, const QString& regdate, qint64 saleNo)
{
    return QStringLiteral("STS0023|") + QString::number(memberSrl) + u'|' + regdate + u'|' +
           QString::number(saleNo) + QStringLiteral("^OK$");
}

QStringList PickingStateHeaders()
{
    // The place in the list is the column index, so these headings, the widths, PickingCol and the
    // cells built in PickingStateRows must change together.
    return {QStringLiteral("피킹순서"),
            QStringLiteral("거래처번호"),
            QStringLiteral("거래처명"),
            QStringLiteral("주문일자(regdate)"),
            QStringLiteral("주문번호"),
            QStringLiteral("완 료"),
            QString(),
            QStringLiteral("전 체")};
}

QList<int> PickingStateWidths()
{
    // Regdate and sale number get width 0: they take no room on the board, but the window reads
    // them to identify a row's order.
    return {150, 150, 465, 0, 0, 100, 20, 100};
}

std::vector<QStringList> PickingStateRows(Database& db)
{
    db.EnsureConnected();
    // The LEFT JOIN keeps an order whose partner has no member row and shows an empty name.
    // Dropping such an order would shift the positions below it away from those
    // ChangePickingSequence counts.
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT m.member_srl, COALESCE(p.user_company, ''), m.regdate, m.sale_no,
        (SELECT COUNT(*) FROM "sale_detail_tmp" d
         WHERE d.regdate = m.regdate AND d.sale_no = m.sale_no AND d.delivery_state = 2),
        (SELECT COUNT(*) FROM "sale_detail_tmp" d WHERE d.regdate = m.regdate AND d.sale_no = m.sale_no)
        FROM "sale_master_tmp" m LEFT JOIN "member" p ON p.member_srl = m.member_srl
        WHERE m.delivery_state = 2 AND m.sale_type = 0
        ORDER BY m.delivery_no, m.regdate, m.regtime, m.sale_no)"));
    std::vector<QStringList> rows;
    while (q.next()) {
        auto text = [&](int i) { return q.value(i).toString().trimmed(); };
        // The position is a running count, so gaps in delivery_no do not show.
        rows.push_back({QString::number(rows.size() + 1), text(0), text(1), text(2), text(3), text(4),
                        QStringLiteral("/"), text(5)});
    }
    return rows;
}

} // namespace velmora
