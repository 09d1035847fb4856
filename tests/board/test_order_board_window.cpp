/*
 * Drives the real OrderBoard widget against a test database and scripted dialogs. The tests set a
 * control, call its handler directly and then read the grid models, labels and recorded messages.
 * Two lists share one line grid and one company strip, and station.ActiveMaster tells which list
 * they belong to; clicks move it, while some actions stay tied to the upper list. Changes meant to
 * come from elsewhere are written straight to the database, so the board learns of them just
 * through Refresh() or a MasterRow routine. An answer has to be queued before the handler that
 * asks for it is called.
 */
#include "board/order_board.h"
#include "board/order_board_window.h"
#include "core/grid_model.h"
#include "core/station.h"
#include "orders/sale_form_window.h"
#include "support/order_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"
#include "ui/grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Members are built in the order they are declared and destroyed in reverse. The database and the
// dialogs must come before the station that uses them, and the board comes last so that it goes
// first.
struct Fixture
{
    TestDatabase t;
    ScriptedDialogs dialogs;
    Station station{t.db(), dialogs};
    Database& db = t.db();
    std::unique_ptr<OrderBoard> board;

    // With the starting filters the upper list shows orders 1 and 2 and the lower list order 3;
    // order 4 is waiting and hidden. Partner 1 has group 2 and Monday, while partner 2 has no
    // group and keeps the default weekdays, which include Sunday and Monday.
    Fixture()
    {
        station.StaffSrl = QStringLiteral("7");
        station.StaffName = QStringLiteral("김직원");
        insertPartner(db, {.srl = 1,
                           .company = QStringLiteral("한빛상회"),
                           .group = 2,
                           .totalTab = 125000,
                           .tel = QStringLiteral("02-555-0101"),
                           .weekdays = 0b0000010});
        insertPartner(db, {.srl = 2, .company = QStringLiteral("가람마트")});
        db.ExecCommand(QStringLiteral(
            R"(INSERT INTO "member_group" (member_group_srl, group_name) VALUES (2, '강남'))"));
        // The price agrees with the two lines below: 30 × 1,000 + 11 × 2,000 = 52,000. The same
        // figure is expected in the list, in the footer of the line grid and in the cancel
        // question.
        insertOrder(db, {.saleNo = 1, .member = 1, .name = QStringLiteral("신라면 외 1건"), .price = 52000});
        insertLine(db, {.saleNo = 1,
                        .goods = 11,
                        .name = QStringLiteral("신라면"),
                        .quantity = 30,
                        .price = 1000,
                        .box = 12,
                        .ball = 6});
        insertLine(db, {.saleNo = 1,
                        .goods = 12,
                        .name = QStringLiteral("과자"),
                        .quantity = 11,
                        .price = 2000,
                        .box = 12,
                        .ball = 6,
                        .detailNo = 2});
        insertOrder(db, {.saleNo = 2, .member = 2, .orderType = 4, .name = QStringLiteral("우유")});
        insertLine(db,
                   {.saleNo = 2, .goods = 13, .name = QStringLiteral("우유"), .quantity = 2, .price = 900});
        insertOrder(db, {.saleNo = 3, .member = 2, .orderType = 3, .name = QStringLiteral("PDA 주문")});
        insertOrder(db,
                    {.saleNo = 4, .member = 1, .orderType = 2, .state = 0, .name = QStringLiteral("대기")});
        board = std::make_unique<OrderBoard>(station);
        board->resize(1200, 700);
        // FormClear() runs before Refresh(), and both run after the data is in place, so each test
        // starts from a filled board.
        board->FormClear(QStringLiteral("1"));
        board->Refresh();
    }
    // n is 1 for the upper list and 2 for the lower PDA list, the same numbers that ActiveMaster
    // holds as text.
    GridModel& list(int n) { return board->masterModel(n); }
    // Row 0 is the header, so reading starts at 1. A list without orders still keeps one blank row
    // whose empty cell converts to 0; an empty list is therefore expected as {0}, not as {}.
    QList<qint64> saleNos(int n)
    {
        QList<qint64> out;
        for (int r = 1; r <= list(n).lastDataRow(); ++r)
            out << list(n).cell(MasterCol::SaleNo, r).toLongLong();
        return out;
    }
    // Joined into one text so that a single comparison covers both the names and their order; a
    // grid without lines gives an empty text.
    QString detailNames()
    {
        GridModel& d = board->detailModel();
        QStringList out;
        for (int r = d.firstDataRow(); r <= d.lastDataRow(); ++r)
            out << d.cell(DetailCol::GoodsName, r);
        return out.join(u',');
    }
};

} // namespace

class TestOrderBoardWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refreshFillsListsAndSelectsFirstRow()
    {
        Fixture f;
        QCOMPARE(f.saleNos(1), (QList<qint64>{1, 2}));
        QCOMPARE(f.saleNos(2), (QList<qint64>{3}));
        QCOMPARE(f.list(1).cell(MasterCol::Company, 1), QStringLiteral("한빛상회"));
        QCOMPARE(f.list(1).cell(MasterCol::SalePrice, 1), QStringLiteral("52,000"));
        // Just the upper list has tick boxes; the lower one hides that column, as checked further
        // down.
        QVERIFY(f.list(1).isCheckColumn(MasterCol::Check));
        QVERIFY(!f.list(1).isChecked(MasterCol::Check, 1));
        QVERIFY(!f.list(2).isCheckColumn(MasterCol::Check));
        QCOMPARE(f.board->selectedRow(1), 1);
        QCOMPARE(f.detailNames(), QStringLiteral("신라면,과자"));
        QCOMPARE(f.board->lblcompany->text(), QStringLiteral("한빛상회"));
        QCOMPARE(f.board->lbltel->text(), QStringLiteral("02-555-0101"));
        QCOMPARE(f.board->lbltotaltab->text(), QStringLiteral("125,000"));
        QCOMPARE(f.station.ActiveMaster, QStringLiteral("1"));
        // headers and hidden columns
        QCOMPARE(f.list(1).cell(MasterCol::Company, 0), QStringLiteral("거래처명"));
        // The raw date stays in the model, because the row routines look orders up by it, but it
        // is not shown.
        QVERIFY(f.board->grdmaster->isColumnHidden(MasterCol::Regdate));
        QVERIFY(!f.board->grdmaster->isColumnHidden(MasterCol::Check));
        QVERIFY(f.board->grdmaster2->isColumnHidden(MasterCol::Check));
    }

    void filtersRefresh()
    {
        Fixture f;
        f.board->rdostate0->setChecked(true);
        // setChecked() does not emit clicked(), so the handler is called by hand here and after
        // the other changes in this test.
        f.board->rdostateClick();
        QCOMPARE(f.saleNos(1), (QList<qint64>{4}));
        // The bottom panel is unusable while waiting orders are shown and comes back with the
        // finished ones.
        QVERIFY(!f.board->pnlbottom->isEnabled());
        f.board->rdostate1->setChecked(true);
        f.board->rdostateClick();
        QVERIFY(f.board->pnlbottom->isEnabled());

        QVERIFY(!f.board->cbxweekend->isEnabled());
        // The index equals the weekday number, with Sunday as 0. The box can be set from code
        // while it is still disabled.
        f.board->cbxweekend->setCurrentIndex(1); // Monday
        f.board->rdoweek->setChecked(true);
        f.board->rdoallClick();
        QVERIFY(f.board->cbxweekend->isEnabled());
        // Both partners are due on Monday, so this list looks unchanged; Sunday below is what
        // tells them apart.
        QCOMPARE(f.saleNos(1), (QList<qint64>{1, 2}));
        f.board->cbxweekend->setCurrentIndex(0); // Sunday: choosing a day alone does not refresh
        QCOMPARE(f.saleNos(1), (QList<qint64>{1, 2}));
        f.board->btnsearchClick();
        // The search applies the Sunday chosen above: partner 1 has just the Monday bit and drops
        // out.
        QCOMPARE(f.saleNos(1), (QList<qint64>{2}));
        f.board->rdoall->setChecked(true);
        f.board->rdoallClick();
        QVERIFY(!f.board->cbxweekend->isEnabled());

        // One database group between the two fixed entries makes three.
        QCOMPARE(f.board->cbxgroup->count(), 3);
        QCOMPARE(f.board->cbxgroup->itemText(1), QStringLiteral("강남"));
        f.board->cbxgroup->setCurrentIndex(2); // "그룹 미설정 거래처"
        f.board->cbxgroupChange();
        QCOMPARE(f.saleNos(1), (QList<qint64>{2}));
        QCOMPARE(f.saleNos(2), (QList<qint64>{3}));

        // Back to all partners first, so that ticking everything has two rows to act on.
        f.board->cbxgroup->setCurrentIndex(0);
        f.board->cbxgroupChange();
        f.board->chkcheckall->setChecked(true);
        f.board->chkcheckallClick();
        QVERIFY(f.list(1).isChecked(MasterCol::Check, 1) && f.list(1).isChecked(MasterCol::Check, 2));
    }

    void coloursAndActiveList()
    {
        Fixture f;
        GridModel& l2 = f.list(2);
        // The PDA order in the lower list has its own cell colour, while a finished order in the
        // upper list has none set.
        QCOMPARE(l2.cellColor(MasterCol::Company, 1), std::optional<QColor>(QColor(0xC0, 0xD9, 0xFE)));
        QCOMPARE(f.list(1).cellColor(MasterCol::Company, 1), std::optional<QColor>());
        const QColor active(0xCF, 0xDF, 0xFA);
        // The panel behind the active list is tinted, and a click has to move the tint and
        // ActiveMaster together.
        QCOMPARE(f.board->pnlmaster1->palette().color(QPalette::Window), active);
        QVERIFY(f.board->pnlmaster2->palette().color(QPalette::Window) != active);

        f.board->grdmaster2ClickCell(MasterCol::Company, 1);
        QCOMPARE(f.station.ActiveMaster, QStringLiteral("2"));
        QCOMPARE(f.board->pnlmaster2->palette().color(QPalette::Window), active);
        QVERIFY(f.board->pnlmaster1->palette().color(QPalette::Window) != active);
        // The company strip follows the clicked row: order 3 belongs to partner 2.
        QCOMPARE(f.board->lblcompany->text(), QStringLiteral("가람마트"));

        // a click on a header empties the lines
        f.board->grdmasterClickCell(MasterCol::Company, 0);
        QCOMPARE(f.station.ActiveMaster, QStringLiteral("1"));
        QCOMPARE(f.detailNames(), QString());
        // the check box column does not show lines
        f.board->grdmasterClickCell(MasterCol::Check, 2);
        QCOMPARE(f.detailNames(), QString());
    }

    void detailGridTotalsAndReadOnly()
    {
        Fixture f;
        GridModel& d = f.board->detailModel();
        // The first line has 30 pieces at 12 a case and 6 a pack: 2 cases, 1 pack, nothing loose.
        QCOMPARE(d.cell(DetailCol::Cases, 1), QStringLiteral("2"));
        QCOMPARE(d.cell(DetailCol::Packs, 1), QStringLiteral("1"));
        QCOMPARE(d.cell(DetailCol::Pieces, 1), QStringLiteral("0"));
        // The footer is the last row of the model. It reuses ordinary columns, with the caption
        // under Cases and the total under Pieces, so code that walks the order lines must stop
        // before it.
        const int footer = d.RowCount() - 1;
        QCOMPARE(d.cell(DetailCol::Cases, footer), QStringLiteral("합계 금액"));
        QCOMPARE(d.cell(DetailCol::Pieces, footer), QStringLiteral("52,000"));
        // Starts at 0 and runs to the end so that the header and the footer are checked as well.
        for (int r = 0; r < d.rowCount(); ++r)
            for (int c = 0; c < d.columnCount(); ++c)
                QVERIFY(!(d.flags(d.index(r, c)) & Qt::ItemIsEditable));
    }

    void rowRoutines()
    {
        Fixture f;
        // an empty list gets its first order in the empty row, selected while the list is active
        f.db.ExecCommand(QStringLiteral(R"(DELETE FROM "sale_master_tmp" WHERE order_type = 3)"));
        f.board->Refresh();
        QCOMPARE(f.saleNos(2), (QList<qint64>{0}));
        // The list is made active while it still holds just its blank row, so the order added next
        // has to be selected and its lines loaded.
        f.board->grdmaster2ClickCell(MasterCol::Company, 1);
        insertOrder(f.db, {.saleNo = 7, .member = 1, .orderType = 3});
        insertLine(f.db, {.saleNo = 7, .goods = 11, .name = QStringLiteral("새우깡")});
        // The order replaces the blank row; appending would give {0, 7}.
        f.board->MasterRowAdd2(QStringLiteral("20240105"), 7);
        QCOMPARE(f.saleNos(2), (QList<qint64>{7}));
        QCOMPARE(f.board->selectedRow(2), 1);
        QCOMPARE(f.detailNames(), QStringLiteral("새우깡"));
        // the row routines do not look at the filters: a waiting order is added too
        f.board->MasterRowAdd1(QStringLiteral("20240105"), 4);
        QCOMPARE(f.saleNos(1), (QList<qint64>{1, 2, 4}));
        QVERIFY(f.list(1).isCheckColumn(MasterCol::Check));
        // An empty date or a sale number of 0 names no order, and the list stays as it is.
        f.board->MasterRowAdd1(QStringLiteral(""), 5);
        f.board->MasterRowAdd1(QStringLiteral("20240105"), 0);
        QCOMPARE(f.saleNos(1), (QList<qint64>{1, 2, 4}));

        // re-reading rewrites the row and, for the selected order of the active list, its lines
        f.db.ExecCommand(
            QStringLiteral(R"(UPDATE "sale_master_tmp" SET sale_name = '바뀐 이름', sale_price = 1500
                                           WHERE sale_no = 7)"));
        insertLine(f.db, {.saleNo = 7, .goods = 12, .name = QStringLiteral("콜라"), .detailNo = 2});
        // The price text and the new line are both read again here because order 7 is selected in
        // the active list; otherwise the line grid would belong to another order.
        f.board->MasterRowReLoad2(QStringLiteral("20240105"), 7);
        QCOMPARE(f.list(2).cell(MasterCol::SaleName, 1), QStringLiteral("바뀐 이름"));
        QCOMPARE(f.list(2).cell(MasterCol::SalePrice, 1), QStringLiteral("1,500"));
        QCOMPARE(f.detailNames(), QStringLiteral("새우깡,콜라"));

        f.board->MasterRowDelete1(QStringLiteral("20240105"), 2);
        QCOMPARE(f.saleNos(1), (QList<qint64>{1, 4}));
        // removing the only order of a list leaves one empty row
        f.board->MasterRowDelete2(QStringLiteral("20240105"), 7);
        QCOMPARE(f.saleNos(2), (QList<qint64>{0}));
        // The blank row counts as a data row, so a count of 1 does not prove that the list holds
        // an order.
        QCOMPARE(f.list(2).dataRowCount(), 1);
    }

    // A notification names an order another connection changed: the board shows it where a
    // refresh would, under the filters of the moment, and keeps the rest as it was.
    void changedOrdersGoWhereARefreshPutsThem()
    {
        Fixture f;
        const QString day = QStringLiteral("20240105");
        // A tick exists just in the grid, not in the database, so it shows whether a row is
        // updated in place or rebuilt.
        f.list(1).setChecked(MasterCol::Check, 1, true);
        insertOrder(f.db, {.saleNo = 8, .member = 2, .orderType = 4, .name = QStringLiteral("새 주문")});
        // The finished order passes the current filters and takes its place after order 2, as a
        // full refresh would put it.
        f.board->MasterRowChanged(day, 8);
        QCOMPARE(f.saleNos(1), (QList<qint64>{1, 2, 8}));
        // a waiting order is not what the board shows now
        f.board->MasterRowChanged(day, 4);
        QCOMPARE(f.saleNos(1), (QList<qint64>{1, 2, 8}));
        // sent to picking by another station: it leaves the list
        f.db.ExecCommand(
            QStringLiteral(R"(UPDATE "sale_master_tmp" SET delivery_state = 2 WHERE sale_no = 2)"));
        // The order still exists but no longer fits the list, so its row is removed instead of
        // rewritten.
        f.board->MasterRowChanged(day, 2);
        QCOMPARE(f.saleNos(1), (QList<qint64>{1, 8}));
        // the selected order got a line: its row and its lines are read again; its tick stays
        f.db.ExecCommand(
            QStringLiteral(R"(UPDATE "sale_master_tmp" SET sale_price = 60000 WHERE sale_no = 1)"));
        insertLine(f.db, {.saleNo = 1, .goods = 14, .name = QStringLiteral("콜라"), .detailNo = 3});
        // Order 1 is selected in the active list, so its changed price and its third line must
        // both appear.
        f.board->MasterRowChanged(day, 1);
        QCOMPARE(f.list(1).cell(MasterCol::SalePrice, 1), QStringLiteral("60,000"));
        QCOMPARE(f.detailNames(), QStringLiteral("신라면,과자,콜라"));
        QVERIFY(f.list(1).isChecked(MasterCol::Check, 1));
        // a PDA order confirmed elsewhere leaves the lower list
        f.db.ExecCommand(QStringLiteral(R"(DELETE FROM "sale_master_tmp" WHERE sale_no = 3)"));
        // The order cannot be read any more, and its row has to go on the strength of date and
        // number alone. It was the last one, so the blank row returns.
        f.board->MasterRowChanged(day, 3);
        QCOMPARE(f.saleNos(2), (QList<qint64>{0}));
        // under a group filter an order of another group stays off the board
        f.board->cbxgroup->setCurrentIndex(1); // "강남": partner 1
        f.board->cbxgroupChange();
        QCOMPARE(f.saleNos(1), (QList<qint64>{1}));
        insertOrder(f.db, {.saleNo = 9, .member = 2, .orderType = 4});
        // Order 9 belongs to partner 2, who has no group. It would fit the list without the group
        // filter, so the filter alone keeps it out.
        f.board->MasterRowChanged(day, 9);
        QCOMPARE(f.saleNos(1), (QList<qint64>{1}));
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    void rowRoutinesFailQuietly()
    {
        // Devices call the row routines after their change is committed; when the re-read
        // fails a message box would hold that device's connection until someone closed it.
        Fixture f;
        f.board->grdmaster2ClickCell(MasterCol::Company, 1);
        const QList<qint64> pda = f.saleNos(2);
        // The last check looks for this order's absence, which would prove nothing if the list had
        // been blank from the start.
        QVERIFY(!pda.isEmpty() && pda.first() != 0);
        // Renaming the partner table makes the order queries fail with a real database error while
        // the order itself stays stored.
        f.db.ExecCommand(QStringLiteral(R"(ALTER TABLE "member" RENAME TO "member_gone")"));
        f.board->MasterRowAdd2(QStringLiteral("20240105"), 9);
        f.board->MasterRowReLoad2(QStringLiteral("20240105"), pda.first());
        f.board->MasterRowAdd1(QStringLiteral("20240105"), 9);
        // Removing a row must work even when the database cannot be read.
        f.board->MasterRowDelete2(QStringLiteral("20240105"), pda.first());
        QVERIFY(f.dialogs.shown.isEmpty());
        QVERIFY(!f.saleNos(2).contains(pda.first()));
        f.db.ExecCommand(QStringLiteral(R"(ALTER TABLE "member_gone" RENAME TO "member")"));
    }

    void refreshRestoresSelection()
    {
        Fixture f;
        // Selecting the row does not stand in for the click; the handler is what loads the lines
        // and the company strip.
        f.board->selectRow(1, 2);
        f.board->grdmasterClickCell(MasterCol::Company, 2);
        QCOMPARE(f.detailNames(), QStringLiteral("우유"));
        // The earlier date sorts this order to the top and pushes order 2 from row 2 to row 3.
        insertOrder(f.db, {.regdate = QStringLiteral("20240104"), .saleNo = 9, .member = 1});
        f.board->Refresh();
        QCOMPARE(f.saleNos(1), (QList<qint64>{9, 1, 2}));
        // The selection follows the order and not the row number; staying on row 2 would have
        // moved it to order 1.
        QCOMPARE(f.board->selectedRow(1), 3);
        QCOMPARE(f.board->lblcompany->text(), QStringLiteral("가람마트"));

        // sent to picking meanwhile: the strip empties, the lines stay as they were
        f.db.ExecCommand(
            QStringLiteral(R"(UPDATE "sale_master_tmp" SET delivery_state = 2 WHERE sale_no = 2)"));
        f.board->Refresh();
        QCOMPARE(f.saleNos(1), (QList<qint64>{9, 1}));
        // Order 2 can no longer be found, so no other order is selected in its place: the strip is
        // cleared, with the receivable shown as "0", and the line grid is left alone.
        QCOMPARE(f.board->lblcompany->text(), QString());
        QCOMPARE(f.board->lbltotaltab->text(), QStringLiteral("0"));
        QCOMPARE(f.detailNames(), QStringLiteral("우유"));
    }

    void cancelOrder()
    {
        Fixture f;
        // declined: nothing changes
        f.dialogs.answers.enqueue(2);
        f.board->btnordercancelClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).caption, QStringLiteral("주문 취소"));
        QCOMPARE(f.dialogs.shown.at(0).type, 4);
        QCOMPARE(
            f.dialogs.shown.at(0).text,
            QStringLiteral("취소할 주문: [한빛상회] 2024-01-05 52,000원\r취소 하시면 복구할 수 없습니다.\r"
                           "주문을 취소하시겠습니까?"));
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master_tmp"), QStringLiteral("sale_no = 1")), 1);
        QCOMPARE(f.saleNos(1), (QList<qint64>{1, 2}));

        // accepted while the second list is active: the first list's selection is cancelled
        f.board->grdmaster2ClickCell(MasterCol::Company, 1);
        f.dialogs.answers.enqueue(1);
        f.board->btnordercancelClick();
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master_tmp"), QStringLiteral("sale_no = 1")), 0);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_detail_tmp"), QStringLiteral("sale_no = 1")), 0);
        // The order, its lines and the audit entry have to change together; checking one without
        // the others could hide half a cancellation.
        QCOMPARE(countRows(f.db, QStringLiteral("Tsystem_log"),
                           QStringLiteral("job_gubun = 'd' AND table_srl = 1")),
                 1);
        QCOMPARE(f.saleNos(1), (QList<qint64>{2}));
        // The lower list was the active one, yet its order is untouched.
        QCOMPARE(f.saleNos(2), (QList<qint64>{3}));

        // already gone elsewhere: told so, and the row leaves the list
        f.db.ExecCommand(QStringLiteral(R"(DELETE FROM "sale_master_tmp" WHERE sale_no = 2)"));
        // Cleared so that the indices below count from this attempt: first the question, then the
        // notice.
        f.dialogs.shown.clear();
        f.dialogs.answers.enqueue(1);
        f.board->btnordercancelClick();
        QCOMPARE(f.dialogs.shown.size(), 2);
        QCOMPARE(f.dialogs.shown.at(1).caption, QStringLiteral("취소 확인"));
        QCOMPARE(f.dialogs.shown.at(1).text, QStringLiteral("이미 처리된 주문입니다."));
        QCOMPARE(f.saleNos(1), (QList<qint64>{0}));
        // Still the entry of order 1; an order that was already gone is not logged.
        QCOMPARE(countRows(f.db, QStringLiteral("Tsystem_log")), 1);
    }

    // A question before an action on an order names the order; taken while the lower list
    // is in use, it says that the upper list's order is meant.
    void questionsNameTheOrder_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("activeList");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        // Order 1, the selected row of the upper list. Cancelling names it in both cancel cases,
        // whichever list is active.
        const QString upper = QStringLiteral("[한빛상회] 2024-01-05 52,000원");
        // Put in front of the question just when the lower list is active, since the user may then
        // be thinking of the PDA order.
        const QString notice = QStringLiteral(
            "이 작업은 아래 PDA 주문 목록이 아니라 위 주문 목록에서 선택된 주문에 적용됩니다.\r");
        const QString cancel = QStringLiteral("\r취소 하시면 복구할 수 없습니다.\r주문을 취소하시겠습니까?");
        QTest::newRow("cancel") << "cancel" << 1 << "주문 취소"
                                << QStringLiteral("취소할 주문: ") + upper + cancel;
        QTest::newRow("cancel, lower list in use")
            << "cancel" << 2 << "주문 취소" << notice + QStringLiteral("취소할 주문: ") + upper + cancel;
        QTest::newRow("51 labels") << "labels" << 1 << "라벨출력"
                                   << upper + QStringLiteral("\r라벨 51장을 출력하시겠습니까?");
        // Labels follow the active list, unlike cancelling: the question names order 3 of partner
        // 2 and needs no notice. The fixture gives that order no price, hence 0원.
        QTest::newRow("51 labels of the PDA order")
            << "labels" << 2 << "라벨출력"
            << QStringLiteral("[가람마트] 2024-01-05 0원\r라벨 51장을 출력하시겠습니까?");
    }
    void questionsNameTheOrder()
    {
        QFETCH(QString, action);
        QFETCH(int, activeList);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        Fixture f;
        f.station.LabelUse = QStringLiteral("Y");
        // The upper list is active after the fixture's refresh, so just the other case needs a
        // click.
        if (activeList == 2)
            f.board->grdmaster2ClickCell(MasterCol::Company, 1);
        f.dialogs.answers.enqueue(2); // declined: nothing changes
        if (action == u"cancel") {
            f.board->btnordercancelClick();
        } else {
            // 51 is the smallest number of copies that asks first; 50 prints without a question.
            f.board->txtstickerno->setValue(51);
            f.board->btnstickerClick();
        }
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).caption, caption);
        QCOMPARE(f.dialogs.shown.at(0).type, 4);
        QCOMPARE(f.dialogs.shown.at(0).text, text);
        // After a declined question both lists must be exactly as the fixture left them.
        QCOMPARE(f.saleNos(1), (QList<qint64>{1, 2}));
        QCOMPARE(f.saleNos(2), (QList<qint64>{3}));
    }

    // Label copies are a spin box of 1 to 999; 50 go without a question.
    void labelCopiesBounded()
    {
        Fixture f;
        f.station.LabelUse = QStringLiteral("Y");
        QCOMPARE(f.board->txtstickerno->minimum(), 1);
        QCOMPARE(f.board->txtstickerno->maximum(), 999);
        // The spin box limits values set from code too: 100000 becomes 999 and -1 becomes 1.
        f.board->txtstickerno->setValue(100000);
        QCOMPARE(f.board->txtstickerno->value(), 999);
        f.board->txtstickerno->setValue(-1);
        QCOMPARE(f.board->txtstickerno->value(), 1);
        f.board->txtstickerno->setValue(50);
        // Other messages may still appear while printing and are declined; the loop below just
        // rules out the one that asks about the number of copies.
        f.dialogs.defaultAnswer = 2;
        f.board->btnstickerClick();
        for (const ShownMessage& m : f.dialogs.shown)
            QVERIFY(m.caption != u"라벨출력");
    }

    void editOpensOrderEntry()
    {
        Fixture f;
        qint64 partner = -1;
        QString code, company;
        int opened = 0;
        // Takes the place of running the entry form, so no window waits for input. The values are
        // copied out inside the callback, because the form need not exist after it returns.
        f.board->execSaleForm = [&](Tsaleformf& form) {
            ++opened;
            partner = form.partnerSrl();
            code = form.orderCode();
            company = form.txtcompany->text();
            return 0;
        };
        f.board->grdmaster2ClickCell(MasterCol::Company, 1);
        f.board->btneditokClick();
        QCOMPARE(opened, 1);
        QCOMPARE(partner, 2);
        // The order code is the raw date followed directly by the sale number: "20240105" + "3".
        QCOMPARE(code, QStringLiteral("202401053"));
        QCOMPARE(company, QStringLiteral("가람마트"));
        // A double click opens the upper order although the lower list was active, and it makes
        // the upper list the active one.
        f.board->grdmasterDblClickCell(MasterCol::Company, 1);
        QCOMPARE(opened, 2);
        QCOMPARE(code, QStringLiteral("202401051"));
        QCOMPARE(f.station.ActiveMaster, QStringLiteral("1"));
        f.board->grdmasterDblClickCell(MasterCol::Company, 0); // header: nothing
        QCOMPARE(opened, 2);
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates here; the guiless variant would not
// provide one.
QTEST_MAIN(TestOrderBoardWindow)
#include "test_order_board_window.moc"
