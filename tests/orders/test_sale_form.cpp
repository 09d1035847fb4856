/*
 * Drives the order entry window through its own handlers against a test database, then checks the
 * grids, labels, dialogs, stored rows and calls to the board. A Fixture seeds one partner, two
 * categories and six goods and opens the window; a test then puts lines on the order, by adding
 * goods or by loading a stored order, types into them, and saves, cancels or closes. A cell takes
 * typing only once its line is on the order. Dialog answers are queued before the click that asks.
 * Rows changed directly in the database play another station or device working on the same data.
 */
#include "core/grid_model.h"
#include "core/station.h"
#include "core/text.h"
#include "orders/order_entry.h"
#include "orders/sale_form_window.h"
#include "support/order_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"
#include "ui/grid.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Members are built in declaration order and destroyed in reverse. The station needs the database
// and the dialogs, so it follows them; form stays last so that the window is destroyed before the
// station and the board it was given.
struct Fixture
{
    TestDatabase t;
    ScriptedDialogs dialogs;
    Station station{t.db(), dialogs};
    RecordingBoard board;
    Database& db = t.db();
    // Empty until open() or openShown() runs, so goods(), sale(), addTwo() and footerTotal() must
    // not be called earlier. Opening again replaces the window, and references to the previous one
    // or to its models then dangle.
    std::unique_ptr<Tsaleformf> form;

    Fixture()
    {
        // Fixes the date that the tests expect in board calls (20240105) and in order codes: the
        // label shows the date followed by the number in five digits, so order 1 of this day reads
        // 2024010500001.
        db.pinClock(QDateTime(QDate(2024, 1, 5), QTime(10, 20, 30)));
        station.StaffSrl = QStringLiteral("7");
        station.StaffName = QStringLiteral("김직원");
        // orderlist runs against the serial numbers: category 2 has order 1 and category 1 has
        // order 2. A list sorted by menu_srl instead of orderlist would therefore put 라면류 first
        // and fail the first test.
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "menu" (menu_srl, title, orderlist) VALUES
                                         (1, '라면류', 2), (2, '과자류', 1))"));
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "menu_item" (menu_item_srl, menu_srl, name, orderlist) VALUES
                                         (21, 2, '스낵', 1), (22, 2, '비스킷', 2), (11, 1, '봉지면', 1))"));
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "maker" (maker_srl, name) VALUES (5, '오뚜기'))"));
        insertPartner(db, {.srl = 1, .company = QStringLiteral("한빛상회"), .level = 75,
                           .discountCheck = QStringLiteral("Y"), .totalTab = 250000});
        // Covers partner 1 and subcategory 21 alone: 1,250 less 10 % gives 1,125 for the snacks,
        // while 신라면 in subcategory 11 stays at 1,250. The discount is stored as text, which lets a
        // later test put an unusable number here.
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "menu_item_discount" (menu_srl, menu_item_srl, member_srl, discount)
                                         VALUES (2, 21, 1, '10'))"));
        // All five prices differ, so taking the wrong price column for the partner's level changes
        // the figure the tests compare.
        const QList<qint64> prices{1000, 1100, 1200, 1300, 1250};
        // The three snacks cover the unit sizes: 101 has cases of 12 and packs of 6, 102 has packs
        // only, 103 has neither. A size of 0 closes that quantity column to typing, and tests
        // count on these goods being rows 1 to 3 in this order.
        insertGoods(db, {.srl = 101, .name = QStringLiteral("새우깡"), .menu = 2, .item = 21, .box = 12, .ball = 6,
                         .eaBarcode = QStringLiteral("8801"), .maker = 5, .prices = prices});
        insertGoods(db, {.srl = 102, .name = QStringLiteral("감자깡"), .menu = 2, .item = 21, .box = 0, .ball = 6,
                         .prices = prices});
        insertGoods(db, {.srl = 103, .name = QStringLiteral("양파링"), .menu = 2, .item = 21, .box = 0, .ball = 0});
        // The case barcode 18801043 contains 8801, the piece barcode of 새우깡. A search for 8801
        // that matched part of a barcode would find both goods instead of one.
        insertGoods(db, {.srl = 201, .name = QStringLiteral("신라면"), .menu = 1, .item = 11, .box = 40, .ball = 5,
                         .boxBarcode = QStringLiteral("18801043"), .prices = prices});
        // This name and the next share the prefix 100 but only this one goes on with a percent
        // sign, so the pair shows whether a typed % is searched as a plain character or acts as a
        // wildcard.
        insertGoods(db, {.srl = 202, .name = QStringLiteral("100% 오렌지"), .menu = 1, .item = 11});
        insertGoods(db, {.srl = 203, .name = QStringLiteral("1000원 과자"), .menu = 1, .item = 11});
    }
    // Calls FormShow directly because the window is never made visible here. Partner and code have
    // to be set first. The code is the date followed by the order number without padding:
    // 202401053 means order 3 of 20240105.
    Tsaleformf& open(qint64 partner = 1, const QString& code = {})
    {
        form = std::make_unique<Tsaleformf>(station, board);
        form->setPartner(partner, QStringLiteral("한빛상회"), code);
        form->FormShow();
        return *form;
    }
    // Shown and active, for keyboard tests; showing runs FormShow.
    Tsaleformf& openShown(qint64 partner = 1, const QString& code = {})
    {
        // FormShow is not called here, since show() already triggers it and a second call would
        // load everything twice.
        form = std::make_unique<Tsaleformf>(station, board);
        form->setPartner(partner, QStringLiteral("한빛상회"), code);
        form->show();
        form->activateWindow();
        // Only warns, because a platform may refuse activation. A keyboard test that really needs
        // the focus then fails at its own check, with this warning in the log to explain it.
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("window not active");
        return *form;
    }
    // Adds goods rows 101 (12 a case, 6 a pack) and 102 (6 a pack) with zero quantities.
    void addTwo()
    {
        goods().setChecked(GoodsCol::Check, 1, true);
        goods().setChecked(GoodsCol::Check, 2, true);
        // With checked rows the button puts them straight on the order; with none checked it opens
        // the item panel for the current goods row. The tests use both ways.
        form->btnaddClick();
    }
    GridModel& goods() { return form->goodsModel(); }
    GridModel& sale() { return form->saleModel(); }
    // Reads one column over the data rows only, leaving out the header and, on the order grid, the
    // total row. An empty grid still keeps one blank data row, so it yields a single empty string
    // rather than an empty list.
    QStringList column(GridModel& m, int col)
    {
        QStringList out;
        for (int r = m.firstDataRow(); r <= m.lastDataRow(); ++r)
            out << m.cell(col, r);
        return out;
    }
    int goodsRowOf(const QString& srl) { return goods().findRow({{GoodsCol::GoodsSrl, srl}}); }
    // The total is the last row of the order grid and its amount sits in the StandardSize column,
    // with the caption under GoodsName. It is returned as displayed, with thousands separators.
    QString footerTotal() { return sale().cell(SaleCol::StandardSize, sale().RowCount() - 1); }
};

} // namespace

