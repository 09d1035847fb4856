/*
 * Checks the trade statement in two ways: the figures that ReadTradeStatement and SplitVat return,
 * and the text read back from the PDF that PrintTradeStatement produces. Fixture joins a database,
 * a station and an A4 route leading to a PDF file, so a statement can be printed, converted with
 * pdftotext and searched page by page. A page carries the statement twice, for the recipient and
 * for the supplier, hence most text checks expect exactly two hits. Orders are stored with their
 * settlement figures, and the expected amounts are worked out by hand beside them.
 */
#include "core/database.h"
#include "core/grid_model.h"
#include "core/station.h"
#include "partners/company_sale_window.h"
#include "partners/partner_lookup.h"
#include "picking/picking_confirm.h"
#include "printing/order_print_dialog.h"
#include "printing/printing_fixtures.h"
#include "printing/receipt_output.h"
#include "printing/statement_print_dialog.h"
#include "printing/trade_statement.h"
#include "reports/sale_buy_window.h"
#include "support/order_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"
#include "ui/grid.h"

#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

QString pdfText(const QString& file)
{
    QProcess p;
    // Needs the pdftotext program on the search path. -layout keeps the cells of a table row on
    // one line, which row() relies on, and "-" sends the text to standard output. If the program
    // cannot start or the file is absent, the result is empty.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void insertShop(Database& db)
{
    // The business number is stored as bare digits; the page shows it grouped as 124-81-00998.
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "Tshop_setup" (shop_srl, shop_name, shop_ceo, shop_bizno, shop_tel,
                                        shop_address, shop_uptae, shop_jongmok)
        VALUES (1, 'Velmora 물류센터', '홍성민', '1248100998', '031-777-0100', '경기 화성시 병점동 123-4',
                '도소매', '식품잡화'))"));
}

void insertGoods(Database& db, qint64 srl, const QString& vat)
{
    // vat "Y" makes the goods taxable and "N" exempt. The name 'g' does not reach the statement of
    // a delivered order, which prints the name stored with the line.
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "goods" (goods_srl, goods_name, vat_type) VALUES (:vsrl, 'g', :vvat))"),
        {{"vsrl", srl}, {"vvat", vat}});
}

struct Line
{
    qint64 goods;
    QString name, size;
    qint64 quantity, price;
};

// A delivered order with its settlement row: before → before ± total.
void insertDelivered(Database& db, const QString& regdate, qint64 saleNo, int saleType,
                     const QList<Line>& lines, qint64 before, qint64 total)
{
    // Amounts are stored positive for returns too; saleType 1 is what turns them negative on
    // paper. The delivered price equals the ordered one, as nothing was changed at delivery.
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "sale_master" (regdate, regtime, sale_no, sale_name, member_srl,
                                        sale_price, delivery_price, sale_type, delivery_state, delivery_date, delivery_time)
        VALUES (:vregdate, '090000', :vno, '주문', 7, :vtotal, :vtotal, :vtype, 3, :vregdate, '170000'))"),
        {{"vregdate", regdate}, {"vno", saleNo}, {"vtotal", total}, {"vtype", saleType}});
    // Raised before use, so detail_no runs from 1 in the order of the list.
    int n = 0;
    for (const Line& l : lines)
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_detail" (regdate, sale_no, goods_srl, goods_name,
                                            standard_size, order_quantity, order_price, delivery_quantity,
                                            delivery_price, detail_no)
            VALUES (:vregdate, :vno, :vgoods, :vname, :vsize, :vqty, :vprice, :vqty, :vprice, :vdetail))"),
                       {{"vregdate", regdate},
                        {"vno", saleNo},
                        {"vgoods", l.goods},
                        {"vname", l.name},
                        {"vsize", l.size},
                        {"vqty", l.quantity},
                        {"vprice", l.price},
                        {"vdetail", ++n}});
    // The balances printed as before and after come from this row. For a delivery of 24,702 on
    // 50,000 it holds 74,702; for a return (type 1) of 2,468 on 74,702 it holds 72,234. saleNo
    // also serves as settlement_srl.
    db.ExecCommand(
        QStringLiteral(
            R"(INSERT INTO "sale_settlement" (settlement_srl, regdate, regtime, sale_no, member_srl,
                                        total_tab, sale_price, end_total_tab, datatype, save_regdate, save_regtime)
        VALUES (:vsrl, :vregdate, '090000', :vno, 7, :vbefore, :vtotal, :vafter, :vtype, :vregdate, '170000'))"),
        {{"vsrl", saleNo},
         {"vregdate", regdate},
         {"vno", saleNo},
         {"vbefore", before},
         {"vtotal", total},
         {"vafter", saleType == 1 ? before - total : before + total},
         {"vtype", saleType}});
}

