/*
 * Checks the bytes of a printed order or return sheet and the database reading that supplies its
 * data. The table rows build a BillSheet in memory with aSheet(), add goods lines, and compare the
 * byte strings from ComposeBillSheet with a list made of a heading, partnerBlock(), the row's own
 * lines and tail(). Reading has its own tests: records go into a test database and ReadBillSheet
 * turns them into a BillSheet. The open order from memory and the stored one are held against the
 * same fixture sheet, so both ways have to agree.
 */
#include "core/database.h"
#include "core/text.h"
#include "printing/bill_sheet.h"
#include "printing/printing_fixtures.h"
#include "printing/sheet_bytes.h"
#include "support/test_db.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

// QTest keeps column values in QVariant, which needs these types as metatypes. The macro
// specializes a template, so it stands at global scope and not in the anonymous namespace below.
Q_DECLARE_METATYPE(velmora::BillSheet)
Q_DECLARE_METATYPE(velmora::BillPath)

namespace {

// Builds a sheet without goods lines for partner 7, order 12. State "3" gives the completed form,
// "0" and "1" the open one; direction "IN" titles a purchase; type "1" makes it a return, whose
// title wins even over "IN".
BillSheet aSheet(const QString& recordState = QStringLiteral("1"),
                 const QString& direction = QStringLiteral("OUT"), const QString& type = QStringLiteral("0"))
{
    BillSheet s;
    s.request = {7, QStringLiteral("20240105"), direction, recordState, 12};
    // The values are positional, so a field inserted in the type shifts those after it. The
    // receivable is held as text, here 10000, and a last payment of 0 leaves the payment line off
    // the sheet.
    s.partner = {QStringLiteral("한빛상회"),
                 QStringLiteral("02-555-0101"),
                 QStringLiteral("서울시"),
                 QStringLiteral("강남구"),
                 QStringLiteral("역삼동"),
                 QString(),
                 QStringLiteral("12-3"),
                 QStringLiteral("아파트 101호"),
                 QStringLiteral("10000"),
                 0,
                 QString()};
    // Order date and time, sale type, then delivery date and time. The delivery pair is expected
    // only with state "3" and direction "OUT", although it is filled for the other rows too.
    s.header = {QStringLiteral("20240105"), QStringLiteral("093015"), type, QStringLiteral("20240106"),
                QStringLiteral("141500")};
    return s;
}

// Goods with 12 pieces to a box and 6 to a ball. The printed quantity takes out boxes first, then
// balls, then single pieces: 25 gives 2B, 0A, 1E and 7 gives 0B, 1A, 1E. The price is per piece,
// so the line amount is quantity times price.
BillLine ramen(qint64 qty, qint64 price)
{
    return {QStringLiteral("신라면"), qty, price, 12, 6};
}

// Lines 5 to 12 of every sheet of the fixture partner.
QStringList partnerBlock()
{
    return {QStringLiteral("상    호 : 한빛상회"),
            QStringLiteral("전화번호 : 02-555-0101"),
            QStringLiteral("주    소 : 서울시 강남구 역삼동 "),
            QStringLiteral("상세주소 : 12-3 아파트 101호"),
            kDashes,
            QStringLiteral("번 호 품 명"),
            QStringLiteral("      수 량             단  가     금  액 "),
            kDashes};
}

// Closing part of a sheet: barcode, the same number as text, extra lines, then feed and cut. The
// cut has to come last, or the extra lines would land on the next sheet.
QList<QByteArray> tail(const QStringList& extra = {})
{
    QList<QByteArray> t{barcodeLine("2024010500012"), cp949(QStringLiteral("주문번호:2024010500012")) + '\n'};
    t << textLines(extra);
    t << kFeedAndCut;
    return t;
}

} // namespace

class TestBillSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this first, then calls composesTheSheet once per row. Column names and types have
    // to match the QFETCH lines there, which is checked only at run time.
    void composesTheSheet_data()
    {
        QTest::addColumn<BillSheet>("sheet");
        QTest::addColumn<int>("extra");
        QTest::addColumn<BillPath>("path");
        QTest::addColumn<QList<QByteArray>>("expected");

        {
            BillSheet s = aSheet();
            // The syllables 똠 and 뷁 exist in CP949 but not in the older KS X 1001 set, so a plain
            // EUC-KR conversion would lose them. The goods come to 25 × 1,200 + 3 × 500 = 31,500.
            s.lines = {ramen(25, 1200), {QStringLiteral("똠뷁가"), 3, 500, 0, 0}};
            QTest::newRow("open order") << s << 0 << BillPath::Direct << fixtureOpenOrderSheet();
        }
        {
            BillSheet s = aSheet(QStringLiteral("0"), QStringLiteral("OUT"), QStringLiteral("1"));
            // A return is subtracted: 2 × 700 prints as -1,400 and the receivable of 10,000 goes
            // down to 8,600.
            s.lines = {ramen(2, 700)};
            QList<QByteArray> e =
                textLines(QStringList{QStringLiteral("             *  반품확인서  *"),
                                      QStringLiteral("             ----------------"),
                                      QStringLiteral("주문일자 : 2024-01-05 09:30:15")} +
                          partnerBlock() +
                          QStringList{QStringLiteral("1     신라면"),
                                      QStringLiteral("        0B,  0A,   2E      700       1,400"), kDashes,
                                      QStringLiteral("                반품금액 :          -1,400"),
                                      QStringLiteral("              현재미수액 :          10,000"), kDashes,
                                      QStringLiteral("                미수합계 :           8,600"), kDashes});
            QTest::newRow("open return") << s << 0 << BillPath::Direct << (e + tail());
        }
        {
            BillSheet s = aSheet(QStringLiteral("3"), QStringLiteral("OUT"));
            // A completed sheet prints the stored receivable as the balance without adding the
            // order, so 12,000 of goods leave 10,000 as it is. The delivery line makes the heading
            // one line longer.
            s.lines = {ramen(12, 1000)};
            QList<QByteArray> e =
                textLines(QStringList{QStringLiteral("             *    주문서    *"),
                                      QStringLiteral("             ----------------"),
                                      QStringLiteral("접수일자 : 2024-01-05 09:30:15"),
                                      QStringLiteral("처리일자 : 2024-01-06 14:15:00")} +
                          partnerBlock() +
                          QStringList{QStringLiteral("1     신라면"),
                                      QStringLiteral("        1B,  0A,   0E    1,000      12,000"), kDashes,
                                      QStringLiteral("                주문금액 :          12,000"), kDashes,
                                      QStringLiteral("                미수잔액 :          10,000"), kDashes});
            QTest::newRow("completed out") << s << 0 << BillPath::Direct << (e + tail());
        }
        {
            BillSheet s = aSheet(QStringLiteral("3"), QStringLiteral("IN"));
            // Seven pieces exercise the ball step: 0 × 12 + 1 × 6 + 1. The balance stays at 10,000
            // here too.
            s.lines = {ramen(7, 300)};
            QList<QByteArray> e =
                textLines(QStringList{QStringLiteral("             *    입  고    *"),
                                      QStringLiteral("             ----------------"),
                                      QStringLiteral("접수일자 : 2024-01-05 09:30:15")} +
                          partnerBlock() +
                          QStringList{QStringLiteral("1     신라면"),
                                      QStringLiteral("        0B,  1A,   1E      300       2,100"), kDashes,
                                      QStringLiteral("                입고금액 :           2,100"), kDashes,
                                      QStringLiteral("                미수잔액 :          10,000"), kDashes});
            QTest::newRow("completed in") << s << 0 << BillPath::Device << (e + tail());
        }
        {
            // Without goods the amount is 0, and a return still puts its sign before the number,
            // hence -0. Two rules then follow each other, the last of partnerBlock() and the one
            // before the totals.
            BillSheet s = aSheet(QStringLiteral("3"), QStringLiteral("IN"), QStringLiteral("1"));
            QList<QByteArray> e = textLines(
                QStringList{QStringLiteral("             *  반품확인서  *"),
                            QStringLiteral("             ----------------"),
                            QStringLiteral("접수일자 : 2024-01-05 09:30:15")} +
                partnerBlock() +
                QStringList{kDashes, QStringLiteral("                반품금액 :              -0"), kDashes,
                            QStringLiteral("                미수잔액 :          10,000"), kDashes});
            QTest::newRow("completed return without lines") << s << 0 << BillPath::Direct << (e + tail());
        }
        {
            BillSheet s = aSheet();
            // A null receivable counts as 0 instead of failing the conversion or leaving the
            // column blank.
            s.partner.totalTab = QString();
            QList<QByteArray> e =
                textLines(QStringList{QStringLiteral("             *    주문서    *"),
                                      QStringLiteral("             ----------------"),
                                      QStringLiteral("주문일자 : 2024-01-05 09:30:15")} +
                          partnerBlock() +
                          QStringList{kDashes, QStringLiteral("                주문금액 :               0"),
                                      QStringLiteral("              현재미수액 :               0"), kDashes,
                                      QStringLiteral("                미수합계 :               0"), kDashes});
            QTest::newRow("no lines, empty receivable") << s << 0 << BillPath::Direct << (e + tail());
        }
        // Last payment and extra lines: the same open order, compared from the totals on.
        for (const BillPath path : {BillPath::Direct, BillPath::Device}) {
            // On an open sheet the paths word the payment line differently: 최종결제 printed directly,
            // 최종입금 through the device. A last payment other than 0 adds this line and a closing
            // rule after the totals.
            BillSheet s = aSheet();
            s.partner.lastPayPrice = 123456;
            s.partner.lastPayDate = QStringLiteral("2024-01-02");
            s.lines = {ramen(1, 100)};
            QList<QByteArray> e =
                textLines(QStringList{QStringLiteral("             *    주문서    *"),
                                      QStringLiteral("             ----------------"),
                                      QStringLiteral("주문일자 : 2024-01-05 09:30:15")} +
                          partnerBlock() +
                          QStringList{QStringLiteral("1     신라면"),
                                      QStringLiteral("        0B,  0A,   1E      100         100"), kDashes,
                                      QStringLiteral("                주문금액 :             100"),
                                      QStringLiteral("              현재미수액 :          10,000"), kDashes,
                                      QStringLiteral("                미수합계 :          10,100"), kDashes,
                                      path == BillPath::Direct
                                          ? QStringLiteral("    최종결제(2024-01-02) :         123,456")
                                          : QStringLiteral("    최종입금(2024-01-02) :         123,456"),
                                      kDashes});
            QTest::newRow(path == BillPath::Direct ? "last payment, serial, 3 extra lines"
                                                   : "last payment, device, 3 extra lines")
                << s << 3 << path
                << (e + tail({QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" ")}));
        }
        {
            // A completed sheet keeps "최종결제" on the device path too; 64-bit money throughout.
            BillSheet s = aSheet(QStringLiteral("3"), QStringLiteral("OUT"));
            // Receivable, payment and price all exceed 2,147,483,647, the signed 32-bit maximum,
            // so a narrower step anywhere on their way would change the printed numbers.
            s.partner.totalTab = QStringLiteral("5000000000");
            s.partner.lastPayPrice = 2500000000;
            s.partner.lastPayDate = QStringLiteral("2024-01-02");
            s.lines = {ramen(1, 3000000000)};
            // Price and amount take 14 columns each instead of 9 and 12, so 21 + 14 + 14 = 49.
            // Dropping seven of the eight leading blanks brings the line to 42.
            QList<QByteArray> e = textLines(
                QStringList{QStringLiteral("             *    주문서    *"),
                            QStringLiteral("             ----------------"),
                            QStringLiteral("접수일자 : 2024-01-05 09:30:15"),
                            QStringLiteral("처리일자 : 2024-01-06 14:15:00")} +
                partnerBlock() +
                // 49 columns as padded: the line gives up the blanks it must to fit the paper
                QStringList{QStringLiteral("1     신라면"),
                            QStringLiteral(" 0B,  0A,   1E 3,000,000,000 3,000,000,000"), kDashes,
                            QStringLiteral("                주문금액 :   3,000,000,000"), kDashes,
                            QStringLiteral("                미수잔액 :   5,000,000,000"), kDashes,
                            QStringLiteral("    최종결제(2024-01-02) :   2,500,000,000"), kDashes});
            QTest::newRow("completed, device path, above 32 bits")
                << s << 0 << BillPath::Device << (e + tail());
        }
        {
            BillSheet s = aSheet();
            s.partner.totalTab = QStringLiteral("5000000000");
            // The price still fits a signed 32-bit integer, but the product of 3,000,000,000 does
            // not.
            s.lines = {ramen(2, 1500000000)};
            QList<QByteArray> e =
                textLines(QStringList{QStringLiteral("             *    주문서    *"),
                                      QStringLiteral("             ----------------"),
                                      QStringLiteral("주문일자 : 2024-01-05 09:30:15")} +
                          partnerBlock() +
                          QStringList{QStringLiteral("1     신라면"),
                                      QStringLiteral(" 0B,  0A,   2E 1,500,000,000 3,000,000,000"),
                                      kDashes, QStringLiteral("                주문금액 :   3,000,000,000"),
                                      QStringLiteral("              현재미수액 :   5,000,000,000"), kDashes,
                                      QStringLiteral("                미수합계 :   8,000,000,000"), kDashes});
            QTest::newRow("open, above 32 bits") << s << 0 << BillPath::Direct << (e + tail());
        }
        {
            // Stored texts stay on the 42 columns: a control character (ESC i would cut the
            // paper) prints as a blank, a long name goes on under itself, and numbers too wide
            // for their columns first give up the blanks before them.
            BillSheet s = aSheet();
            // ESC and the line feed each become one blank, while the letter after ESC stays as
            // plain text. Left in, the line feed would also break the line.
            s.partner.company = QStringLiteral("한빛\x1B\x69상회\n");
            // Each syllable takes two columns, so seven names need 42. The numbering uses six
            // columns and leaves 36, enough for six names; the seventh moves to the next line,
            // indented by six. With box and ball size 0 the quantity stays in single pieces and
            // nothing is divided by zero.
            s.lines = {{QStringLiteral("새우깡").repeated(7), 1, 4000000000000000000, 0, 0}};
            QStringList partner = partnerBlock();
            partner[0] = QStringLiteral("상    호 : 한빛 i상회 ");
            // Even without leading blanks the number line is too long: 13 columns of quantity, 26
            // of price with its blank and 3 of the amount fill the 42, and the rest wraps without
            // indent. The totals fit after giving up ten blanks.
            QList<QByteArray> e =
                textLines(QStringList{QStringLiteral("             *    주문서    *"),
                                      QStringLiteral("             ----------------"),
                                      QStringLiteral("주문일자 : 2024-01-05 09:30:15")} +
                          partner +
                          QStringList{QStringLiteral("1     ") + QStringLiteral("새우깡").repeated(6),
                                      QStringLiteral("      새우깡"),
                                      QStringLiteral("0B,  0A,   1E 4,000,000,000,000,000,000 4,"),
                                      QStringLiteral("000,000,000,000,000,000"), kDashes,
                                      QStringLiteral("      주문금액 : 4,000,000,000,000,000,000"),
                                      QStringLiteral("              현재미수액 :          10,000"), kDashes,
                                      QStringLiteral("      미수합계 : 4,000,000,000,000,010,000"), kDashes});
            QTest::newRow("stored texts kept on the paper") << s << 0 << BillPath::Direct << (e + tail());
        }
    }
    void composesTheSheet()
    {
        QFETCH(BillSheet, sheet);
        QFETCH(int, extra);
        QFETCH(BillPath, path);
        QFETCH(QList<QByteArray>, expected);
        const QList<QByteArray> got = ComposeBillSheet(sheet, extra, path);
        // Stopping at the shorter list keeps at() in range and reports the first differing line
        // before the length check. Hex is used because the lines mix CP949 text with printer
        // control bytes.
        for (qsizetype i = 0; i < std::min(got.size(), expected.size()); ++i)
            QVERIFY2(got.at(i) == expected.at(i),
                     qPrintable(QStringLiteral("line %1: %2 / %3")
                                    .arg(i + 1)
                                    .arg(QString::fromLatin1(got.at(i).toHex(' ')),
                                         QString::fromLatin1(expected.at(i).toHex(' ')))));
        QCOMPARE(got.size(), expected.size());
    }

    void cutsAfterFiftyLines()
    {
        BillSheet s = aSheet();
        for (int i = 0; i < 51; ++i)
            s.lines.push_back({QStringLiteral("새우깡"), 1, 10, 0, 0});
        const QList<QByteArray> got = ComposeBillSheet(s, 0, BillPath::Direct);
        // 11 heading lines, 50 goods lines of two, the cut, then goods line 51.
        QCOMPARE(got.at(11 + 98), cp949(QStringLiteral("50    새우깡")) + '\n');
        QCOMPARE(got.at(11 + 100), kFeedAndCut);
        QCOMPARE(got.at(11 + 101), cp949(QStringLiteral("51    새우깡")) + '\n');
        QCOMPARE(got.at(11 + 103), cp949(kDashes) + '\n');
        // The total runs on across the cut: 51 × 10 = 510.
        QCOMPARE(got.at(11 + 104),
                 cp949(QStringLiteral("                주문금액 :             510")) + '\n');
        QCOMPARE(got.count(kFeedAndCut), 2);
        QCOMPARE(got.last(), kFeedAndCut);
    }

    void amountBeyondSixtyFourBitsIsRefused()
    {
        BillSheet s = aSheet();
        // 4 × 3 × 10^18 is 12 × 10^18, above the signed 64-bit maximum of about 9.22 × 10^18. The
        // price alone fits, so the multiplication itself has to be checked, or a wrapped amount
        // would be printed.
        s.lines = {ramen(4, 3000000000000000000)};
        QVERIFY_THROWS_EXCEPTION(NumberRangeError, ComposeBillSheet(s, 0, BillPath::Direct));
    }

    // The "open order" row reaches the same sheet from memory, so a failure here alone points to
    // ReadBillSheet or the stored fixture records.
    void readsTheStoredOrder()
    {
        TestDatabase t;
        insertPrintPartner(t.db());
        insertPrintOrder(t.db());
        const BillRequest rq{7, QStringLiteral("20240105"), QStringLiteral("OUT"), QStringLiteral("1"), 12};
        QCOMPARE(ComposeBillSheet(ReadBillSheet(t.db(), rq), 0, BillPath::Direct), fixtureOpenOrderSheet());
    }

    // The sale and the purchase share date, number and partner, so only the direction in the
    // request tells ReadBillSheet which tables to read.
    void readsCompletedSalesAndPurchases()
    {
        TestDatabase t;
        Database& db = t.db();
        insertPrintPartner(db);
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_master" (regdate, regtime, sale_no, member_srl, sale_type,
                                         delivery_state, delivery_date, delivery_time)
                                         VALUES ('20240105', '093015', 12, 7, 0, 3, '20240106', '141500'))"));
        // The ordered values, 99 and 99, differ from the delivered 12 and 1,000, so a read of the
        // order columns fails the checks below. The purchase is set up likewise.
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_detail" (regdate, sale_no, goods_srl, goods_name,
                                         order_quantity, order_price, delivery_quantity, delivery_price, box_in_ea,
                                         ball_in_ea, detail_no)
                                         VALUES ('20240105', 12, 1, '신라면', 99, 99, 12, 1000, 12, 6, 1))"));
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "buy_master" (regdate, regtime, buy_no, member_srl, buy_type)
                                         VALUES ('20240105', '093015', 12, 7, 0))"));
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "buy_detail" (regdate, buy_no, detail_no, goods_srl, goods_name,
                                         order_quantity, order_price, delivery_quantity, delivery_price, box_in_ea,
                                         ball_in_ea)
                                         VALUES ('20240105', 12, 1, 1, '신라면', 99, 99, 7, 300, 12, 6))"));

        BillSheet out = ReadBillSheet(
            db, {7, QStringLiteral("20240105"), QStringLiteral("OUT"), QStringLiteral("3"), 12});
        QCOMPARE(out.header.deliveryDate + out.header.deliveryTime, QStringLiteral("20240106141500"));
        // QCOMPARE leaves the function on a mismatch, so this check guards the access to lines[0].
        QCOMPARE(out.lines.size(), size_t(1));
        QCOMPARE(out.lines[0].quantity, 12);
        QCOMPARE(out.lines[0].price, 1000);

        BillSheet in =
            ReadBillSheet(db, {7, QStringLiteral("20240105"), QStringLiteral("IN"), QStringLiteral("3"), 12});
        QCOMPARE(in.header.regtime, QStringLiteral("093015"));
        QCOMPARE(in.lines.size(), size_t(1));
        QCOMPARE(in.lines[0].quantity, 7);
        QCOMPARE(in.lines[0].price, 300);
        QCOMPARE(in.partner.company, QStringLiteral("한빛상회"));
    }
};

QTEST_GUILESS_MAIN(TestBillSheet)
#include "test_bill_sheet.moc"