// Each test function builds its own Fixture, so every test, and every data row of a test, starts
// from a new database and window. A slot named with the suffix _data supplies the rows for the
// slot of the same name without it, one run per row.
class TestSaleForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsCategoriesAndPricedGoods()
    {
        Fixture f;
        Tsaleformf& w = f.open();
        QCOMPARE(w.windowTitle(), QStringLiteral("주문 입력"));
        QCOMPARE(f.column(w.menuModel(), 1), (QStringList{"과자류", "라면류"}));
        QCOMPARE(f.column(w.menuItemModel(), 2), (QStringList{"스낵", "비스킷"}));
        QCOMPARE(f.column(f.goods(), GoodsCol::GoodsName), (QStringList{"새우깡", "감자깡", "양파링"}));
        // level 75 takes company_price5 (1,250) less the 10 % of the subcategory; no price row gives 0
        QCOMPARE(f.column(f.goods(), GoodsCol::Price), (QStringList{"1125", "1125", "0"}));
        // cell() gives the plain number, 1125, while the display role adds the separator. The
        // model index counts from 0 without the header, so index row 0 is grid row 1.
        QCOMPARE(f.goods().data(f.goods().index(0, GoodsCol::Price), Qt::DisplayRole).toString(),
                 QStringLiteral("1,125"));
        QCOMPARE(f.goods().cell(GoodsCol::Maker, 1), QStringLiteral("오뚜기"));
        QVERIFY(f.goods().isCheckColumn(GoodsCol::Check));
        QCOMPARE(w.lbltotaltab->text(), QStringLiteral("250,000"));
        QCOMPARE(w.lblstate->text(), QStringLiteral("신규주문"));
        QVERIFY(w.txtcompany->isReadOnly());

        // The arguments are column, then row. Choosing a category also refills the goods list with
        // that category's goods, without a separate click on a subcategory.
        w.grdmenuClickCell(1, 2); // 라면류
        QCOMPARE(f.column(f.goods(), GoodsCol::GoodsName), (QStringList{"신라면", "100% 오렌지", "1000원 과자"}));
        QCOMPARE(f.goods().cell(GoodsCol::Price, 1), QStringLiteral("1250"));
    }

    // The rules shown by the rows: a name matches from its start only, a barcode matches as a
    // whole after spaces around it are trimmed, and the search is not bound to the selected
    // category, since 201 and 202 are found while the snacks are on screen.
    void keywordSearch_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("name prefix") << QStringLiteral("새우") << QStringList{"101"};
        QTest::newRow("not inside a name") << QStringLiteral("깡") << QStringList{};
        QTest::newRow("box barcode") << QStringLiteral("18801043") << QStringList{"201"};
        QTest::newRow("piece barcode") << QStringLiteral(" 8801 ") << QStringList{"101"};
        QTest::newRow("percent is a character") << QStringLiteral("100%") << QStringList{"202"};
        QTest::newRow("prefix 100") << QStringLiteral("100") << QStringList{"202", "203"};
    }
    void keywordSearch()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, found);
        Fixture f;
        Tsaleformf& w = f.open();
        w.txtkeywordgoods->setText(keyword);
        w.btnssearchgoodsClick();
        // The search clears the field itself, and the second click below depends on that to send
        // an empty keyword.
        QCOMPARE(w.txtkeywordgoods->text(), QString());
        QStringList srls = f.column(f.goods(), GoodsCol::GoodsSrl);
        // Drops the blank row that an empty result leaves in the grid, so that finding nothing
        // compares equal to an empty list.
        srls.removeAll(QString());
        QCOMPARE(srls, found);
        // an empty keyword lists the current subcategory again
        w.btnssearchgoodsClick();
        QCOMPARE(f.column(f.goods(), GoodsCol::GoodsSrl), (QStringList{"101", "102", "103"}));
    }

    void addSeveralAtOnce()
    {
        Fixture f;
        Tsaleformf& w = f.open();
        for (int r = 1; r <= 3; ++r)
            f.goods().setChecked(GoodsCol::Check, r, true);
        w.btnaddClick();
        // Several checked goods go on the order in grid order without the item panel, each with
        // zero quantities and its own price. Loaded is 0 because the lines come from the goods
        // list; lines read from a stored order carry 1.
        QCOMPARE(f.column(f.sale(), SaleCol::GoodsSrl), (QStringList{"101", "102", "103"}));
        QCOMPARE(f.column(f.sale(), SaleCol::Price), (QStringList{"1125", "1125", "0"}));
        for (int col : {SaleCol::Cases, SaleCol::Packs, SaleCol::Pieces})
            QCOMPARE(f.column(f.sale(), col), (QStringList{"0", "0", "0"}));
        QCOMPARE(f.column(f.sale(), SaleCol::Loaded), (QStringList{"0", "0", "0"}));
        QCOMPARE(f.sale().cell(SaleCol::BoxInEa, 1), QStringLiteral("12"));
        QVERIFY(!f.goods().isChecked(GoodsCol::Check, 1));
        // A freshly added line has its price cell in yellow; a line loaded from a stored order
        // shows it in white.
        QCOMPARE(f.sale().cellColor(SaleCol::Price, 1), std::optional<QColor>(QColor(Qt::yellow)));
        QCOMPARE(f.sale().cell(SaleCol::GoodsName, f.sale().RowCount() - 1), QStringLiteral("    합계금액 "));

        // an item already on the order is only unchecked
        w.grdmenuClickCell(1, 2);
        f.goods().setChecked(GoodsCol::Check, 1, true);
        f.goods().setChecked(GoodsCol::Check, 2, true);
        w.btnaddClick();
        w.grdmenuClickCell(1, 1);
        f.goods().setChecked(GoodsCol::Check, 1, true);
        f.goods().setChecked(GoodsCol::Check, 3, true);
        w.btnaddClick();
        // 201 and 202 from the other category are appended, while 101 and 103 are recognised by
        // their serial among the lines already there. Going to another category and back in
        // between does not make them look new.
        QCOMPARE(f.column(f.sale(), SaleCol::GoodsSrl), (QStringList{"101", "102", "103", "201", "202"}));
        QVERIFY(!f.goods().isChecked(GoodsCol::Check, 1) && !f.goods().isChecked(GoodsCol::Check, 3));
    }

    void itemPanel()
    {
        Fixture f;
        Tsaleformf& w = f.open();
        w.setGoodsRow(f.goodsRowOf(QStringLiteral("102"))); // no case size
        // Nothing is checked, so this opens the panel for the current row. 감자깡 has no case size,
        // and the case field is therefore read-only while the pack field stays open.
        w.btnaddClick();
        QVERIFY(!w.pnlfixadd->isHidden());
        QCOMPARE(w.lblfixtitle->text(), QStringLiteral("감자깡"));
        QCOMPARE(w.txtfixprice->text(), QStringLiteral("1125"));
        QVERIFY(w.txtfixbox->isReadOnly());
        QVERIFY(!w.txtfixball->isReadOnly());
        w.txtfixprice->setText(QStringLiteral("1,000"));
        w.txtfixball->setText(QStringLiteral("2"));
        w.txtfixea->setText(QString()); // empty counts 0
        w.btnfixaddClick();
        QVERIFY(w.pnlfixadd->isHidden());
        QCOMPARE(f.sale().rowCells(1).mid(0, 7),
                 (QStringList{"102", "감자깡", "120g", "1000", "0", "2", "0"}));
        QCOMPARE(f.sale().cell(SaleCol::StandardPrice, 1), QStringLiteral("1125"));
        // Two packs of 6 are 12 pieces at 1,000. The typed price replaces the partner's price for
        // the amount, while StandardPrice keeps the 1,125 for comparison.
        QCOMPARE(f.footerTotal(), QStringLiteral("12,000"));

        // the same item again adds each quantity to its own column and takes the new price
        w.setGoodsRow(f.goodsRowOf(QStringLiteral("102")));
        w.btnaddClick();
        w.txtfixprice->setText(QStringLiteral("900"));
        w.txtfixball->setText(QStringLiteral("1"));
        w.txtfixea->setText(QStringLiteral("7"));
        w.btnfixaddClick();
        QCOMPARE(f.sale().dataRowCount(), 1);
        QCOMPARE(f.sale().rowCells(1).mid(3, 4), (QStringList{"900", "0", "3", "7"}));
        // The new price applies to the whole line, also to the packs added before: 3 × 6 + 7 = 25
        // pieces at 900. The 7 loose pieces are not turned into a pack and a piece; the panel
        // leaves each quantity in the column it was entered in.
        QCOMPARE(f.footerTotal(), QStringLiteral("22,500"));

        w.setGoodsRow(f.goodsRowOf(QStringLiteral("101")));
        w.btnaddClick();
        w.btnfixcancelClick();
        QVERIFY(w.pnlfixadd->isHidden());
        QCOMPARE(f.sale().dataRowCount(), 1);
    }

    // Price and Pieces are open on all three lines; Cases needs a case size and Packs a pack size.
    // Other columns, the header in row 0 and the total in row 4 are closed.
    void whichCellsTakeTyping()
    {
        Fixture f;
        Tsaleformf& w = f.open();
        for (int r = 1; r <= 3; ++r)
            f.goods().setChecked(GoodsCol::Check, r, true);
        w.btnaddClick();
        // rows: 101 (12/6), 102 (0/6), 103 (0/0)
        const QList<std::tuple<int, int, bool>> cases{
            {SaleCol::Price, 1, true},   {SaleCol::Pieces, 3, true},  {SaleCol::Cases, 1, true},
            {SaleCol::Cases, 2, false},  {SaleCol::Packs, 2, true},   {SaleCol::Packs, 3, false},
            {SaleCol::GoodsName, 1, false}, {SaleCol::StandardSize, 1, false}, {SaleCol::BoxInEa, 1, false},
            {SaleCol::Price, 0, false},  {SaleCol::Price, 4, false}};
        for (const auto& [col, row, editable] : cases) {
            QCOMPARE(w.grdsaleCanEditCell(col, row), editable);
            // Typing has to follow the same rule as the editing check. If the two disagreed, a
            // value could reach a column whose unit size is 0, or the total row.
            QCOMPARE(w.typeIntoSale(col, row, QStringLiteral("1")), editable);
        }
    }

    void deleteLines()
    {
        Fixture f;
        Tsaleformf& w = f.open();
        f.goods().setChecked(GoodsCol::Check, 1, true);
        f.goods().setChecked(GoodsCol::Check, 2, true);
        w.btnaddClick();
        w.typeIntoSale(SaleCol::Pieces, 1, QStringLiteral("1"));
        w.typeIntoSale(SaleCol::Pieces, 2, QStringLiteral("2"));
        // (1 + 2) pieces at 1,125. Removing the first line takes its 1,125 off again.
        QCOMPARE(f.footerTotal(), QStringLiteral("3,375"));
        w.setSaleRow(1);
        w.btnsaledelClick();
        QCOMPARE(f.column(f.sale(), SaleCol::GoodsSrl), QStringList{"102"});
        QCOMPARE(f.footerTotal(), QStringLiteral("2,250"));
        w.setSaleRow(1);
        w.btnsaledelClick();
        // The order grid never drops below one data row: deleting the last line blanks it, and
        // deleting the blank row changes nothing.
        QCOMPARE(f.sale().dataRowCount(), 1);
        QCOMPARE(f.sale().cell(SaleCol::GoodsSrl, 1), QString());
        QCOMPARE(f.footerTotal(), QStringLiteral("0"));
        w.btnsaledelClick(); // the empty row stays
        QCOMPARE(f.sale().dataRowCount(), 1);
    }

    // Both states load the same way. Only an order still waiting, state 0, announces itself with a
    // message, and the state label differs.
    void loadsStoredOrder_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("messages");
        QTest::newRow("waiting") << 0 << QStringLiteral("주문대기") << 1;
        QTest::newRow("confirmed") << 1 << QStringLiteral("주문수정") << 0;
    }
    void loadsStoredOrder()
    {
        QFETCH(int, state);
        QFETCH(QString, label);
        QFETCH(int, messages);
        Fixture f;
        insertOrder(f.db, {.saleNo = 3, .state = state});
        // 47 pieces are split on loading into the largest units first: one case of 40, one pack of
        // 5 and 2 pieces. The total is 47 × 1,250 = 58,750.
        insertLine(f.db, {.saleNo = 3, .goods = 201, .name = QStringLiteral("신라면"), .quantity = 47, .price = 1250,
                          .box = 40, .ball = 5});
        Tsaleformf& w = f.open(1, QStringLiteral("202401053"));
        QCOMPARE(f.dialogs.shown.size(), messages);
        if (messages) {
            QCOMPARE(f.dialogs.shown.at(0).caption, QStringLiteral("거래처 주문"));
            QCOMPARE(f.dialogs.shown.at(0).text, QStringLiteral("거래처 주문대기 자료가 있습니다."));
        }
        QCOMPARE(w.lblstate->text(), label);
        QCOMPARE(w.lblordercode->text(), QStringLiteral("2024010500003"));
        QCOMPARE(f.sale().rowCells(1).mid(0, 7), (QStringList{"201", "신라면", "120g", "1250", "1", "1", "2"}));
        QCOMPARE(f.sale().cell(SaleCol::Loaded, 1), QStringLiteral("1"));
        QCOMPARE(f.sale().cellColor(SaleCol::Price, 1), std::optional<QColor>(QColor(Qt::white)));
        QCOMPARE(f.footerTotal(), QStringLiteral("58,750"));
        // switching the kind keeps the loaded order
        w.rdooutreturn->setChecked(true);
        // setChecked() from code does not emit clicked(), so the handler is called by hand. The
        // order of the two calls matters because the handler works from the button's state.
        w.rdooutClick();
        QCOMPARE(w.lblordercode->text(), QStringLiteral("2024010500003"));
        QCOMPARE(f.sale().dataRowCount(), 1);
    }

    // With no order loaded, switching to returns looks up the partner's open order of that kind
    // and loads it. Opening in the sales kind must not pick it up, since its sale_type is 1. Once
    // an order is loaded the switch no longer replaces it, as the test before shows.
    void kindLooksForThatKindsOpenOrder()
    {
        Fixture f;
        insertOrder(f.db, {.saleNo = 4, .saleType = 1});
        insertLine(f.db, {.saleNo = 4, .goods = 101});
        Tsaleformf& w = f.open();
        QCOMPARE(w.lblstate->text(), QStringLiteral("신규주문"));
        w.rdooutreturn->setChecked(true);
        w.rdooutClick();
        QCOMPARE(w.lblstate->text(), QStringLiteral("주문수정"));
        QCOMPARE(w.lblordercode->text(), QStringLiteral("2024010500004"));
    }

    void deletedPartnerClosesWindow()
    {
        Fixture f;
        // Partner 42 is not in the database. The window reports that once and asks to be closed
        // instead of showing an order for nobody.
        Tsaleformf& w = f.open(42);
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).caption, QStringLiteral("거래처 확인"));
        QCOMPARE(f.dialogs.shown.at(0).text, QStringLiteral("삭제된 거래처 입니다."));
        QVERIFY(w.closeRequested());
    }

    void saveNewOrderThenCloseStoresOneOrder()
    {
        Fixture f;
        Tsaleformf& w = f.open();
        f.goods().setChecked(GoodsCol::Check, 1, true);
        f.goods().setChecked(GoodsCol::Check, 2, true);
        w.btnaddClick();
        w.typeIntoSale(SaleCol::Pieces, 1, QStringLiteral("30"));
        w.typeIntoSale(SaleCol::Packs, 2, QStringLiteral("1"));
        w.btnsaleokClick();
        QCOMPARE(f.board.calls, QStringList{QStringLiteral("Add1 20240105 1")});
        QCOMPARE(w.lblordercode->text(), QStringLiteral("2024010500001"));
        QCOMPARE(w.lblstate->text(), QStringLiteral("주문수정"));
        // 30 pieces × 1,125 = 33,750 for the first line, and one pack of 6 × 1,125 = 6,750 for the
        // second.
        QCOMPARE(f.db.QueryValue(QStringLiteral(R"(SELECT sale_price FROM "sale_master_tmp")"), {}),
                 QStringLiteral("40500"));
        // "확 인" saves again: it changes the stored order instead of storing a second one
        w.btncloseClick();
        QVERIFY(w.closeRequested());
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master_tmp")), 1);
        QCOMPARE(f.board.calls.size(), 2);
        // The first save gave the window its order number, so the save made by closing updates
        // that order and tells the board to reload it. Were the number lost, closing would add a
        // second order and a second Add1.
        QCOMPARE(f.board.calls.at(1), QStringLiteral("ReLoad1 20240105 1"));
    }

    // A return is booked at once into sale_master, not kept as an open order, and lowers the
    // partner's receivable: 250,000 − 2 × 1,125 = 247,750.
    void saveReturnOnce()
    {
        Fixture f;
        Tsaleformf& w = f.open();
        w.rdooutreturn->setChecked(true);
        w.rdooutClick();
        f.goods().setChecked(GoodsCol::Check, 1, true);
        f.goods().setChecked(GoodsCol::Check, 2, true);
        w.btnaddClick();
        w.typeIntoSale(SaleCol::Pieces, 1, QStringLiteral("2"));
        w.btnsaleokClick();
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master"), QStringLiteral("sale_type = 1")), 1);
        QCOMPARE(f.db.QueryValue(QStringLiteral(R"(SELECT total_tab FROM "member" WHERE member_srl = 1)"), {}),
                 QStringLiteral("247750"));
        QCOMPARE(f.sale().cell(SaleCol::GoodsSrl, 1), QString()); // booked: the lines left the window
        // Closing runs a save too. The booked lines have to be gone by then, or the same return
        // would be booked and deducted a second time.
        w.btncloseClick();
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master")), 1);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_settlement")), 1);
    }

    // A return of more than was delivered (less what came back), of goods never delivered
    // to the partner, or at price 0 is booked only after "예" to a question naming the
    // figures; an ordinary return asks nothing.
    void returnsAskBeforeBooking_data()
    {
        QTest::addColumn<QString>("goods");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("pieces");
        QTest::addColumn<QStringList>("questions");
        QTest::newRow("ordinary: all that is left") << "101"
                                                    << "1125"
                                                    << "20" << QStringList{};
        QTest::newRow("more than delivered")
            << "101"
            << "1125"
            << "21"
            << QStringList{"한빛상회에 출고된 새우깡은 30개(반품 10개)입니다. 21개를 반품하시겠습니까?"};
        QTest::newRow("never delivered")
            << "102"
            << "1125"
            << "5" << QStringList{"한빛상회에 출고된 적이 없는 감자깡입니다. 5개를 반품하시겠습니까?"};
        QTest::newRow("price 0")
            << "101"
            << "0"
            << "5" << QStringList{"한빛상회의 새우깡 반품 단가가 0원입니다. 5개를 0원에 반품하시겠습니까?"};
    }
    void returnsAskBeforeBooking()
    {
        QFETCH(QString, goods);
        QFETCH(QString, price);
        QFETCH(QString, pieces);
        QFETCH(QStringList, questions);
        Fixture f;
        // 새우깡 delivered to 한빛상회 as 12 and 18 pieces, 10 returned; 감자깡 only to another partner
        f.db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master" (regdate, sale_no, member_srl, sale_type,
            delivery_state) VALUES ('20231201', 1, 1, 0, 3), ('20231202', 1, 1, 0, 3), ('20231203', 1, 1, 1, 3),
            ('20231204', 1, 2, 0, 3))"));
        // For partner 1 this makes 12 + 18 = 30 pieces of 새우깡 delivered and 10 returned, so 20 can
        // come back without a question and 21 cannot. The 50 pieces of 감자깡 went to partner 2 and
        // must not count for partner 1.
        f.db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_detail" (regdate, sale_no, goods_srl, detail_no,
            order_quantity, delivery_quantity) VALUES ('20231201', 1, 101, 1, 12, 12), ('20231202', 1, 101, 1, 18, 18),
            ('20231203', 1, 101, 1, 10, 10), ('20231204', 1, 102, 1, 50, 50))"));
        Tsaleformf& w = f.open();
        w.rdooutreturn->setChecked(true);
        w.rdooutClick();
        w.setGoodsRow(f.goodsRowOf(goods));
        w.btnaddClick();
        w.txtfixprice->setText(price);
        w.txtfixea->setText(pieces);
        w.btnfixaddClick();
        QCOMPARE(f.sale().cell(SaleCol::GoodsSrl, 1), goods);
        f.dialogs.shown.clear();

        // Collects the texts of the dialogs shown so far. Any dialog with another caption or type
        // gives a list naming it instead, so an unexpected message fails the comparison and can be
        // read in the output.
        auto asked = [&] {
            QStringList texts;
            for (const ShownMessage& m : f.dialogs.shown) {
                if (m.caption != u"반품확인" || m.type != 7)
                    return QStringList{QStringLiteral("not a safeguard: ") + m.caption};
                texts << m.text;
            }
            return texts;
        };
        if (!questions.isEmpty()) {
            f.dialogs.answers.enqueue(2); // "아니오"
            QVERIFY(!w.btnsaleokClick());
            QCOMPARE(asked(), questions.mid(0, 1));
            // The count is 1 because of the return seeded above; a refused booking must leave it
            // there, and an accepted one brings it to 2.
            QCOMPARE(countRows(f.db, QStringLiteral("sale_master"), QStringLiteral("sale_type = 1")), 1);
            QCOMPARE(
                f.db.QueryValue(QStringLiteral(R"(SELECT total_tab FROM "member" WHERE member_srl = 1)"), {}),
                QStringLiteral("250000"));
            QCOMPARE(f.sale().cell(SaleCol::GoodsSrl, 1), goods); // the lines stay for correcting
            f.dialogs.shown.clear();
        }
        // No answer is queued here, and the scripted dialogs then answer yes. A number queued
        // earlier but not consumed would be taken by the wrong question.
        QVERIFY(w.btnsaleokClick()); // "예" to every question
        QCOMPARE(asked(), questions);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master"), QStringLiteral("sale_type = 1")), 2);
    }

    // After a save the window shows the partner's receivable as stored now, also when
    // another station changed it while the window was open.
    void receivableAfterSave()
    {
        {
            Fixture f;
            Tsaleformf& w = f.open();
            QCOMPARE(w.lbltotaltab->text(), QStringLiteral("250,000"));
            f.addTwo();
            QVERIFY(w.typeIntoSale(SaleCol::Pieces, 1, QStringLiteral("2")));
            f.db.ExecCommand(
                QStringLiteral(R"(UPDATE "member" SET total_tab = 240000 WHERE member_srl = 1)"));
            QVERIFY(w.btnsaleokClick()); // an open order: the receivable waits for the delivery
            // Shows that the label is read again from the database on saving: the other station's
            // 240,000 appears, without the 2,250 of this order.
            QCOMPARE(w.lbltotaltab->text(), QStringLiteral("240,000"));
        }
        Fixture r;
        Tsaleformf& rw = r.open();
        rw.rdooutreturn->setChecked(true);
        rw.rdooutClick();
        r.addTwo();
        QVERIFY(rw.typeIntoSale(SaleCol::Pieces, 1, QStringLiteral("2"))); // 2 × 1,125
        r.db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET total_tab = 240000 WHERE member_srl = 1)"));
        QVERIFY(rw.btnsaleokClick());
        // The deduction starts from the figure stored at that moment, 240,000 − 2,250. Working
        // from the 250,000 read at opening would give 247,750 and wipe out the other station's
        // change.
        QCOMPARE(rw.lbltotaltab->text(), QStringLiteral("237,750"));
    }

    void saveWaitingOrderAsks()
    {
        Fixture f;
        insertOrder(f.db, {.saleNo = 3, .orderType = 4, .state = 0, .name = QStringLiteral("A"), .price = 1000});
        insertLine(f.db, {.saleNo = 3, .goods = 101, .quantity = 1, .price = 1000});
        Tsaleformf& w = f.open(1, QStringLiteral("202401053"));
        // Opening a waiting order already shows a message; clearing it leaves only what the save
        // asks.
        f.dialogs.shown.clear();
        f.dialogs.answers.enqueue(2);
        w.btnsaleokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).caption, QStringLiteral("주문입력"));
        QCOMPARE(f.dialogs.shown.at(0).text,
                 QStringLiteral("<<주문확정이 되지 않는 거래처 주문내역>>\r주문확정으로 처리하시겠습니까?"));
        // Answering no leaves the order waiting, and the board hears nothing: the single ReLoad1
        // at the end comes from the second save, which moves the state from 0 to 1.
        QCOMPARE(f.db.QueryValue(QStringLiteral(R"(SELECT delivery_state FROM "sale_master_tmp")"), {}),
                 QStringLiteral("0"));
        f.dialogs.answers.enqueue(1);
        w.btnsaleokClick();
        QCOMPARE(f.db.QueryValue(QStringLiteral(R"(SELECT delivery_state FROM "sale_master_tmp")"), {}),
                 QStringLiteral("1"));
        QCOMPARE(f.board.calls, QStringList{QStringLiteral("ReLoad1 20240105 3")});
    }

    void saveOrderProcessedElsewhere()
    {
        Fixture f;
        insertOrder(f.db, {.saleNo = 3, .name = QStringLiteral("A"), .price = 1000});
        insertLine(f.db, {.saleNo = 3, .goods = 101, .quantity = 1, .price = 1000});
        Tsaleformf& w = f.open(1, QStringLiteral("202401053"));
        // confirmed by the picking system meanwhile
        f.db.ExecCommand(QStringLiteral(R"(DELETE FROM "sale_master_tmp")"));
        f.db.ExecCommand(QStringLiteral(R"(DELETE FROM "sale_detail_tmp")"));
        w.typeIntoSale(SaleCol::Pieces, 1, QStringLiteral("5"));
        w.btnsaleokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).text, QStringLiteral("이미 처리된 주문입니다."));
        // The save must not recreate lines for an order that has gone from the open tables, so it
        // stops with a message before writing a line, a log row or a board call.
        QCOMPARE(countRows(f.db, QStringLiteral("sale_detail_tmp")), 0);
        QCOMPARE(countRows(f.db, QStringLiteral("Tsystem_log")), 0);
        QVERIFY(f.board.calls.isEmpty());
    }

    void cancelFromWindow()
    {
        Fixture f;
        Tsaleformf& fresh = f.open();
        fresh.btnsalecancelClick(); // nothing loaded: just closes
        QVERIFY(fresh.closeRequested());
        QVERIFY(f.dialogs.shown.isEmpty());

        insertOrder(f.db, {.saleNo = 3, .name = QStringLiteral("A")});
        insertLine(f.db, {.saleNo = 3, .goods = 101});
        f.station.ActiveMaster = QStringLiteral("2");
        // Replaces the first window, so the reference fresh must not be used from here on. This
        // one has a stored order behind it, which is what makes cancelling ask first.
        Tsaleformf& w = f.open(1, QStringLiteral("202401053"));
        f.dialogs.answers.enqueue(2);
        w.btnsalecancelClick();
        QVERIFY(!w.closeRequested());
        QCOMPARE(f.dialogs.shown.last().caption, QStringLiteral("주문취소"));
        QCOMPARE(f.dialogs.shown.last().text, QStringLiteral("주문취소하면 복구할 수 없습니다.\r취소하시겠습니까?"));
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master_tmp")), 1);
        f.dialogs.answers.enqueue(1);
        w.btnsalecancelClick();
        QVERIFY(w.closeRequested());
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master_tmp")), 0);
        QCOMPARE(countRows(f.db, QStringLiteral("Tsystem_log"), QStringLiteral("job_gubun = 'd'")), 1);
        // Only the confirmed cancel deletes the order, writes one log row with job_gubun d and
        // informs the board. With ActiveMaster set to 2 the call carries the suffix 2.
        QCOMPARE(f.board.calls, QStringList{QStringLiteral("Delete2 20240105 3")});
    }

    // The 20-digit numbers do not fit into 64 bits, so they test the reading of the text itself;
    // 1,000,000,000 reads fine and tests the limit. The enum values are cast to int because a data
    // row must hold exactly the type declared for its column.
    void largeNumbersAreRefused_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::newRow("20-digit price") << int(SaleCol::Price) << QStringLiteral("12345678901234567890");
        QTest::newRow("20-digit pieces") << int(SaleCol::Pieces) << QStringLiteral("98765432109876543210");
        QTest::newRow("20-digit negative packs")
            << int(SaleCol::Packs) << QStringLiteral("-12345678901234567890");
        QTest::newRow("one over the limit") << int(SaleCol::Cases) << QStringLiteral("1,000,000,000");
    }
    void largeNumbersAreRefused()
    {
        QFETCH(int, col);
        QFETCH(QString, typed);
        Fixture f;
        Tsaleformf& w = f.open();
        f.addTwo();
        QVERIFY(
            w.typeIntoSale(SaleCol::Price, 1, QStringLiteral("999,999,999"))); // the limit itself is taken
        // 5 pieces at 999,999,999 give 4,999,999,995, which needs more than 32 bits. The line
        // therefore starts from large but accepted values, and a refusal has to leave all of them
        // in place.
        QVERIFY(w.typeIntoSale(SaleCol::Pieces, 1, QStringLiteral("5")));
        QCOMPARE(f.footerTotal(), QStringLiteral("4,999,999,995"));
        const QStringList before = f.sale().rowCells(1);
        f.dialogs.shown.clear();

        QVERIFY(!w.typeIntoSale(col, 1, typed));
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).caption, QStringLiteral("주문입력"));
        QCOMPARE(f.dialogs.shown.at(0).text,
                 QStringLiteral("입력한 숫자가 너무 큽니다.\r단가와 수량은 999,999,999 이하로 입력하세요."));
        QCOMPARE(f.sale().rowCells(1), before);
        QCOMPARE(f.footerTotal(), QStringLiteral("4,999,999,995"));
    }

    // Numbers each within the typing limit that pile a line or the order past its own
    // limit are refused with a message naming the figure; the lines stay as they were.
    void lineAndOrderLimitsNameTheFigure_data()
    {
        QTest::addColumn<QStringList>("typing"); // "row:col:text", the last one refused
        QTest::addColumn<QString>("message");
        const QString price = QString::number(SaleCol::Price), pieces = QString::number(SaleCol::Pieces),
                      cases = QString::number(SaleCol::Cases);
        const QString ramenTooMany =
            QStringLiteral("[신라면] 수량이 너무 큽니다.\r한 품목의 수량은 낱개로 999,999,999개까지입니다.");
        // 신라면 (row 1) at 1 won: 40 a case, 5 a pack; 999,999,999 pieces carry into 24,999,999
        // cases, 7 packs and 4 pieces, the line's limit itself
        QTest::newRow("pieces typed twice")
            << QStringList{"1:" + price + ":1", "1:" + pieces + ":999999999", "1:" + pieces + ":999999999"}
            << ramenTooMany;
        // 25,000,000 cases of 40 are 1,000,000,000 pieces, one over the limit. At the price of
        // 1,250 the amount is too large as well, so the message also shows that the quantity is
        // tested before the amount.
        QTest::newRow("cases beyond the pieces") << QStringList{"1:" + cases + ":25000000"} << ramenTooMany;
        // 100% 오렌지 (row 2): 1,001 pieces at 999,999,999 won
        QTest::newRow("line amount") << QStringList{"2:" + pieces + ":1001", "2:" + price + ":999999999"}
                                     << QStringLiteral("[100% 오렌지] 금액(단가×수량)이 너무 큽니다.\r한 "
                                                       "품목의 금액은 999,999,999,999원까지입니다.");
        // each line 600 × 999,999,999 = 599,999,999,400, together past the limit (the price at
        // the typing limit is no longer blamed)
        QTest::newRow("order total")
            << QStringList{"1:" + price + ":999999999", "2:" + price + ":999999999", "1:" + pieces + ":600",
                           "2:" + pieces + ":600"}
            << QStringLiteral(
                   "주문 합계금액이 너무 큽니다.\r한 주문의 합계금액은 999,999,999,999원까지입니다.");
    }
    void lineAndOrderLimitsNameTheFigure()
    {
        QFETCH(QStringList, typing);
        QFETCH(QString, message);
        Fixture f;
        Tsaleformf& w = f.open();
        w.grdmenuClickCell(1, 2); // 라면류
        f.goods().setChecked(GoodsCol::Check, f.goodsRowOf(QStringLiteral("201")), true);
        f.goods().setChecked(GoodsCol::Check, f.goodsRowOf(QStringLiteral("202")), true);
        w.btnaddClick();
        QCOMPARE(f.column(f.sale(), SaleCol::GoodsName), (QStringList{"신라면", "100% 오렌지"}));
        // A step is written row first, while typeIntoSale takes the column first, hence the
        // swapped indexes.
        auto type = [&](const QString& step) {
            const QStringList p = step.split(u':');
            return w.typeIntoSale(p.at(1).toInt(), p.at(0).toInt(), p.at(2));
        };
        for (int i = 0; i < typing.size() - 1; ++i)
            QVERIFY2(type(typing.at(i)), qPrintable(typing.at(i)));
        // Both lines are remembered, because the order total depends on both and a refused entry
        // in one must not disturb the other.
        const QStringList before1 = f.sale().rowCells(1), before2 = f.sale().rowCells(2);
        const QString total = f.footerTotal();
        f.dialogs.shown.clear();
        QVERIFY(!type(typing.last()));
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).caption, QStringLiteral("주문입력"));
        QCOMPARE(f.dialogs.shown.at(0).text, message);
        QCOMPARE(f.sale().rowCells(1), before1);
        QCOMPARE(f.sale().rowCells(2), before2);
        QCOMPARE(f.footerTotal(), total);
    }

    // Negative numbers and letters are refused in the grid and in the item panel alike,
    // with a message naming the field; nothing changes.
    void negativeAndLettersAreRefused_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString returns = QStringLiteral("\r반품은 '반 품'을 선택해 입력하세요.");
        // Runs the same inputs through both ways of entering numbers, so the grid and the panel
        // cannot drift apart in what they accept or say. The hint about returns is expected for
        // negative numbers only, not for letters or fractions.
        for (bool panel : {false, true}) {
            const char* where = panel ? "panel" : "grid";
            QTest::addRow("%s: negative cases", where)
                << panel << int(SaleCol::Cases) << QStringLiteral("-5")
                << QStringLiteral("박스수량에는 0 이상의 숫자를 입력하세요.") + returns;
            QTest::addRow("%s: negative price", where)
                << panel << int(SaleCol::Price) << QStringLiteral("-1,000")
                << QStringLiteral("단가에는 0 이상의 숫자를 입력하세요.") + returns;
            QTest::addRow("%s: negative pieces", where)
                << panel << int(SaleCol::Pieces) << QStringLiteral("-1")
                << QStringLiteral("낱개수량에는 0 이상의 숫자를 입력하세요.") + returns;
            QTest::addRow("%s: letters in the price", where)
                << panel << int(SaleCol::Price) << QStringLiteral("abc")
                << QStringLiteral("단가에는 0 이상의 숫자를 입력하세요.");
            // A number followed by letters is refused as a whole; reading the leading 12 and
            // dropping the rest would store a price nobody typed.
            QTest::addRow("%s: price with letters", where)
                << panel << int(SaleCol::Price) << QStringLiteral("12x")
                << QStringLiteral("단가에는 0 이상의 숫자를 입력하세요.");
            QTest::addRow("%s: fraction of packs", where)
                << panel << int(SaleCol::Packs) << QStringLiteral("1.5")
                << QStringLiteral("볼 수량에는 0 이상의 숫자를 입력하세요.");
        }
    }
    void negativeAndLettersAreRefused()
    {
        QFETCH(bool, panel);
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Fixture f;
        Tsaleformf& w = f.open();
        if (panel) {
            w.setGoodsRow(f.goodsRowOf(QStringLiteral("101")));
            w.btnaddClick();
            // Gives the panel a valid quantity, so that the field under test is the only thing to
            // object to. In the pieces case the same field is overwritten below. 101 is used
            // because it has both sizes and all four fields accept input.
            w.txtfixea->setText(QStringLiteral("1"));
            QLineEdit* box = col == SaleCol::Price   ? w.txtfixprice
                             : col == SaleCol::Cases ? w.txtfixbox
                             : col == SaleCol::Packs ? w.txtfixball
                                                     : w.txtfixea;
            box->setText(typed);
            w.btnfixaddClick();
            QVERIFY(!w.pnlfixadd->isHidden());
            QCOMPARE(f.sale().cell(SaleCol::GoodsSrl, 1), QString());
        } else {
            f.addTwo();
            QVERIFY(w.typeIntoSale(SaleCol::Pieces, 1, QStringLiteral("5")));
            const QStringList before = f.sale().rowCells(1);
            QVERIFY(!w.typeIntoSale(col, 1, typed));
            QCOMPARE(f.sale().rowCells(1), before);
        }
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).caption, QStringLiteral("주문입력"));
        QCOMPARE(f.dialogs.shown.at(0).text, message);
        QVERIFY(!f.footerTotal().startsWith(u'-'));
    }

    // A discount stored beyond any number used to end the program from the goods query.
    void unreadableStoredDiscountIsReported()
    {
        Fixture f;
        f.db.ExecCommand(
            QStringLiteral(R"(UPDATE "menu_item_discount" SET discount = '99999999999999999999')"));
        Tsaleformf& w = f.open();
        QVERIFY(!f.dialogs.shown.isEmpty()); // once per goods query: the category's, then the partner's
        for (const ShownMessage& m : f.dialogs.shown) {
            QCOMPARE(m.caption, QStringLiteral("품목 조회"));
            QCOMPARE(m.text,
                     QStringLiteral("저장된 할인율이 잘못되어 가격을 계산할 수 없습니다.\r할인율관리에서 이 "
                                    "거래처의 할인율을 고치세요."));
        }
        // A price that cannot be worked out leaves the goods list blank, so nothing can be ordered
        // at a wrong price, while the window itself stays open.
        QCOMPARE(f.goods().cell(GoodsCol::GoodsSrl, 1), QString());
        QVERIFY(!w.closeRequested());
    }

    void largeNumbersInTheItemPanel()
    {
        Fixture f;
        Tsaleformf& w = f.open();
        w.setGoodsRow(f.goodsRowOf(QStringLiteral("101")));
        w.btnaddClick();
        w.txtfixprice->setText(QStringLiteral("12345678901234567890"));
        w.txtfixea->setText(QStringLiteral("1"));
        w.btnfixaddClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).text,
                 QStringLiteral("입력한 숫자가 너무 큽니다.\r단가와 수량은 999,999,999 이하로 입력하세요."));
        QVERIFY(!w.pnlfixadd->isHidden()); // the typed values stay for correcting
        QCOMPARE(f.sale().cell(SaleCol::GoodsSrl, 1), QString());

        // merging into a line may not push its amount beyond 64 bits either
        w.txtfixprice->setText(QStringLiteral("999999999"));
        // 999,999,999 cases of 12 at 999,999,999 come to about 1.2 × 10^19, above the 64-bit
        // maximum of about 9.2 × 10^18, although each typed number is within its limit. The amount
        // has to be checked without letting the multiplication wrap round.
        w.txtfixbox->setText(QStringLiteral("999999999"));
        w.btnfixaddClick();
        QCOMPARE(f.dialogs.shown.size(), 2);
        QCOMPARE(f.sale().cell(SaleCol::GoodsSrl, 1), QString());
        w.txtfixbox->setText(QStringLiteral("1"));
        w.btnfixaddClick();
        QVERIFY(w.pnlfixadd->isHidden());
        // One case of 12 and the piece still in the panel from before: 13 × 999,999,999.
        QCOMPARE(f.footerTotal(), QStringLiteral("12,999,999,987"));
    }

    // Closing saves first and may only go on if that worked. After a failure the typed lines are
    // the only copy of the order, so the window, its lines and quantities must remain and nothing
    // may be half stored or announced to the board.
    void failedSaveKeepsTheWindowOpen()
    {
        Fixture f;
        Tsaleformf& w = f.open();
        f.addTwo();
        w.typeIntoSale(SaleCol::Pieces, 1, QStringLiteral("3"));
        f.db.ExecCommand(QStringLiteral(R"(DROP TABLE "last_factory")")); // every save fails now
        w.btncloseClick();
        QVERIFY(!w.closeRequested());
        QCOMPARE(f.column(f.sale(), SaleCol::GoodsSrl), (QStringList{"101", "102"}));
        QCOMPARE(f.sale().cell(SaleCol::Pieces, 1), QStringLiteral("3"));
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).caption, QStringLiteral("주문저장"));
        QCOMPARE(f.dialogs.shown.at(0).text,
                 QStringLiteral("주문을 저장할 수 없습니다!\r잠시 후 다시 작업하세요!"));
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master_tmp")), 0);
        QVERIFY(f.board.calls.isEmpty());
    }

    void closeKeepsAnOrderProcessedElsewhere()
    {
        Fixture f;
        insertOrder(f.db, {.saleNo = 3, .name = QStringLiteral("A"), .price = 1000});
        insertLine(f.db, {.saleNo = 3, .goods = 101, .quantity = 1, .price = 1000});
        Tsaleformf& w = f.open(1, QStringLiteral("202401053"));
        f.db.ExecCommand(
            QStringLiteral(R"(UPDATE "sale_master_tmp" SET delivery_state = 2)")); // sent to picking
        // State 2 is no longer open to changes, so the save inside the close is refused just as if
        // the order were gone, and the window stays with its lines.
        w.btncloseClick();
        QVERIFY(!w.closeRequested());
        QCOMPARE(f.dialogs.shown.last().text, QStringLiteral("이미 처리된 주문입니다."));
        QCOMPARE(f.sale().cell(SaleCol::GoodsSrl, 1), QStringLiteral("101"));
    }

    // Two writers change one order. Saving compares the stored order with what the window last
    // loaded or stored; on a difference it writes nothing, reloads and lets the user decide again.
    void lineAddedElsewhereIsNotLost()
    {
        Fixture f;
        insertOrder(f.db, {.saleNo = 3, .name = QStringLiteral("신라면"), .price = 58750});
        insertLine(f.db, {.saleNo = 3,
                          .goods = 201,
                          .name = QStringLiteral("신라면"),
                          .quantity = 47,
                          .price = 1250,
                          .box = 40,
                          .ball = 5});
        Tsaleformf& w = f.open(1, QStringLiteral("202401053"));
        // This would make 40 + 5 + 3 = 48 pieces. The entry is given up by the reload, which is
        // why the stored quantity stays 47 and the row shows 2 pieces again afterwards.
        w.typeIntoSale(SaleCol::Pieces, 1, QStringLiteral("3"));

        // a PDA joins the open order on another connection, as the device servers do
        {
            auto device = f.t.secondConnection();
            // Line and order total must become visible together, so both go into one transaction.
            // It is declared after the connection and so ends before it, and the commit comes
            // before the window tries to save.
            Transaction tx(*device);
            insertLine(*device, {.saleNo = 3,
                                 .goods = 101,
                                 .name = QStringLiteral("새우깡"),
                                 .quantity = 2,
                                 .price = 1000,
                                 .box = 12,
                                 .ball = 6,
                                 .detailNo = 2});
            device->ExecCommand(QStringLiteral(R"(UPDATE "sale_master_tmp" SET sale_price = sale_price + 2000,
                                                  sale_name = '신라면 외 1건' WHERE sale_no = 3)"));
            tx.commit();
        }

        w.btnsaleokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).caption, QStringLiteral("주문입력"));
        QCOMPARE(f.dialogs.shown.at(0).text,
                 QStringLiteral("다른 곳에서 주문이 변경되었습니다. 다시 불러옵니다."));
        // nothing stored: both lines as they were, no audit row, no board call
        QCOMPARE(f.db.QueryValue(
                     QStringLiteral(R"(SELECT COUNT(*) FROM "sale_detail_tmp" WHERE sale_no = 3)"), {}),
                 QStringLiteral("2"));
        QCOMPARE(
            f.db.QueryValue(
                QStringLiteral(R"(SELECT order_quantity FROM "sale_detail_tmp" WHERE goods_srl = 201)"), {}),
            QStringLiteral("47"));
        // 58,750 for the first line and 2 × 1,000 from the device.
        QCOMPARE(f.db.QueryValue(QStringLiteral(R"(SELECT sale_price FROM "sale_master_tmp")"), {}),
                 QStringLiteral("60750"));
        QCOMPARE(countRows(f.db, QStringLiteral("Tsystem_log")), 0);
        QVERIFY(f.board.calls.isEmpty());
        // reloaded: the window shows the stored order with the device's line
        QCOMPARE(f.column(f.sale(), SaleCol::GoodsSrl), (QStringList{"201", "101"}));
        QCOMPARE(f.sale().rowCells(1).mid(SaleCol::Cases, 3), (QStringList{"1", "1", "2"}));
        QCOMPARE(f.footerTotal(), QStringLiteral("60,750"));
        QVERIFY(!w.closeRequested());

        // saving the reloaded order goes through
        w.typeIntoSale(SaleCol::Pieces, 2, QStringLiteral("4"));
        w.btnsaleokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(
            f.db.QueryValue(
                QStringLiteral(R"(SELECT order_quantity FROM "sale_detail_tmp" WHERE goods_srl = 101)"), {}),
            QStringLiteral("4"));
        // A single call for two clicks: the refused save told the board nothing.
        QCOMPARE(f.board.calls, QStringList{QStringLiteral("ReLoad1 20240105 3")});

        // a second save of the same window compares with what it stored itself
        w.btnsaleokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        // The window's own change must become the new basis for comparison after a save; otherwise
        // this click would report a change from elsewhere that the window made itself.
        QCOMPARE(f.board.calls.size(), 2);
    }

    void enterOnTheItemPanel()
    {
        Fixture f;
        Tsaleformf& w = f.openShown();
        w.setGoodsRow(f.goodsRowOf(QStringLiteral("101")));
        w.btnaddClick();
        // Focus may arrive only after pending events have run, so this waits for it instead of
        // checking once.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.txtfixprice));
        w.txtfixea->setFocus();
        // Selects the text already in the field so that the typed 7 replaces it rather than being
        // added to it.
        w.txtfixea->selectAll();
        QTest::keyClicks(w.txtfixea, QStringLiteral("7"));
        QTest::keyClick(w.txtfixea, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.btnfixadd));
        QTest::keyClick(w.btnfixadd, Qt::Key_Return);
        QVERIFY(w.pnlfixadd->isHidden());
        QCOMPARE(f.sale().cell(SaleCol::GoodsSrl, 1), QStringLiteral("101"));
        // 7 pieces remain 7 although a pack holds 6; entry through the panel does not regroup
        // quantities.
        QCOMPARE(f.sale().rowCells(1).mid(SaleCol::Cases, 3), (QStringList{"0", "0", "7"}));
    }

    void enterMovesToTheNextEditableCell()
    {
        Fixture f;
        Tsaleformf& w = f.openShown();
        for (int r = 1; r <= 3; ++r) // 101 (12/6), 102 (0/6), 103 (0/0)
            f.goods().setChecked(GoodsCol::Check, r, true);
        w.btnaddClick();
        w.grdsale->setFocus();
        w.grdsale->setCurrentCell(SaleCol::Price, 1);
        // Enter goes through the editable cells from left to right and then to the price of the
        // next line. Cases is skipped in row 2, and Cases and Packs in row 3, because those goods
        // lack the sizes.
        const QList<std::pair<int, int>> path{{SaleCol::Cases, 1}, {SaleCol::Packs, 1}, {SaleCol::Pieces, 1},
                                              {SaleCol::Price, 2}, {SaleCol::Packs, 2}, {SaleCol::Pieces, 2},
                                              {SaleCol::Price, 3}, {SaleCol::Pieces, 3}};
        for (const auto& [col, row] : path) {
            QTest::keyClick(w.grdsale, Qt::Key_Return);
            QCOMPARE(w.grdsale->currentCol(), col);
            QCOMPARE(w.grdsale->currentGridRow(), row);
        }
        // typing into a cell and pressing Enter stores the value and moves on
        w.grdsale->setCurrentCell(SaleCol::Pieces, 1);
        // The first key goes to the grid, which opens the cell editor with it. The following keys
        // must go to the editor, as it now has the focus.
        QTest::keyClick(w.grdsale, Qt::Key_3);
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget())); // the cell editor
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(w.grdsale->currentGridRow(), 2);
        QCOMPARE(w.grdsale->currentCol(), int(SaleCol::Price));
        // 30 typed pieces are regrouped into 2 cases of 12 and one pack of 6 with none left over,
        // unlike in the item panel. The total is 30 × 1,125.
        QCOMPARE(f.sale().rowCells(1).mid(SaleCol::Cases, 3), (QStringList{"2", "1", "0"}));
        QCOMPARE(f.footerTotal(), QStringLiteral("33,750"));
    }
};

// Supplies main() with the QApplication that widgets need and runs the test slots. The .moc file
// is included after the class because Q_OBJECT is used in a source file, so its generated code has
// to be compiled here.
QTEST_MAIN(TestSaleForm)
#include "test_sale_form.moc"