struct Fixture
{
    // Members are built in the order they are declared, and later ones use earlier ones: pdf needs
    // dir, printers needs pdf, and st needs both t and dialogs. Reordering them would read members
    // that do not exist yet.
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("statement.pdf"));
    // The "pdf:" prefix on the A4 route sends the pages to a file, so printing works on a machine
    // without a printer.
    StationPrinters printers{PrinterRoutes{{{QStringLiteral("A4"), QStringLiteral("pdf:") + pdf}}}};
    TestDatabase t;
    ScriptedDialogs dialogs;
    Station st{t.db(), dialogs};

    Fixture()
    {
        st.printers = &printers;
        insertShop(t.db());
        // 72,234 is the partner's stored receivable. Open orders take it as the balance before;
        // delivered ones take theirs from the settlement row.
        insertPrintPartner(t.db(), 7, 72234);
        t.db().ExecCommand(
            QStringLiteral(R"(UPDATE "member" SET user_income = '2208162517', user_name = '김한빛'
                                              WHERE member_srl = 7)"));
        // Goods 1 and 3 are taxable and 2 is exempt; the expected splits throughout these tests
        // depend on these numbers.
        insertGoods(t.db(), 1, QStringLiteral("Y"));
        insertGoods(t.db(), 2, QStringLiteral("N"));
        insertGoods(t.db(), 3, QStringLiteral("Y"));
    }
    QStringList print(const QString& regdate, qint64 saleNo)
    {
        // Without this, a print that produced nothing would be judged by the previous PDF.
        QFile::remove(pdf);
        PrintTradeStatement(st, regdate, saleNo, nullptr);
        // Setting VELMORA_KEEP_PDF to an existing directory keeps a copy of each page set there
        // for looking at. QFile::copy does not overwrite, so a copy from an earlier run stays.
        if (qEnvironmentVariableIsSet("VELMORA_KEEP_PDF"))
            QFile::copy(pdf, qEnvironmentVariable("VELMORA_KEEP_PDF") +
                                 QStringLiteral("/statement-%1.pdf").arg(saleNo));
        // pdftotext ends every page with a form feed, so the pieces are the pages; the empty
        // remainder after the last one is skipped.
        return pdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
    }
};

// Both copies of a page carry the text.
int rowOf(const GridModel& m, int col, const QString& value)
{
    // Data rows count from 1, so a valid result is positive and callers test for r > 0. The match
    // is on the whole cell text, and the first hit wins.
    for (int r = 1; r <= m.dataRowCount(); ++r)
        if (m.cell(col, r) == value)
            return r;
    return -1;
}

bool twice(const QString& page, const QString& text)
{
    // Counts occurrences inside longer words too: 거래명세서 is also found in 거래명세서(반품). Use it on text
    // that is not part of something else on the page.
    return page.count(text) == 2;
}

bool twice(const QString& page, const QRegularExpression& re)
{
    auto it = re.globalMatch(page);
    int n = 0;
    while (it.hasNext()) {
        // Counts separate, non-overlapping matches; a text that stands once or three times fails
        // like a missing one.
        it.next();
        ++n;
    }
    return n == 2;
}

QRegularExpression row(const QStringList& cells)
{
    QStringList escaped;
    // Cells such as "햇사과 (면세)" hold characters with a meaning in patterns, so they are taken
    // literally.
    for (const QString& c : cells)
        escaped << QRegularExpression::escape(c);
    // At least one space is required between neighbours, and any number allowed, because the
    // layout pads columns. An empty cell must be left out of the list, since it would ask for two
    // separate gaps. The ends are not anchored.
    return QRegularExpression(escaped.join(QStringLiteral(" +")));
}

} // namespace

