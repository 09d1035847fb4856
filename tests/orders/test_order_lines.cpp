// The rules that add, merge and change the lines of the order entry window, without
// the window.

#include "orders/order_entry.h"
#include "orders/order_lines.h"

#include <QTest>
#include <limits>
#include <tuple>

using namespace velmora;

namespace {

// A goods list row as the window's goods query gives it.
GoodsPick goods(qint64 srl, qint64 price, qint64 box, qint64 ball)
{
    // Cells not set below stay null strings. Setting them by GoodsCol keeps the helper independent
    // of the order of the columns.
    QStringList row(GoodsCol::Count);
    row[GoodsCol::GoodsSrl] = QString::number(srl);
    // The blanks are deliberate input: addSeveralGoods expects the name on the line without them.
    row[GoodsCol::GoodsName] = QStringLiteral(" 새우깡 ");
    row[GoodsCol::StandardSize] = QStringLiteral("90g");
    row[GoodsCol::Price] = QString::number(price);
    row[GoodsCol::BallInEa] = QString::number(ball);
    row[GoodsCol::BoxInEa] = QString::number(box);
    row[GoodsCol::EaBarcode] = QStringLiteral("8801");
    row[GoodsCol::Unit] = QStringLiteral("EA");
    row[GoodsCol::DeliveryUnit] = QStringLiteral("ea");
    row[GoodsCol::DeliveryEa] = QString(); // empty counts 1
    return GoodsPickOf(row);
}

// The order is cases, packs, pieces; the expected lists in the tests below rely on it.
QList<qint64> quantities(const SaleLine& l)
{
    return {l.cases, l.packs, l.pieces};
}

} // namespace

class TestOrderLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entryNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<qint64>("value");
        // The outcomes travel as int, so the test column needs no metatype declaration for the
        // enum.
        const int done = int(EntryOutcome::Done), large = int(EntryOutcome::TooLarge),
                  letters = int(EntryOutcome::NotANumber), negative = int(EntryOutcome::Negative);
        QTest::newRow("empty") << QString() << done << qint64(0);
        QTest::newRow("separators") << QStringLiteral(" 1,250 ") << done << qint64(1250);
        QTest::newRow("limit") << QStringLiteral("999,999,999") << done << qint64(999'999'999);
        QTest::newRow("no digits") << QStringLiteral("abc") << letters << qint64(0);
        QTest::newRow("digits and letters") << QStringLiteral("12a") << letters << qint64(0);
        // A fraction is refused and not cut to 12.
        QTest::newRow("fraction") << QStringLiteral("12.7") << letters << qint64(0);
        QTest::newRow("minus alone") << QStringLiteral("-") << letters << qint64(0);
        QTest::newRow("negative") << QStringLiteral("-5") << negative << qint64(0);
        // The size is judged before the sign: nine digits with a minus are Negative, while the 20
        // digits with a minus below are TooLarge.
        QTest::newRow("negative limit") << QStringLiteral("-999999999") << negative << qint64(0);
        QTest::newRow("one over") << QStringLiteral("1000000000") << large << qint64(0);
        QTest::newRow("20 digits") << QStringLiteral("12345678901234567890") << large << qint64(0);
        QTest::newRow("20 digits negative") << QStringLiteral("-98765432109876543210") << large << qint64(0);
    }
    void entryNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(int, outcome);
        QFETCH(qint64, value);
        const EntryNumber n = ReadEntryNumber(typed);
        QCOMPARE(int(n.outcome), outcome);
        // Refused input must also leave the value at 0, so no half-read number gets through.
        QCOMPARE(n.value, value);
    }

    void checkedTotals()
    {
        SaleLine l;
        l.boxInEa = 12;
        l.ballInEa = 6;
        l.cases = 3;
        l.packs = 1;
        l.pieces = 2;
        l.price = 1000;
        // 3 cases of 12, 1 pack of 6 and 2 pieces make 36 + 6 + 2 = 44; at 1,000 won that is
        // 44,000 a line and 88,000 for the two.
        QCOMPARE(LineQuantity(l), std::optional<qint64>(44));
        QCOMPARE(OrderTotal({l, l}), std::optional<qint64>(88000));

        // 999,999,999 cases of 12 at 999,999,999 won: 1.2 × 10^19 does not fit
        l.cases = 999'999'999;
        l.price = 999'999'999;
        // The largest qint64 is about 9.22 × 10^18. An amount beyond it must come back as nullopt,
        // not as a wrapped number.
        QCOMPARE(LineAmount(l), std::nullopt);
        QCOMPARE(OrderTotal({l}), std::nullopt);
        // nine lines of 999,999,999 pieces at 999,999,999 fit, ten do not
        SaleLine big;
        big.pieces = 999'999'999;
        big.price = 999'999'999;
        // Nine lines come to about 9.0 × 10^18, ten to about 10^19. OrderTotal guards only the
        // 64-bit range here; the much lower order limits belong to CheckOrderLimits.
        QCOMPARE(OrderTotal(QList<SaleLine>(9, big)), std::optional<qint64>(9 * 999'999'998'000'000'001));
        QCOMPARE(OrderTotal(QList<SaleLine>(10, big)), std::nullopt);
        // a huge stored pack size cannot make the line quantity wrap either
        SaleLine packs;
        packs.packs = 2;
        // This is 2^62, so two packs make 2^63, one more than a qint64 holds.
        packs.ballInEa = std::numeric_limits<qint64>::max() / 2 + 1;
        QCOMPARE(LineQuantity(packs), std::nullopt);
    }

    void addSeveralGoods()
    {
        OrderLines lines;
        // The result lists the indexes of the lines that were appended, in order.
        QCOMPARE(lines.addGoods({goods(101, 1125, 12, 6), goods(102, 0, 0, 6)}), (QList<qsizetype>{0, 1}));
        // one already on the order is left alone; one without a number is skipped
        QCOMPARE(lines.addGoods({goods(102, 999, 0, 6), goods(0, 5, 0, 0), goods(103, 700, 0, 0)}),
                 QList<qsizetype>{2});
        QCOMPARE(lines.size(), 3);
        const SaleLine& first = lines.at(0);
        QCOMPARE(first.goodsSrl, 101);
        QCOMPARE(first.goodsName, QStringLiteral("새우깡"));
        QCOMPARE(first.price, 1125);
        // The list price fills both fields; only price changes when the user types another one.
        QCOMPARE(first.standardPrice, 1125);
        QCOMPARE(quantities(first), (QList<qint64>{0, 0, 0}));
        QCOMPARE(first.deliveryEa, 1);
        QVERIFY(!first.loaded);
        // Still 0, so the second pick of 102 at 999 did not overwrite the line.
        QCOMPARE(lines.at(1).price, 0);
        // The cells depend on their position. The pack size (6) comes before the case size (12),
        // the reverse of the argument order of goods().
        QCOMPARE(SaleRowCells(first), (QStringList{"101", "새우깡", "90g", "1125", "0", "0", "0", QString(),
                                                   "6", "12", "8801", "EA", "0", "ea", "1", "1125"}));
    }

    void addOneItem()
    {
        OrderLines lines;
        const GoodsPick g = goods(102, 1125, 0, 6);
        // Empty quantities count as 0, so this adds 2 packs only: 2 × 6 × 1,000 = 12,000.
        auto r = lines.addItem(g, QStringLiteral("1,000"), QString(), QStringLiteral("2"), QString());
        QCOMPARE(r.outcome, EntryOutcome::Done);
        QVERIFY(r.appended);
        QCOMPARE(r.index, 0);
        QCOMPARE(lines.at(0).price, 1000);
        QCOMPARE(lines.at(0).standardPrice, 1125); // the price before change is the list price
        QCOMPARE(quantities(lines.at(0)), (QList<qint64>{0, 2, 0}));
        QCOMPARE(lines.total(), std::optional<qint64>(12000));

        // again: the new price, and each quantity added to its own column without carrying
        r = lines.addItem(g, QStringLiteral("900"), QStringLiteral("0"), QStringLiteral("1"),
                          QStringLiteral("7"));
        QCOMPARE(r.outcome, EntryOutcome::Done);
        QVERIFY(!r.appended);
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).price, 900);
        QCOMPARE(quantities(lines.at(0)), (QList<qint64>{0, 3, 7}));
        // The 7 loose pieces stay 7 although a pack holds 6. The total is (3 × 6 + 7) × 900 =
        // 22,500, with the new price applied to the earlier packs as well.
        QCOMPARE(lines.total(), std::optional<qint64>(22500));
    }

    void refusedNumbersChangeNothing()
    {
        OrderLines lines;
        // Starts close to the amount limit: 5 × 999,999,999 is allowed, and a price this high lets
        // a modest quantity break the limit.
        lines.addItem(goods(101, 1125, 12, 6), QStringLiteral("999999999"), {}, {}, QStringLiteral("5"));
        // A copy taken before the edits, so later changes to the order cannot reach it.
        const QList<SaleLine> before = lines.lines();
        auto same = [&] {
            return lines.size() == before.size() && quantities(lines.at(0)) == quantities(before.at(0)) &&
                   lines.at(0).price == before.at(0).price;
        };
        // The order counts at the end: the last entry must be the one that breaks the line amount,
        // because lastBreach() is read right after the loop.
        const QList<std::tuple<LineField, QString, EntryOutcome>> edits{
            {LineField::Price, QStringLiteral("12345678901234567890"), EntryOutcome::TooLarge},
            {LineField::Pieces, QStringLiteral("1000000000"), EntryOutcome::TooLarge},
            {LineField::Packs, QStringLiteral("-99999999999"), EntryOutcome::TooLarge},
            // 999,999,999 cases of 12: each number fits, the line's pieces do not
            {LineField::Cases, QStringLiteral("999999999"), EntryOutcome::LineLimit},
            // 166,666,667 packs of 6 are 1,000,000,002 pieces
            {LineField::Packs, QStringLiteral("166666667"), EntryOutcome::LineLimit},
            // 1,001 pieces at 999,999,999 won pass the line's amount (1,000 would not)
            {LineField::Pieces, QStringLiteral("1001"), EntryOutcome::LineLimit}};
        for (const auto& [field, text, outcome] : edits) {
            QCOMPARE(lines.edit(0, field, text), outcome);
            QVERIFY(same());
        }
        QCOMPARE(lines.lastBreach().limit, OrderLimit::LineAmount);
        QCOMPARE(lines.lastBreach().line, 0);
        QCOMPARE(
            lines.addItem(goods(101, 1, 12, 6), QStringLiteral("1"), QStringLiteral("99999999999"), {}, {})
                .outcome,
            EntryOutcome::TooLarge);
        // 999,999,999 cases of 12 break both the quantity and the amount; the quantity is the one
        // reported.
        QCOMPARE(lines
                     .addItem(goods(102, 1, 12, 6), QStringLiteral("999999999"), QStringLiteral("999999999"),
                              {}, {})
                     .outcome,
                 EntryOutcome::LineLimit);
        QCOMPARE(lines.lastBreach().limit, OrderLimit::LineQuantity);
        // Index 1 is where the new line would have stood; same() then confirms that it was not
        // added.
        QCOMPARE(lines.lastBreach().line, 1);
        QVERIFY(same());
        QCOMPARE(lines.total(), std::optional<qint64>(4'999'999'995));
    }

    // Each limit holds at its edge and refuses one more.
    void limitsAtTheirEdges_data()
    {
        QTest::addColumn<QList<qint64>>("pieces"); // one line per entry
        QTest::addColumn<QList<qint64>>("prices");
        QTest::addColumn<int>("limit");
        // -1 means that no single line is to blame, either because nothing is broken or because
        // the total is.
        QTest::addColumn<int>("line");
        const int none = int(OrderLimit::None), quantity = int(OrderLimit::LineQuantity),
                  amount = int(OrderLimit::LineAmount), total = int(OrderLimit::OrderTotal);
        QTest::newRow("pieces at the limit") << QList<qint64>{999'999'999} << QList<qint64>{1} << none << -1;
        // The price of 0 keeps the amount out of it, so only the quantity can fail.
        QTest::newRow("one piece more")
            << QList<qint64>{5, 1'000'000'000} << QList<qint64>{1, 0} << quantity << 1;
        // 999 × 1,001,001,001 = 999,999,999,999, the highest amount allowed.
        QTest::newRow("amount at the limit")
            << QList<qint64>{999} << QList<qint64>{1'001'001'001} << none << -1;
        // The total is over the limit here too, but the line that causes it is reported first.
        QTest::newRow("one won more")
            << QList<qint64>{1, 1} << QList<qint64>{7, 1'000'000'000'000} << amount << 1;
        // 499,999,999,999 + 500,000,000,000 reaches 999,999,999,999 exactly.
        QTest::newRow("total at the limit")
            << QList<qint64>{1, 1} << QList<qint64>{499'999'999'999, 500'000'000'000} << none << -1;
        QTest::newRow("total one won more")
            << QList<qint64>{1, 1} << QList<qint64>{500'000'000'000, 500'000'000'000} << total << -1;
        // An amount too large for qint64 counts as a broken line amount and must not wrap into the
        // allowed range.
        QTest::newRow("beyond 64 bits")
            << QList<qint64>{999'999'999} << QList<qint64>{std::numeric_limits<qint64>::max()} << amount << 0;
    }
    void limitsAtTheirEdges()
    {
        QFETCH(QList<qint64>, pieces);
        QFETCH(QList<qint64>, prices);
        QFETCH(int, limit);
        QFETCH(int, line);
        QList<SaleLine> lines;
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            SaleLine l;
            l.goodsSrl = i + 1;
            // Only pieces are set, so the line quantity equals the number in the test row.
            l.pieces = pieces.at(i);
            l.price = prices.at(i);
            lines << l;
        }
        const LimitBreach b = CheckOrderLimits(lines);
        QCOMPARE(int(b.limit), limit);
        QCOMPARE(b.line, qsizetype(line));
    }

    void editingCarries_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<qint64>>("before"); // cases, packs, pieces
        QTest::addColumn<QList<qint64>>("after");
        // The 30 pieces carry into 2 cases (24) and 1 pack (6); the case already there makes 3.
        QTest::newRow("30 pieces of 12/6")
            << int(LineField::Pieces) << "30" << QList<qint64>{1, 0, 0} << QList<qint64>{3, 1, 0};
        // 5 packs are 30 pieces, again 2 cases and 1 pack. The 4 loose pieces are not part of the
        // carry.
        QTest::newRow("5 packs of 6, 12 a case")
            << int(LineField::Packs) << "5" << QList<qint64>{0, 0, 4} << QList<qint64>{2, 1, 4};
        // Typed cases replace the old number, and packs and pieces stay as they were.
        QTest::newRow("cases as typed")
            << int(LineField::Cases) << "7" << QList<qint64>{1, 1, 1} << QList<qint64>{7, 1, 1};
        QTest::newRow("price as typed")
            << int(LineField::Price) << "1,300" << QList<qint64>{1, 1, 1} << QList<qint64>{1, 1, 1};
        QTest::newRow("empty counts 0")
            << int(LineField::Pieces) << "" << QList<qint64>{1, 1, 1} << QList<qint64>{1, 1, 0};
    }
    void editingCarries()
    {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QList<qint64>, before);
        QFETCH(QList<qint64>, after);
        OrderLines lines;
        lines.addGoods({goods(101, 1125, 12, 6), goods(102, 1125, 0, 6)});
        SaleLine l = lines.at(0);
        l.cases = before.at(0);
        l.packs = before.at(1);
        l.pieces = before.at(2);
        // setLines puts the starting quantities in as they are, so the carry seen afterwards comes
        // from edit() alone.
        lines.setLines({l, lines.at(1)});
        QCOMPARE(lines.edit(0, LineField(field), typed), EntryOutcome::Done);
        QCOMPARE(quantities(lines.at(0)), after);
        const qint64 price = LineField(field) == LineField::Price ? 1300 : 1125;
        QCOMPARE(lines.at(0).price, price);
        // The second line has no quantities and adds nothing, so the total is that of the edited
        // line.
        QCOMPARE(lines.total(),
                 std::optional<qint64>((after.at(0) * 12 + after.at(1) * 6 + after.at(2)) * price));
    }

    void removeLines()
    {
        OrderLines lines;
        lines.addGoods({goods(101, 1, 0, 0), goods(102, 1, 0, 0), goods(103, 1, 0, 0)});
        lines.remove(1);
        // An index past the end is ignored.
        lines.remove(7); // nothing there
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1).goodsSrl, 103);
        // Later lines move up after a removal, so an index kept from before may point to other
        // goods.
        QCOMPARE(lines.indexOf(103), 1);
        QCOMPARE(lines.indexOf(102), -1);
    }
};

QTEST_GUILESS_MAIN(TestOrderLines)
#include "test_order_lines.moc"
