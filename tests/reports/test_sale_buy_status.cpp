// The inbound and outbound status: completed sales and purchases of a period, their
// totals and lines, and the receipt sheet of the selected record.

#include "core/grid_model.h"
#include "core/schema.h"
#include "partners/partner_fixture.h"
#include "printing/receipt_output.h"
#include "reports/sale_buy_status.h"
#include "reports/sale_buy_window.h"
#include "support/capturing_pos_printer.h"
#include "ui/grid.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringDecoder>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// The defaults describe a completed sale to partner 1 on 15 March 2024, and a test names only what
// differs. Designated initializers must follow the order of declaration, so moving a field here
// breaks the calls that name it together with its neighbours.
struct Sale
{
    // The day the sale was entered. The list goes by deliveryDate instead, and the fixture holds
    // one sale on each side of that difference.
    QString regdate = QStringLiteral("20240315");
    qint64 no = 1;
    qint64 member = 1;
    // Stored as delivery_price, the amount that the list and its totals show; salePrice below goes
    // to sale_price.
    qint64 price = 0;
    // 0 is a sale and 1 a return.
    qint64 type = 0;
    // 3 marks a completed record; the fixture's sale in state 2 must stay out of the list.
    qint64 state = 3;
    // Completion time, which decides the place in the list; insertSale gives each sale the same
    // entry time, so that cannot affect the order.
    QString time = QStringLiteral("090000");
    // The list shows 1 as web, 2 as manual and 3 as PDA.
    qint64 orderType = 2;
    QString deliveryDate = QStringLiteral("20240315");
    qint64 salePrice = 0;
    qint64 deliveryNo = 1;
};

void insertSale(Database& db, const Sale& s)
{
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "sale_master" (regdate, regtime, sale_no, sale_name, member_srl,
            order_type, sale_price, delivery_price, sale_type, delivery_state, delivery_no, delivery_date, delivery_time)
        VALUES (:vregdate, '080000', :vno, '판매', :vmember, :vway, :vsaleprice, :vprice, :vtype, :vstate, :vdeliveryno,
            :vdate, :vtime))"),
        {{"vregdate", s.regdate},
         {"vno", s.no},
         {"vmember", s.member},
         {"vway", s.orderType},
         {"vsaleprice", s.salePrice},
         {"vprice", s.price},
         {"vtype", s.type},
         {"vstate", s.state},
         {"vdeliveryno", s.deliveryNo},
         {"vdate", s.deliveryDate},
         {"vtime", s.time}});
}

// Purchases are always entered as completed on 15 March 2024, and their amount goes to buy_price,
// there being no separate delivered amount as for sales.
void insertBuy(Database& db, qint64 no, qint64 member, qint64 price, qint64 type, const QString& time)
{
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "buy_master" (regdate, regtime, buy_no, buy_name, member_srl, buy_price,
            buy_type, delivery_state, delivery_date, delivery_time)
        VALUES ('20240315', '070000', :vno, '매입', :vmember, :vprice, :vtype, 3, '20240315', :vtime))"),
        {{"vno", no}, {"vmember", member}, {"vprice", price}, {"vtype", type}, {"vtime", time}});
}

// Writes a line for either side. The goods number doubles as the line number, so goods should
// occur once per record, and the date is fixed, so the lines belong only to records entered on 15
// March 2024.
void insertDetail(Database& db, const QString& table, qint64 no, qint64 goods, const QString& name,
                  qint64 ordered, qint64 delivered, qint64 orderPrice, qint64 deliveryPrice, qint64 box,
                  qint64 ball)
{
    // Table and column names cannot be bound as parameters, so they are put into the text; the
    // number column has to match the table.
    const bool buy = table == u"buy_detail";
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "%1" (regdate, %2, detail_no, goods_srl, goods_name, standard_size,
            order_price, order_quantity, delivery_price, delivery_quantity, box_in_ea, ball_in_ea)
        VALUES ('20240315', :vno, :vgoods, :vgoods, :vname, '1kg', :voprice, :vordered, :vdprice, :vdelivered, :vbox,
            :vball))")
            .arg(table, buy ? QStringLiteral("buy_no") : QStringLiteral("sale_no")),
        {{"vno", no},
         {"vgoods", goods},
         {"vname", name},
         {"voprice", orderPrice},
         {"vordered", ordered},
         {"vdprice", deliveryPrice},
         {"vdelivered", delivered},
         {"vbox", box},
         {"vball", ball}});
}

