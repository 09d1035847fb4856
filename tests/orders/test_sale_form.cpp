#include "core/grid_model.h"
#include "core/station.h"
#include "core/text.h"
#include "orders/order_entry.h"
#include "orders/sale_form_window.h"
#include "support/order_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

struct Fixture
{
    TestDatabase t;
    ScriptedDialogs dialogs;
    Station station{t.db(), dialogs};
    RecordingBoard board;
    Database& db = t.db();
    std::unique_ptr<Tsaleformf> form;

    Fixture()
    {
        db.pinClock(QDateTime(QDate(2024, 1, 5), QTime(10, 20, 30)));
        station.StaffSrl = QStringLiteral("7");
        station.StaffName = QStringLiteral("김직원");
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "menu" (menu_srl, title, orderlist) VALUES
                                         (1, '라면류', 2), (2, '과자류', 1))"));
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "menu_item" (menu_item_srl, menu_srl, name, orderlist) VALUES
                                         (21, 2, '스낵', 1), (22, 2, '비스킷', 2), (11, 1, '봉지면', 1))"));
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "maker" (maker_srl, name) VALUES (5, '오뚜기'))"));
        insertPartner(db, {.srl = 1, .company = QStringLiteral("한빛상회"), .level = 75,
                           .discountCheck = QStringLiteral("Y"), .totalTab = 250000});
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "menu_item_discount" (menu_srl, menu_item_srl, member_srl, discount)
                                         VALUES (2, 21, 1, '10'))"));
        const QList<qint64> prices{1000, 1100, 1200, 1300, 1250};
        insertGoods(db, {.srl = 101, .name = QStringLiteral("새우깡"), .menu = 2, .item = 21, .box = 12, .ball = 6,
                         .eaBarcode = QStringLiteral("8801"), .maker = 5, .prices = prices});
        insertGoods(db, {.srl = 102, .name = QStringLiteral("감자깡"), .menu = 2, .item = 21, .box = 0, .ball = 6,
                         .prices = prices});
        insertGoods(db, {.srl = 103, .name = QStringLiteral("양파링"), .menu = 2, .item = 21, .box = 0, .ball = 0});
        insertGoods(db, {.srl = 201, .name = QStringLiteral("신라면"), .menu = 1, .item = 11, .box = 40, .ball = 5,
                         .boxBarcode = QStringLiteral("18801043"), .prices = prices});
        insertGoods(db, {.srl = 202, .name = QStringLiteral("100% 오렌지"), .menu = 1, .item = 11});
        insertGoods(db, {.srl = 203, .name = QStringLiteral("1000원 과자"), .menu = 1, .item = 11});
    }
    Tsaleformf& open(qint64 partner = 1, const QString& code = {})
    {
        form = std::make_unique<Tsaleformf>(station, board);
        form->setPartner(partner, QStringLiteral("한빛상회"), code);
        form->FormShow();
        return *form;
    }
    GridModel& goods() { return form->goodsModel(); }
    GridModel& sale() { return form->saleModel(); }
    QStringList column(GridModel& m, int col)
    {
        QStringList out;
        for (int r = m.firstDataRow(); r <= m.lastDataRow(); ++r)
            out << m.cell(col, r);
        return out;
    }
    int goodsRowOf(const QString& srl) { return goods().findRow({{GoodsCol::GoodsSrl, srl}}); }
    QString footerTotal() { return sale().cell(SaleCol::StandardSize, sale().RowCount() - 1); }
};

} // namespace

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
        QCOMPARE(f.goods().data(f.goods().index(0, GoodsCol::Price), Qt::DisplayRole).toString(),
                 QStringLiteral("1,125"));
        QCOMPARE(f.goods().cell(GoodsCol::Maker, 1), QStringLiteral("오뚜기"));
        QVERIFY(f.goods().isCheckColumn(GoodsCol::Check));
        QCOMPARE(w.lbltotaltab->text(), QStringLiteral("250,000"));
        QCOMPARE(w.lblstate->text(), QStringLiteral("신규주문"));
        QVERIFY(w.txtcompany->isReadOnly());

        w.grdmenuClickCell(1, 2); // 라면류
        QCOMPARE(f.column(f.goods(), GoodsCol::GoodsName), (QStringList{"신라면", "100% 오렌지", "1000원 과자"}));
        QCOMPARE(f.goods().cell(GoodsCol::Price, 1), QStringLiteral("1250"));
    }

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
        QCOMPARE(w.txtkeywordgoods->text(), QString());
        QStringList srls = f.column(f.goods(), GoodsCol::GoodsSrl);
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
        QCOMPARE(f.column(f.sale(), SaleCol::GoodsSrl), (QStringList{"101", "102", "103"}));
        QCOMPARE(f.column(f.sale(), SaleCol::Price), (QStringList{"1125", "1125", "0"}));
        for (int col : {SaleCol::Cases, SaleCol::Packs, SaleCol::Pieces})
            QCOMPARE(f.column(f.sale(), col), (QStringList{"0", "0", "0"}));
        QCOMPARE(f.column(f.sale(), SaleCol::Loaded), (QStringList{"0", "0", "0"}));
        QCOMPARE(f.sale().cell(SaleCol::BoxInEa, 1), QStringLiteral("12"));
        QVERIFY(!f.goods().isChecked(GoodsCol::Check, 1));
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
        QCOMPARE(f.column(f.sale(), SaleCol::GoodsSrl), (QStringList{"101", "102", "103", "201", "202"}));
        QVERIFY(!f.goods().isChecked(GoodsCol::Check, 1) && !f.goods().isChecked(GoodsCol::Check, 3));
    }

    void itemPanel()
    {
        Fixture f;
        Tsaleformf& w = f.open();
        w.setGoodsRow(f.goodsRowOf(QStringLiteral("102"))); // no case size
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
        QCOMPARE(f.footerTotal(), QStringLiteral("22,500"));

        w.setGoodsRow(f.goodsRowOf(QStringLiteral("101")));
        w.btnaddClick();
        w.btnfixcancelClick();
        QVERIFY(w.pnlfixadd->isHidden());
        QCOMPARE(f.sale().dataRowCount(), 1);
    }

    void editingCarries_data()
    {
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("before"); // cases, packs, pieces
        QTest::addColumn<QStringList>("after");
        QTest::newRow("30 pieces of 12/6") << int(SaleCol::Pieces) << "30" << QStringList{"1", "0", "0"}
                                           << QStringList{"3", "1", "0"};
        QTest::newRow("5 packs of 6, 12 a case") << int(SaleCol::Packs) << "5" << QStringList{"0", "0", "4"}
                                                 << QStringList{"2", "1", "4"};
        QTest::newRow("cases as typed") << int(SaleCol::Cases) << "7" << QStringList{"1", "1", "1"}
                                        << QStringList{"7", "1", "1"};
        QTest::newRow("no digits count 0") << int(SaleCol::Pieces) << "abc" << QStringList{"1", "1", "1"}
                                           << QStringList{"1", "1", "0"};
    }
    void editingCarries()
    {
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        Fixture f;
        Tsaleformf& w = f.open();
        f.goods().setChecked(GoodsCol::Check, 1, true);
        f.goods().setChecked(GoodsCol::Check, 2, true);
        w.btnaddClick();
        for (int i = 0; i < 3; ++i)
            f.sale().setCell(SaleCol::Cases + i, 1, before.at(i));
        QVERIFY(w.typeIntoSale(col, 1, typed));
        QCOMPARE(f.sale().rowCells(1).mid(SaleCol::Cases, 3), after);
        const qint64 pieces = after.at(0).toLongLong() * 12 + after.at(1).toLongLong() * 6 + after.at(2).toLongLong();
        QCOMPARE(f.footerTotal(), FormatThousands(pieces * 1125));
    }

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
        QCOMPARE(f.footerTotal(), QStringLiteral("3,375"));
        w.setSaleRow(1);
        w.btnsaledelClick();
        QCOMPARE(f.column(f.sale(), SaleCol::GoodsSrl), QStringList{"102"});
        QCOMPARE(f.footerTotal(), QStringLiteral("2,250"));
        w.setSaleRow(1);
        w.btnsaledelClick();
        QCOMPARE(f.sale().dataRowCount(), 1);
        QCOMPARE(f.sale().cell(SaleCol::GoodsSrl, 1), QString());
        QCOMPARE(f.footerTotal(), QStringLiteral("0"));
        w.btnsaledelClick(); // the empty row stays
        QCOMPARE(f.sale().dataRowCount(), 1);
    }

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
        w.rdooutClick();
        QCOMPARE(w.lblordercode->text(), QStringLiteral("2024010500003"));
        QCOMPARE(f.sale().dataRowCount(), 1);
    }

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
        QCOMPARE(f.db.QueryValue(QStringLiteral(R"(SELECT sale_price FROM "sale_master_tmp")"), {}),
                 QStringLiteral("40500"));
        // "확 인" saves again: it changes the stored order instead of storing a second one
        w.btncloseClick();
        QVERIFY(w.closeRequested());
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master_tmp")), 1);
        QCOMPARE(f.board.calls.size(), 2);
        QCOMPARE(f.board.calls.at(1), QStringLiteral("ReLoad1 20240105 1"));
    }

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
        w.btncloseClick();
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master")), 1);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_settlement")), 1);
    }

    void saveWaitingOrderAsks()
    {
        Fixture f;
        insertOrder(f.db, {.saleNo = 3, .orderType = 4, .state = 0, .name = QStringLiteral("A"), .price = 1000});
        insertLine(f.db, {.saleNo = 3, .goods = 101, .quantity = 1, .price = 1000});
        Tsaleformf& w = f.open(1, QStringLiteral("202401053"));
        f.dialogs.shown.clear();
        f.dialogs.answers.enqueue(2);
        w.btnsaleokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).caption, QStringLiteral("주문입력"));
        QCOMPARE(f.dialogs.shown.at(0).text,
                 QStringLiteral("<<주문확정이 되지 않는 거래처 주문내역>>\r주문확정으로 처리하시겠습니까?"));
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
        QCOMPARE(f.board.calls, QStringList{QStringLiteral("Delete2 20240105 3")});
    }
};

QTEST_MAIN(TestSaleForm)
#include "test_sale_form.moc"