class TestTradeStatement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void vatSplit_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<bool>("taxable");
        QTest::addColumn<qint64>("supply");
        QTest::addColumn<qint64>("tax");
        QTest::newRow("zero") << qint64(0) << true << qint64(0) << qint64(0);
        QTest::newRow("eleven") << qint64(11) << true << qint64(10) << qint64(1);
        // Supply is ten elevenths cut to whole won and tax is the rest: 10 ÷ 11 gives 0, so the
        // single won is all tax. Supply plus tax thus equals the amount in every case.
        QTest::newRow("one won") << qint64(1) << true << qint64(0) << qint64(1);
        // 37,020 ÷ 11 = 3,365.45, cut to 3,365; the tax is 3,702 - 3,365 = 337.
        QTest::newRow("3,702 not divisible by 11") << qint64(3702) << true << qint64(3365) << qint64(337);
        QTest::newRow("11,000") << qint64(11000) << true << qint64(10000) << qint64(1000);
        // Cut towards zero, not downwards: -3,365.45 becomes -3,365, so a return mirrors the sale
        // it takes back to the won.
        QTest::newRow("return -3,702") << qint64(-3702) << true << qint64(-3365) << qint64(-337);
        QTest::newRow("exempt") << qint64(10001) << false << qint64(10001) << qint64(0);
        // 9,223,372,036,854,775,807 × 10 would leave 64 bits; the split must not.
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << true << qint64(8384883669867978006)
                                 << qint64(838488366986797801);
    }
    void vatSplit()
    {
        QFETCH(qint64, amount);
        QFETCH(bool, taxable);
        QFETCH(qint64, supply);
        QFETCH(qint64, tax);
        const VatSplit v = SplitVat(amount, taxable);
        QCOMPARE(v.supply, supply);
        QCOMPARE(v.tax, tax);
    }

    void deliveredOrderReadBackFromPdf()
    {
        Fixture f;
        // 3 × 1,234 = 3,702 taxable; 2 × 5,000 exempt; 10 × 1,100 = 11,000 taxable.
        insertDelivered(f.t.db(), QStringLiteral("20240105"), 21, 0,
                        {{1, QStringLiteral("신라면"), QStringLiteral("120g"), 3, 1234},
                         {2, QStringLiteral("햇사과"), QStringLiteral("5kg"), 2, 5000},
                         {3, QStringLiteral("똠뷁가 세제"), QStringLiteral("1L"), 10, 1100}},
                        50000, 24702);
        // The third argument above, 50,000, is the balance before, and 24,702 is the sum of the
        // three lines.
        const QStringList pages = f.print(QStringLiteral("20240105"), 21);
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(pages.size(), 1);
        const QString& p = pages[0];
        QVERIFY2(twice(p, QStringLiteral("거래명세서")), qPrintable(p));
        QVERIFY(!p.contains(QStringLiteral("반품")));
        // Each copy has its own label, so these appear once, not twice. Neither label is contained
        // in the other, which keeps the counts apart. The recipient's copy must come first on the
        // page.
        QCOMPARE(p.count(QStringLiteral("공급받는자 보관용")), 1);
        QCOMPARE(p.count(QStringLiteral("공급자 보관용")), 1);
        QVERIFY(p.indexOf(QStringLiteral("공급받는자 보관용")) < p.indexOf(QStringLiteral("공급자 보관용")));
        QVERIFY(twice(p, QStringLiteral("2024년 01월 05일")));
        // Supplier box from the shop row, recipient box from the partner.
        for (const QString& s :
             {QStringLiteral("124-81-00998"), QStringLiteral("Velmora 물류센터"), QStringLiteral("홍성민"),
              QStringLiteral("경기 화성시 병점동 123-4"), QStringLiteral("도소매"),
              QStringLiteral("식품잡화"), QStringLiteral("031-777-0100"), QStringLiteral("220-81-62517"),
              QStringLiteral("한빛상회"), QStringLiteral("김한빛"),
              QStringLiteral("서울시 강남구 역삼동 12-3 아파트 101호"), QStringLiteral("02-555-0101")})
            QVERIFY2(twice(p, s), qPrintable(s));
        // Lines: 품목, 규격, 수량, 단가, 공급가액, 세액.
        QVERIFY(twice(p, row({"신라면", "120g", "3", "1,234", "3,365", "337"})));
        // Exempt goods are marked (면세) after the name, and their whole amount counts as supply
        // with no tax.
        QVERIFY(twice(p, row({"햇사과 (면세)", "5kg", "2", "5,000", "10,000", "0"})));
        // 똠 and 뷁 lie outside the 2,350 syllables of KS X 1001, so this name also checks that
        // rarer syllables survive as readable text.
        QVERIFY(twice(p, row({"똠뷁가 세제", "1L", "10", "1,100", "10,000", "1,000"})));
        // Totals: 3,365 + 10,000 + 10,000; 337 + 0 + 1,000; 24,702; 50,000 before, 74,702 after.
        QVERIFY2(twice(p, row({"23,365", "1,337", "24,702", "50,000", "74,702"})), qPrintable(p));
    }

    void returnPrintsNegative()
    {
        Fixture f;
        // 2 × 1,234 = 2,468 back: supply 24,680 ÷ 11 = 2,243, tax 225.
        insertDelivered(f.t.db(), QStringLiteral("20240106"), 22, 1,
                        {{1, QStringLiteral("신라면"), QStringLiteral("120g"), 2, 1234}}, 74702, 2468);
        const QStringList pages = f.print(QStringLiteral("20240106"), 22);
        QCOMPARE(pages.size(), 1);
        const QString& p = pages[0];
        QVERIFY(twice(p, QStringLiteral("거래명세서(반품)")));
        // Quantity, supply and tax turn negative while the unit price stays as it was: -2 × 1,234
        // = -2,468.
        QVERIFY(twice(p, row({"신라면", "120g", "-2", "1,234", "-2,243", "-225"})));
        QVERIFY2(twice(p, row({"-2,243", "-225", "-2,468", "74,702", "72,234"})), qPrintable(p));
    }

    void longOrderRunsOntoSecondSheet()
    {
        Fixture f;
        // 14 lines of i × 110 won (taxable): line i supplies 100 × i and taxes 10 × i.
        QList<Line> lines;
        // Goods 101 to 114 get no row from this fixture, yet the lines are expected to be taxed,
        // so goods without a known tax class count as taxable. The two-digit names keep 품목1 from
        // matching inside 품목12.
        for (int i = 1; i <= 14; ++i)
            lines.append(
                {100 + i, QStringLiteral("품목%1").arg(i, 2, 10, QChar(u'0')), QString(), 1, 110 * i});
        // The total is 110 × (1 + 2 + ... + 14) = 110 × 105 = 11,550.
        insertDelivered(f.t.db(), QStringLiteral("20240107"), 23, 0, lines, 1000, 11550);
        const QStringList pages = f.print(QStringLiteral("20240107"), 23);
        QCOMPARE(pages.size(), 2);
        QVERIFY(twice(pages[0], row({"품목12", "1", "1,320", "1,200", "120"})));
        QVERIFY(!pages[0].contains(QStringLiteral("품목13")));
        QVERIFY(twice(pages[0], QStringLiteral("다음 장에 계속")));
        // The optional spaces allow for gaps that text extraction may or may not put around the
        // slash.
        QVERIFY(twice(pages[0], QRegularExpression(QStringLiteral("1 ?/ ?2 ?쪽"))));
        QVERIFY(twice(pages[1], row({"품목14", "1", "1,540", "1,400", "140"})));
        QVERIFY(!pages[1].contains(QStringLiteral("품목12")));
        QVERIFY(twice(pages[1], QRegularExpression(QStringLiteral("2 ?/ ?2 ?쪽"))));
        // Σ 100 × i = 10,500 and Σ 10 × i = 1,050 for i = 1..14; 1,000 before.
        QVERIFY2(twice(pages[1], row({"10,500", "1,050", "11,550", "1,000", "12,550"})),
                 qPrintable(pages[1]));
        // The order's total belongs on the last sheet alone; the first one only says that it
        // continues.
        QVERIFY(!pages[0].contains(QStringLiteral("11,550")));
    }

    // The statement of a delivery and of a return, from the inbound/outbound status ("A4용지")
    // and from the partner's order history ("거래명세서").
    void reachedFromStatusAndHistory()
    {
        Fixture f;
        // Set to the day of both orders before either window is created.
        f.t.db().pinClock(QDateTime(QDate(2024, 1, 5), QTime(18, 0)));
        // 3 × 1,234 = 3,702 out on a receivable of 50,000; 1 × 1,234 back.
        insertDelivered(f.t.db(), QStringLiteral("20240105"), 21, 0,
                        {{1, QStringLiteral("신라면"), QStringLiteral("120g"), 3, 1234}}, 50000, 3702);
        insertDelivered(f.t.db(), QStringLiteral("20240105"), 22, 1,
                        {{1, QStringLiteral("신라면"), QStringLiteral("120g"), 1, 1234}}, 53702, 1234);
        const QStringList delivery{"3,365", "337", "3,702", "50,000", "53,702"};
        // 12,340 ÷ 11 is cut to 1,121, leaving 113 as tax. The return starts from the 53,702 that
        // the delivery ended with.
        const QStringList back{"-1,121", "-113", "-1,234", "53,702", "52,468"};

        Tsalebuyf status(f.st);
        status.FormShow();
        // The A4 choice has to be made before the print button is clicked, as it decides which
        // kind of paper that button prints.
        status.rdoa4->setChecked(true);
        const GridModel& sm = status.masterModel();
        for (const auto& [no, isReturn, totals] :
             {std::tuple{"21", false, delivery}, std::tuple{"22", true, back}}) {
            const int r = rowOf(sm, 1, QString::fromLatin1(no)); // column 1: the order number
            QVERIFY(r > 0);
            // The button prints the order of the current row. Column comes first in this call and
            // row second; the column itself only has to be a valid one.
            status.grdmaster1->setCurrentCell(3, r);
            // Both rounds write the same file, so the delivery's PDF must go before the return is
            // printed.
            QFile::remove(f.pdf);
            status.btnbillprint1Click();
            const QString p = pdfText(f.pdf);
            QVERIFY2(twice(p, QStringLiteral("거래명세서")), qPrintable(p));
            // The plain title is found in both kinds of statement, so only the one with (반품) tells
            // a return from a delivery.
            QCOMPARE(twice(p, QStringLiteral("거래명세서(반품)")), isReturn);
            QVERIFY2(twice(p, row(totals)), qPrintable(p));
        }

        Tcompanysalef history(f.st);
        history.setPartner(7, QStringLiteral("한빛상회"), QStringLiteral("2"));
        history.FormShow();
        const GridModel& hm = history.masterModel();
        const int r = rowOf(hm, HistoryCol::SaleNo, QStringLiteral("22"));
        QVERIFY(r > 0);
        history.grdmaster->setCurrentCell(HistoryCol::Content, r);
        QFile::remove(f.pdf);
        history.btnstatementClick();
        const QString p = pdfText(f.pdf);
        QVERIFY2(twice(p, QStringLiteral("거래명세서(반품)")), qPrintable(p));
        QVERIFY(twice(p, row(back)));
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    void noPrinterSaysWhatToSetUp()
    {
        // With a default printer present the statement could really be printed and no message
        // would appear, so the test makes sense only without one.
        if (!QPrinterInfo::defaultPrinter().isNull())
            QSKIP("this machine has a default printer");
        Fixture f;
        f.st.printers = nullptr; // no PDF route, no preview ("사용안함"), no printer
        // The order does exist, so the single dialog expected below is about the printer and not
        // about a missing order.
        insertPrintOrder(f.t.db());
        PrintTradeStatement(f.st, QStringLiteral("20240105"), 12, nullptr);
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("프린터"));
        QCOMPARE(f.dialogs.shown[0].text, NoA4PrinterText());
    }

    // A PDA order's line discounts: the open order's statement shows what the delivered one
    // shows, and each tax class takes the discounts given on its own lines (figures by hand).
    void pdaDiscountsByTaxClass_data()
    {
        QTest::addColumn<QList<qint64>>("lines"); // goods, quantity, price, discount; ...
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<qint64>>("supplies");
        QTest::addColumn<QList<qint64>>("taxes");
        QTest::addColumn<QList<qint64>>("totals"); // supply, tax, total
        // 8,900 less 500: 8,090 + 810 and -454 - 46 = 7,636 + 764 = 8,400
        QTest::newRow("taxable") << QList<qint64>{1, 1, 8900, 500} << QStringList{"g", "할인"}
                                 << QList<qint64>{8090, -454} << QList<qint64>{810, -46}
                                 << QList<qint64>{7636, 764, 8400};
        // taxable 10 × 1,100 less 1,100 = 9,900 (9,000 + 900); exempt 5 × 1,000 less 500 = 4,500
        QTest::newRow("mixed") << QList<qint64>{1, 10, 1100, 1100, 2, 5, 1000, 500}
                               << QStringList{"g", "g", "할인", "할인"}
                               << QList<qint64>{10000, 5000, -1000, -500} << QList<qint64>{1000, 0, -100, 0}
                               << QList<qint64>{13500, 900, 14400};
    }
    void pdaDiscountsByTaxClass()
    {
        QFETCH(QList<qint64>, lines);
        QFETCH(QStringList, names);
        QFETCH(QList<qint64>, supplies);
        QFETCH(QList<qint64>, taxes);
        QFETCH(QList<qint64>, totals);
        Fixture f;
        Database& db = f.t.db();
        qint64 salePrice = 0;
        // Four numbers make one line, so i steps by four and i / 4 + 1 gives the line number from
        // 1.
        for (qsizetype i = 0; i < lines.size(); i += 4) {
            db.ExecCommand(
                QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, sale_no, goods_srl, goods_name,
                order_quantity, order_price, discount_price, delivery_state, detail_no)
                VALUES ('20240105', 31, :vgoods, 'g', :vqty, :vprice, :vdiscount, 1, :vno))"),
                {{"vgoods", lines[i]},
                 {"vqty", lines[i + 1]},
                 {"vprice", lines[i + 2]},
                 {"vdiscount", lines[i + 3]},
                 {"vno", i / 4 + 1}});
            // The stored order price is net of discounts: 10 × 1,100 - 1,100 plus 5 × 1,000 - 500
            // is 14,400.
            salePrice += lines[i + 1] * lines[i + 2] - lines[i + 3];
        }
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, regtime, sale_no, sale_name,
            member_srl, sale_price, sale_type, order_type, delivery_state) VALUES ('20240105', '093015', 31, 'g', 7,
            :vprice, 0, 3, 1))"),
                       {{"vprice", salePrice}});
        // Checks the test's own figures before any code is judged by them.
        QCOMPARE(salePrice, totals[2]);

        // Run on the open and on the delivered order, so both are held to the same figures. A
        // failed QCOMPARE leaves only this lambda; the test is marked failed but goes on with the
        // next step.
        auto check = [&](const TradeStatement& st) {
            QStringList shownNames;
            QList<qint64> shownSupplies, shownTaxes;
            for (const StatementLine& l : st.lines) {
                shownNames << l.goodsName;
                shownSupplies << l.supply;
                shownTaxes << l.tax;
            }
            QCOMPARE(shownNames, names);
            QCOMPARE(shownSupplies, supplies);
            QCOMPARE(shownTaxes, taxes);
            QCOMPARE((QList<qint64>{st.supplyTotal, st.taxTotal, st.total}), totals);
            QCOMPARE(st.before, 72234);
            // The open order adds its total to the partner's receivable, and the delivered one
            // must arrive at the same balance: 72,234 + 8,400 = 80,634 in the first case.
            QCOMPARE(st.after, 72234 + totals[2]);
        };
        const auto open = ReadTradeStatement(db, QStringLiteral("20240105"), 31);
        QVERIFY(open && !open->delivered);
        check(*open);
        RecordingBoard board;
        // Confirming turns the open order into a delivered one under the same date and number, so
        // the second read uses the same key and differs in its delivered flag.
        QCOMPARE(PickingPDAOK(db, board, QStringLiteral("20240105"), QStringLiteral("31"),
                              QStringLiteral("1"), QStringLiteral("김직원")),
                 PickingOutcome::Confirmed);
        const auto delivered = ReadTradeStatement(db, QStringLiteral("20240105"), 31);
        QVERIFY(delivered && delivered->delivered);
        check(*delivered);
    }

    void openOrderAsItStandsAndMissingOrder()
    {
        Fixture f;
        // The open order of the printing fixture: 25 × 1,200 of goods 1 (taxable) and 3 × 500 of
        // goods 2 (exempt).
        insertPrintOrder(f.t.db());
        const auto st = ReadTradeStatement(f.t.db(), QStringLiteral("20240105"), 12);
        QVERIFY(st);
        QVERIFY(!st->delivered);
        QCOMPARE(st->lines.size(), size_t(2));
        QCOMPARE(st->lines[0].supply, 27272); // 300,000 ÷ 11
        QCOMPARE(st->lines[0].tax, 2728);
        QCOMPARE(st->lines[1].supply, 1500);
        QCOMPARE(st->lines[1].tax, 0);
        // Totals add up the lines already split: 27,272 + 1,500 = 28,772.
        QCOMPARE(st->supplyTotal, 28772);
        QCOMPARE(st->taxTotal, 2728);
        QCOMPARE(st->before, 72234); // the stored receivable
        QCOMPARE(st->after, 72234 + 31500);

        // An order that does not exist gives an empty result, not a statement without lines.
        QVERIFY(!ReadTradeStatement(f.t.db(), QStringLiteral("20240105"), 99));
        f.print(QStringLiteral("20240105"), 99);
        // print() deletes the old file first, so its absence proves that nothing was printed. A
        // missing order also passes without a dialog.
        QVERIFY(!QFile::exists(f.pdf));
        QVERIFY(f.dialogs.shown.isEmpty());
    }
};

// The status and history windows are widgets and need a full QApplication, unlike the tests that
// run without a GUI.
QTEST_MAIN(TestTradeStatement)
#include "test_trade_statement.moc"