// Five records fall into the period, completed at 08:00, 09:00, 10:00, 11:00 and 12:00, which
// fixes their rows as 1 to 5. Many expectations below rely on these positions and amounts, so a
// changed record here shifts several tests.
struct StatusFixture : PartnerFixture
{
    StationPrinters printers;
    CapturingPosPrinter* device = nullptr;

    StatusFixture()
    {
        auto d = std::make_unique<CapturingPosPrinter>();
        // The plain pointer is taken before ownership moves to printers; it stays usable for
        // reading the captured bytes as long as the fixture keeps that printer.
        device = d.get();
        printers.setPosPrinter(std::move(d));
        station.printers = &printers;
        station.BillOutput = QStringLiteral("OPOS");
        station.BillPort = QStringLiteral("COM1");
        insertPartner(db, {.srl = 1, .company = QStringLiteral("한빛상회"), .level = 75});
        insertPartner(db, {.srl = 3, .company = QStringLiteral("대한식품"), .level = 112, .userType = 1});
        insertBuy(db, 1, 3, 300000, 0, QStringLiteral("080000"));
        // Entered on the 14th but completed on the 15th, so it belongs to the list.
        insertSale(db, {.regdate = "20240314", .no = 1, .price = 100000, .orderType = 3});
        insertSale(db, {.no = 2, .price = 15000, .type = 1, .time = "100000"});
        // a sale to the supplier: still a sale
        insertSale(db, {.no = 3, .member = 3, .price = 5000, .time = "110000", .orderType = 1});
        insertBuy(db, 2, 3, 20000, 1, QStringLiteral("120000"));
        // Neither this amount nor the 888 below may show up in a total; the odd figures make a
        // leak easy to spot.
        insertSale(db, {.no = 4, .price = 999, .state = 2, .time = "130000"}); // open
        insertSale(db,
                   {.no = 5, .price = 888, .time = "090000", .deliveryDate = "20240314"}); // the day before
        insertDetail(db, QStringLiteral("sale_detail"), 3, 11, QStringLiteral("신라면"), 30, 26, 100, 100, 12,
                     6);
        insertDetail(db, QStringLiteral("sale_detail"), 3, 12, QStringLiteral("과자"), 12, 12, 200, 200, 12,
                     0);
        // No purchase numbered 3 is entered, only this line. It shares its number with sale 3, so
        // reading the wrong table would bring it to light.
        insertDetail(db, QStringLiteral("buy_detail"), 3, 13, QStringLiteral("수입품"), 1, 1, 7, 7, 0, 0);
    }
};

// Collects one column from top to bottom over the rows loaded so far. cell takes the column before
// the row and gives the stored text, such as 300000 without separators.
QStringList column(GridModel& g, int col)
{
    QStringList out;
    for (int r = g.firstDataRow(); r <= g.lastDataRow(); ++r)
        out << g.cell(col, r);
    return out;
}

// The captured bytes are in the Korean code page 949 and must be decoded before they can be
// compared with Unicode text.
QString printed(const QByteArray& bytes)
{
    QStringDecoder decode("windows-949");
    return decode(bytes);
}

} // namespace

class TestSaleBuyStatus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bothSidesWithTotals()
    {
        StatusFixture f;
        Tsalebuyf w(f.station);
        // The show handler is called directly and no dates are set, so the period the window opens
        // with must already include 15 March 2024.
        w.FormShow();
        QCOMPARE(w.cbxusertype1->currentText(), QStringLiteral("전 체"));
        QCOMPARE(w.cbxsaletype1->currentText(), QStringLiteral("전 체"));
        GridModel& g = w.masterModel();
        // Sales and purchases are merged by completion time, so numbers repeat: purchase 1, sale
        // 1, sale return 2, sale 3, purchase return 2.
        QCOMPARE(column(g, 1), (QStringList{"1", "1", "2", "3", "2"}));
        // The side follows the table a record comes from, not the kind of partner: sale 3 goes to
        // the supplier and still counts as outbound.
        QCOMPARE(column(g, 6), (QStringList{"입고처", "출고처", "출고처", "출고처", "입고처"}));
        QCOMPARE(column(g, 12), (QStringList{"수동", "PDA", "수동", "웹", "수동"}));
        QCOMPARE(column(g, 20), (QStringList{"거래", "거래", "반품", "거래", "반품"}));
        // Row 2 is sale 1, entered on the 14th, so the date shown is that of completion.
        QCOMPARE(g.cell(2, 2), QStringLiteral("2024-03-15"));
        QCOMPARE(g.cell(7, 2), QStringLiteral("우수"));
        // The display role adds the separators that cell leaves out. index also counts
        // differently: row first and from 0, where cell takes the column first and data rows from
        // 1.
        QCOMPARE(g.data(g.index(0, 5), Qt::DisplayRole).toString(), QStringLiteral("300,000"));
        // The three colours checked belong to a sale, a sale return and a purchase return, in that
        // order.
        QCOMPARE(g.data(g.index(1, 3), Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xF4, 0xE8));
        QCOMPARE(g.data(g.index(2, 3), Qt::BackgroundRole).value<QColor>(), QColor(0xE7, 0xCC, 0x7A));
        QCOMPARE(g.data(g.index(4, 3), Qt::BackgroundRole).value<QColor>(), QColor(0xCF, 0xDF, 0xFA));
        // 100,000 + 5,000 from sales 1 and 3. The return of 15,000 has its own label and is not
        // subtracted.
        QCOMPARE(w.lblouttotalprice->text(), QStringLiteral("105,000"));
        QCOMPARE(w.lbloutreturnprice->text(), QStringLiteral("15,000"));
        QCOMPARE(w.lblintotalprice->text(), QStringLiteral("300,000"));
        QCOMPARE(w.lblinreturnprice->text(), QStringLiteral("20,000"));
        QCOMPARE(w.grdmaster1->currentGridRow(), 5); // the last row is selected
    }

    // A list longer than a page shows its first page with the totals of the whole list;
    // the rest comes a page at a time in the same order (a purchase before a sale of the
    // same moment), each row once.
    void aLongListComesInPages()
    {
        StatusFixture f;
        // Both share 12:00 with purchase return 2, and 7 goes in before 6, so the expected order
        // cannot come from the order of insertion.
        insertSale(f.db, {.no = 7, .price = 700, .time = "120000"});
        insertSale(f.db, {.no = 6, .price = 600, .time = "120000"});
        Tsalebuyf w(f.station);
        // Must be set before FormShow, which already loads the first page.
        w.pageRows = 2;
        w.FormShow();
        GridModel& g = w.masterModel();
        QCOMPARE(column(g, 1), (QStringList{"1", "1"}));
        // 100,000 + 5,000 + 700 + 600, although only two of the seven rows are loaded.
        QCOMPARE(w.lblouttotalprice->text(), QStringLiteral("106,300"));
        QCOMPARE(w.lbloutreturnprice->text(), QStringLiteral("15,000"));
        QCOMPARE(w.lblintotalprice->text(), QStringLiteral("300,000"));
        QCOMPARE(w.lblinreturnprice->text(), QStringLiteral("20,000"));
        // Seven rows at two a page need three more fetches. The limit of five ends the loop even
        // if hasMoreRows never turns false, and the next check then fails.
        for (int page = 0; page < 5 && w.hasMoreRows(); ++page)
            w.fetchMoreRows();
        QVERIFY(!w.hasMoreRows());
        // At 12:00 the purchase comes first, then the sales by number. A row lost or doubled at a
        // page boundary would show here.
        QCOMPARE(column(g, 1), (QStringList{"1", "1", "2", "3", "2", "6", "7"}));
        QCOMPARE(column(g, 6),
                 (QStringList{"입고처", "출고처", "출고처", "출고처", "입고처", "출고처", "출고처"}));
        QCOMPARE(column(g, 5), (QStringList{"300000", "100000", "15000", "5000", "20000", "600", "700"}));

        // A new search starts from the top again.
        w.cbxusertype1->setCurrentIndex(w.cbxusertype1->findText(QStringLiteral("출고처")));
        // Five sales match now, so the first page holds 1 and 2, and the two fetches below bring 3
        // and 6, then 7.
        w.btnsearch1Click();
        QCOMPARE(column(g, 1), (QStringList{"1", "2"}));
        QCOMPARE(w.lblintotalprice->text(), QStringLiteral("0"));
        w.fetchMoreRows();
        w.fetchMoreRows();
        QCOMPARE(column(g, 1), (QStringList{"1", "2", "3", "6", "7"}));
    }

    // The sale to a partner marked as a supplier reads the sale's lines, not the purchase
    // that happens to carry the same number.
    void linesComeFromTheRowsOwnTable()
    {
        StatusFixture f;
        Tsalebuyf w(f.station);
        w.FormShow();
        // Row 4 is sale 3, the one whose number also has a purchase line.
        w.grdmaster1RowChanging(4);
        GridModel& d = w.detailModel();
        QCOMPARE(column(d, 1), (QStringList{"신라면", "과자"}));
        // The line has 12 to a box and 6 to a ball. 30 ordered split into 2 boxes, 1 ball and 0
        // single pieces; 26 delivered into 2 boxes, 0 balls and 2 pieces. The last column is 26 x
        // 100 = 2600.
        QCOMPARE(d.rowCells(1), (QStringList{"11", "신라면", "1kg", "100", "2", "1", "0", "0", "6", "12", "2",
                                             "0", "2", "0", "0", "30", "26", "100", "2600"}));
        QCOMPARE(d.rowCells(2).mid(10, 3), (QStringList{"1", "0", "0"})); // a full case is one case
        // The footer is the grid's last row, below the lines; here it adds 2,600 + 2,400.
        const int footer = d.RowCount() - 1;
        QCOMPARE(d.cell(4, footer), QStringLiteral("합계 금액"));
        QCOMPARE(d.cell(6, footer), QStringLiteral("5,000"));

        // With "1" as the last argument the same date and number lead to the purchase lines.
        w.Page1DetailGrid(QStringLiteral("20240315"), 3, QStringLiteral("1"));
        QCOMPARE(column(d, 1), QStringList{"수입품"});
        // No record has the date "0", so the lines loaded just before must be cleared away.
        w.Page1DetailGrid(QStringLiteral("0"), 3, QStringLiteral("2"));
        QVERIFY(d.rowIsEmpty(1));

        // a search that finds nothing leaves no total of lines gone from sight
        w.grdmaster1RowChanging(4);
        // Confirms that a total is there first; otherwise the empty footer expected after the
        // search would prove nothing.
        QCOMPARE(d.cell(6, footer), QStringLiteral("5,000"));
        w.txtkeyword->setText(QStringLiteral("없는거래처"));
        w.btnsearch1Click();
        QVERIFY(w.masterModel().rowIsEmpty(1));
        // The row count is asked for again because the search may have changed the size of the
        // grid.
        QCOMPARE(d.cell(6, d.RowCount() - 1), QString());
        QCOMPARE(d.cell(4, d.RowCount() - 1), QString());
    }

    // Level numbers of different partner kinds overlap (customers 71-100, online 91-110):
    // a customer at level 95 is one row with its own kind's level name.
    void overlappingLevelsCountOnce()
    {
        PartnerFixture f;
        // Two levels share number 95 and differ only in user_type. Matching on the number alone
        // would list the sale twice and total 20,000 instead of 10,000.
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "member_level" (member_level_srl, name, user_type) VALUES
            (95, '특별', 2), (95, '온라인95', 0))"));
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("한빛상회"), .level = 95});
        insertSale(f.db, {.no = 1, .price = 10000});
        const SaleBuyList list = ReadSaleBuy(f.db, {.from = "20240315", .to = "20240315"});
        QCOMPARE(list.rows.size(), size_t(1));
        QCOMPARE(list.rows[0].levelName, QStringLiteral("특별"));
        QCOMPARE(list.totals.outTotal, 10000);
        Tsalebuyf w(f.station);
        w.FormShow();
        QCOMPARE(w.masterModel().dataRowCount(), 1);
        QCOMPARE(w.lblouttotalprice->text(), QStringLiteral("10,000"));
    }

    // The footer prices the delivered quantities at the order price; the lines' own
    // amount column keeps the delivery price.
    void footerTakesTheOrderPrice()
    {
        PartnerFixture f;
        insertPartner(f.db, {.srl = 1, .level = 75});
        // 2,350 equals none of the sums the lines can give, so a footer copied from the record
        // would be noticed.
        insertSale(f.db, {.no = 1, .price = 2350});
        // 10 ordered at 120, 9 delivered at 110; 5 at 200, delivered at 150
        insertDetail(f.db, QStringLiteral("sale_detail"), 1, 11, QStringLiteral("신라면"), 10, 9, 120, 110, 0,
                     0);
        insertDetail(f.db, QStringLiteral("sale_detail"), 1, 12, QStringLiteral("과자"), 5, 5, 200, 150, 0,
                     0);
        // The last argument picks the table: false reads the lines of a sale.
        const SaleBuyLines lines = ReadSaleBuyLines(f.db, QStringLiteral("20240315"), 1, false);
        // 1,080 + 1,000 = 2,080. Ordered quantities would give 2,200 and delivery prices 1,740, so
        // each mix-up has a different result.
        QCOMPARE(lines.total, 9 * 120 + 5 * 200);
        QCOMPARE(lines.lines[0].amount, 9 * 110);
        Tsalebuyf w(f.station);
        w.FormShow();
        GridModel& d = w.detailModel();
        QCOMPARE(d.cell(18, 1), QStringLiteral("990"));
        QCOMPARE(d.cell(6, d.RowCount() - 1), QStringLiteral("2,080"));
    }

    // The first two columns are positions in the combo boxes. Counterpart: 0 both sides, 1
    // purchases, 2 sales. Kind: 0 without returns, 1 returns only, 2 both. Reordering the entries
    // of either box breaks these rows.
    void filters_data()
    {
        QTest::addColumn<int>("counterpart");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("sides");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("purchases") << 1 << 2 << "" << QStringList{"입고처", "입고처"}
                                   << QStringList{"1", "2"};
        QTest::newRow("sales") << 2 << 2 << "" << QStringList{"출고처", "출고처", "출고처"}
                               << QStringList{"1", "2", "3"};
        QTest::newRow("returns on both sides")
            << 0 << 1 << "" << QStringList{"출고처", "입고처"} << QStringList{"2", "2"};
        QTest::newRow("no returns") << 0 << 0 << "" << QStringList{"입고처", "출고처", "출고처"}
                                    << QStringList{"1", "1", "3"};
        // The prefix finds the supplier's records on both sides: purchase 1, sale 3 and purchase
        // return 2.
        QTest::newRow("name prefix") << 0 << 2 << "대한" << QStringList{"입고처", "출고처", "입고처"}
                                     << QStringList{"1", "3", "2"};
    }
    void filters()
    {
        QFETCH(int, counterpart);
        QFETCH(int, kind);
        QFETCH(QString, keyword);
        QFETCH(QStringList, sides);
        QFETCH(QStringList, numbers);
        StatusFixture f;
        Tsalebuyf w(f.station);
        w.FormShow();
        w.cbxusertype1->setCurrentIndex(counterpart);
        w.cbxsaletype1->setCurrentIndex(kind);
        w.txtkeyword->setText(keyword);
        w.btnsearch1Click();
        QCOMPARE(column(w.masterModel(), 6), sides);
        QCOMPARE(column(w.masterModel(), 1), numbers);
        // The search empties the keyword box, so a keyword applies to one search and has to be
        // typed again for the next.
        QCOMPARE(w.txtkeyword->text(), QString());
    }

    void doubleClickSearchesThePartner()
    {
        StatusFixture f;
        Tsalebuyf w(f.station);
        w.FormShow();
        // Column 3 holds the partner's name and row 2 is sale 1. The new search keeps that
        // partner's two completed records, sales 1 and 2.
        w.grdmaster1DblClickCell(3, 2); // 한빛상회
        QCOMPARE(column(w.masterModel(), 3), (QStringList{"한빛상회", "한빛상회"}));
    }

    void printsTheSelectedRecordAsCompleted()
    {
        StatusFixture f;
        Tsalebuyf w(f.station);
        w.FormShow();
        w.grdmaster1->setCurrentCell(3, 4); // the sale to the supplier
        w.btnbillprint1Click();
        QString sheet = printed(f.device->data);
        QVERIFY2(sheet.contains(QStringLiteral("*    주문서    *")), qPrintable(sheet));
        QVERIFY(sheet.contains(QStringLiteral("처리일자 : ")));
        QVERIFY(sheet.contains(QStringLiteral("신라면")));
        // The purchase line with the same number must not reach the sale's sheet.
        QVERIFY(!sheet.contains(QStringLiteral("수입품")));

        // Emptied so that the checks below see only the purchase's sheet.
        f.device->data.clear();
        w.grdmaster1->setCurrentCell(3, 1); // the purchase
        w.btnbillprint1Click();
        sheet = printed(f.device->data);
        QVERIFY2(sheet.contains(QStringLiteral("*    입  고    *")), qPrintable(sheet));
        QVERIFY(sheet.contains(QStringLiteral("상    호 : 대한식품")));
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    // Returns stored at once before their amounts were kept in the delivered columns are
    // mended by the migration; a picked return of nothing stays as it is.
    void returnsStoredAtOnceShowTheirAmount()
    {
        PartnerFixture f;
        insertPartner(f.db, {.srl = 1});
        // Back to before that migration; the later ones run again, so what they add goes too.
        f.db.ExecCommand(QStringLiteral(R"(DELETE FROM "schema_version" WHERE version >= 9)"));
        // Running a migration that adds a column fails if the column is still there. A later
        // migration that adds a column or table will usually need its own drop among these lines.
        f.db.ExecCommand(QStringLiteral(R"(ALTER TABLE "Tshop_setup" DROP COLUMN shop_uptae)"));
        f.db.ExecCommand(QStringLiteral(R"(ALTER TABLE "Tshop_setup" DROP COLUMN shop_jongmok)"));
        f.db.ExecCommand(QStringLiteral(R"(DROP TABLE "price_edit_undo")"));
        f.db.ExecCommand(QStringLiteral(R"(ALTER TABLE "sale_detail_tmp" DROP COLUMN discount_price)"));
        f.db.ExecCommand(QStringLiteral(R"(ALTER TABLE "sale_detail" DROP COLUMN discount_price)"));
        // Ordered lines of 20 x 100 and 12 x 150 make up the 3,800, while the delivered columns
        // are 0. Delivery number 0 with order type 2 is the case the migration mends.
        insertSale(f.db, {.no = 7, .price = 0, .type = 1, .salePrice = 3800, .deliveryNo = 0});
        insertDetail(f.db, QStringLiteral("sale_detail"), 7, 11, QStringLiteral("신라면"), 20, 0, 100, 0, 0,
                     0);
        insertDetail(f.db, QStringLiteral("sale_detail"), 7, 12, QStringLiteral("과자"), 12, 0, 150, 0, 0, 0);
        // Delivery number 4 marks this return as picked. Its delivered zero is a real result and
        // must not be replaced by the 500 ordered.
        insertSale(f.db,
                   {.no = 8, .price = 0, .type = 1, .time = "100000", .salePrice = 500, .deliveryNo = 4});
        insertDetail(f.db, QStringLiteral("sale_detail"), 8, 11, QStringLiteral("신라면"), 5, 0, 100, 0, 0,
                     0);
        // the same return written by the point of sale and by the web shop: not ours to mend
        insertSale(f.db, {.no = 9,
                          .price = 0,
                          .type = 1,
                          .time = "110000",
                          .orderType = 0,
                          .salePrice = 700,
                          .deliveryNo = 0});
        insertDetail(f.db, QStringLiteral("sale_detail"), 9, 11, QStringLiteral("신라면"), 7, 0, 100, 0, 0,
                     0);
        insertSale(f.db, {.no = 10,
                          .price = 0,
                          .type = 1,
                          .time = "120000",
                          .orderType = 1,
                          .salePrice = 900,
                          .deliveryNo = 0});
        insertDetail(f.db, QStringLiteral("sale_detail"), 10, 11, QStringLiteral("신라면"), 9, 0, 100, 0, 0,
                     0);
        // Runs the steps from version 9 on again, now over the rows just entered, and must end at
        // the newest version.
        QCOMPARE(migrateSchema(f.db), latestSchemaVersion());

        const SaleBuyList list = ReadSaleBuy(f.db, {.from = "20240315", .to = "20240315"});
        // Only return 7 contributes; the 500, 700 and 900 of the others stay out.
        QCOMPARE(list.totals.outReturn, 3800);
        const SaleBuyLines lines = ReadSaleBuyLines(f.db, QStringLiteral("20240315"), 7, false);
        QCOMPARE(lines.total, 3800);
        // The ordered quantity has been carried over into the delivered one, which was entered as
        // 0.
        QCOMPARE(lines.lines[0].deliveryQuantity, 20);
        QCOMPARE(ReadSaleBuyLines(f.db, QStringLiteral("20240315"), 8, false).total, 0);
        // Both the lines and the record itself are checked, since each keeps its own delivered
        // amount.
        for (qint64 no : {9, 10}) {
            QCOMPARE(ReadSaleBuyLines(f.db, QStringLiteral("20240315"), no, false).total, 0);
            QCOMPARE(f.db.QueryValue(
                         QStringLiteral(R"(SELECT delivery_price FROM "sale_master" WHERE sale_no = :vno)"),
                         {{"vno", no}}),
                     QStringLiteral("0"));
        }
    }

    void totalsAre64Bit()
    {
        PartnerFixture f;
        insertPartner(f.db, {.srl = 1});
        // 2^62 + (2^62 - 1) = 2^63 - 1, the largest signed 64-bit number, so the first total just
        // fits. It would lose digits if it passed through a double.
        const qint64 big = qint64(1) << 62;
        insertSale(f.db, {.no = 1, .price = big});
        insertSale(f.db, {.no = 2, .price = big - 1});
        Tsalebuyf w(f.station);
        w.FormShow();
        QCOMPARE(w.lblouttotalprice->text(), QStringLiteral("9,223,372,036,854,775,807"));
        // One more overflows the sum. The search is then expected to end with an empty list and a
        // total of 0, not with a wrapped negative number or the rows of the search before.
        insertSale(f.db, {.no = 3, .price = 1});
        w.btnsearch1Click();
        QCOMPARE(w.lblouttotalprice->text(), QStringLiteral("0"));
        QVERIFY(w.masterModel().rowIsEmpty(1));
    }
};

QTEST_MAIN(TestSaleBuyStatus)
#include "test_sale_buy_status.moc"
