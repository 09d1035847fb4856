/*
 * Drives the picking status board (Tpickingstatef) and the order board (OrderBoard) through their
 * button handlers against a test database, then checks grid contents, stored rows, message boxes
 * and outgoing picking texts. Each test builds its own Fixture, fills the tables and only then
 * opens or refreshes a board, because the boards load their rows at that point. The PickingDesk
 * joins the parts: boards act through it, and its callbacks fill the text list and the refresh
 * counter that the tests compare. Message boxes are answered by ScriptedDialogs, so an answer
 * other than yes has to be queued before the click that asks.
 */
#include "board/order_board.h"
#include "board/order_board_window.h"
#include "core/grid_model.h"
#include "core/station.h"
#include "picking/picking_desk.h"
#include "picking/picking_send.h"
#include "picking/picking_state_window.h"
#include "picking_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"
#include "ui/grid.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// The sale day that the tests pass to the desk. It has to agree with the day of the stored orders,
// which the inserts here leave to their default and the expected texts spell out as 20240105.
const QString kDay = QStringLiteral("20240105");

// The surroundings shared by the tests. Member order matters: station is built from the database
// and the dialogs, and desk from station and orders, so each must be declared after what it uses;
// destruction then runs the other way round.
struct Fixture
{
    TestDatabase t;
    Database& db = t.db();
    ScriptedDialogs dialogs;
    Station station{t.db(), dialogs};
    RecordingBoard orders;
    PickingDesk desk{station, orders};
    // Collects the texts over the whole test and is not emptied between steps, so expected lists
    // and sizes are cumulative.
    QStringList sent;
    int orderRefreshes = 0;

    Fixture()
    {
        station.StaffSrl = QStringLiteral("7");
        station.StaffName = QStringLiteral("김직원");
        insertStaff(db, 7, QStringLiteral("김직원"));
        // Both callbacks capture this, so a Fixture must stay where it was built; a copy or a move
        // would leave them pointing at the old object.
        desk.setTextsStored([this] { sent << TakePickingTexts(db); }); // as the hub takes them
        desk.setOrdersRefresh([this] { ++orderRefreshes; });
    }

    // Partners 1..n, each with one sale in picking at sequence numbers 1..n and `lines` lines.
    void inPicking(const QStringList& companies, int lines = 3)
    {
        // Partner, sale number and sequence number all become i + 1, so before any change row r of
        // the board is sale r of partner r. With two companies the second gets partner 2, sale 2
        // and position 2.
        for (int i = 0; i < companies.size(); ++i) {
            insertPartner(db, {.srl = i + 1, .company = companies.at(i)});
            insertOrder(db, {.saleNo = i + 1, .member = i + 1, .state = 2, .deliveryNo = i + 1});
            // The orders share the goods numbers 1 to lines; a line is told apart by its sale
            // number together with its detail number.
            for (int g = 1; g <= lines; ++g)
                insertLine(db, {.saleNo = i + 1, .goods = g, .quantity = 2, .price = 1000, .detailNo = g});
        }
        // Outside the loop over the orders because the goods are shared: each number is stored
        // once, however many orders use it.
        for (int g = 1; g <= lines; ++g)
            insertGoods(db, {.srl = g, .stock = 50});
    }

    // Reads one column from top to bottom as text. A list without orders still has one blank data
    // row, so "no orders" compares equal to a list holding one empty string, not to an empty list.
    QStringList column(GridModel& m, int col)
    {
        QStringList out;
        for (int r = m.firstDataRow(); r <= m.lastDataRow(); ++r)
            out << m.cell(col, r);
        return out;
    }
};

} // namespace

class TestPickingWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void boardShowsOrdersInPickingAndCountsPickedLines()
    {
        Fixture f;
        {
            // Lives in a scope of its own so that this board is gone before the orders are stored
            // and the second board opens on the same desk.
            Tpickingstatef board(f.desk);
            board.show();
            QCOMPARE(f.station.PickingBoardOpen, QStringLiteral("1"));
            QCOMPARE(f.column(board.model(), PickingCol::MemberSrl), QStringList{""}); // one empty row
            board.btnpickingokClick();                                                 // nothing to confirm
            QVERIFY(f.sent.isEmpty());
        }
        f.inPicking({QStringLiteral("한빛상회"), QStringLiteral("가람마트"), QStringLiteral("똠방각하")});
        // Marks one line of sale 2 as picked before the board opens, which is where the starting
        // count of 1 in the middle row comes from.
        setLineState(f.db, 2, 1, 2, 2);
        Tpickingstatef board(f.desk);
        board.show();
        GridModel& m = board.model();
        QCOMPARE(f.column(m, PickingCol::Position), (QStringList{"1", "2", "3"}));
        QCOMPARE(f.column(m, PickingCol::Company), (QStringList{"한빛상회", "가람마트", "똠방각하"}));
        QCOMPARE(f.column(m, PickingCol::Picked), (QStringList{"0", "1", "0"}));
        QCOMPARE(f.column(m, PickingCol::Lines), (QStringList{"3", "3", "3"}));

        // A phone reports a picked line of the second order: counted without a reload.
        f.desk.linePicked(QStringLiteral("2"), kDay, QStringLiteral("2"));
        f.desk.linePicked(QStringLiteral("1"), kDay, QStringLiteral("2")); // partner does not match
        // The count goes from 1 to 2 and not to 3: the first call names partner 2, who owns sale
        // 2, while the second names partner 1 and is ignored.
        QCOMPARE(f.column(m, PickingCol::Picked), (QStringList{"0", "2", "0"}));

        board.btncloseClick();
        QCOMPARE(f.station.PickingBoardOpen, QStringLiteral("0"));
        // Closing also detaches the board from the desk. The report that follows therefore changes
        // nothing, and the count stays at 2; the model can still be read because the board object
        // itself lives until the test ends.
        QVERIFY(!f.desk.board());
        f.desk.linePicked(QStringLiteral("2"), kDay, QStringLiteral("2"));
        QCOMPARE(f.column(m, PickingCol::Picked), (QStringList{"0", "2", "0"}));
    }

    // Escape closes the board as "닫 기" does, from the grid or the number box alike.
    void escapeClosesTheBoard_data()
    {
        QTest::addColumn<bool>("fromNumberBox");
        QTest::newRow("grid") << false;
        QTest::newRow("number box") << true;
    }
    void escapeClosesTheBoard()
    {
        QFETCH(bool, fromNumberBox);
        Fixture f;
        f.inPicking({QStringLiteral("한빛상회")});
        Tpickingstatef board(f.desk);
        board.show();
        QCOMPARE(f.station.PickingBoardOpen, QStringLiteral("1"));
        // The cast gives both branches of the conditional one pointer type. The key is then sent
        // directly to that widget, so the result does not hinge on which one has the focus.
        QWidget* at = fromNumberBox ? static_cast<QWidget*>(board.txtchangeno2) : board.grdpickingstate;
        QTest::keyClick(at, Qt::Key_Escape);
        QVERIFY(!board.isVisible());
        QCOMPARE(f.station.PickingBoardOpen, QStringLiteral("0"));
        QVERIFY(!f.desk.board());
    }

    // Confirms row 3 first and row 1 second, with a reload in between. Row numbers are those of
    // the current list: after sale 3 has gone, row 1 is still sale 1, and confirming it leaves
    // sale 2 alone.
    void confirmFromTheBoard()
    {
        Fixture f;
        f.inPicking({QStringLiteral("한빛상회"), QStringLiteral("가람마트"), QStringLiteral("똠방각하")});
        Tpickingstatef board(f.desk);
        board.show();
        board.selectRow(3);
        board.btnpickingokClick(); // the third is confirmed; the board reloads
        board.selectRow(1);
        board.btnpickingokClick();
        QCOMPARE(f.sent, (QStringList{"STS0010^OK$", "STS0010^OK$"}));
        QCOMPARE(f.column(board.model(), PickingCol::Company), QStringList{"가람마트"});
        // Sale 2 started at position 2 and has moved up to 1, so confirming closes the gap in the
        // sequence. The stored delivery_no checked below agrees with the grid.
        QCOMPARE(f.column(board.model(), PickingCol::Position), QStringList{"1"});
        // The delivery name comes from the staff member signed in at the station, set in the
        // Fixture constructor.
        QCOMPARE(
            value(f.db, QStringLiteral(R"(SELECT delivery_manname FROM "sale_master" WHERE sale_no = 3)")),
            QStringLiteral("김직원"));
        // Needs no WHERE: the two confirmed orders have left sale_master_tmp, so one row remains.
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT delivery_no FROM "sale_master_tmp")")),
                 QStringLiteral("1"));
    }

    void sequenceChangeFromTheBoard()
    {
        Fixture f;
        f.inPicking({QStringLiteral("가"), QStringLiteral("나"), QStringLiteral("다")});
        Tpickingstatef board(f.desk);
        board.show();
        // The column comes first and the row second. Making row 3 current also copies its position
        // into txtchangeno1, the "from" side of the move.
        board.grdpickingstate->setCurrentCell(PickingCol::Company, 3);
        QCOMPARE(board.txtchangeno1->text(), QStringLiteral("3"));
        board.txtchangeno2->setText(QStringLiteral("1"));
        board.btnchangenoClick();
        QCOMPARE(f.sent, QStringList{"STS0003^OK$"});
        // Moving position 3 to 1 pushes the others down by one: 가, 나, 다 becomes 다, 가, 나.
        QCOMPARE(f.column(board.model(), PickingCol::Company), (QStringList{"다", "가", "나"}));
        // The moved order stays selected after the reload.
        QCOMPARE(board.txtchangeno1->text(), QStringLiteral("1"));
        // A position beyond the last is refused; nothing is sent.
        board.txtchangeno2->setText(QStringLiteral("4"));
        // There are three orders, so 4 is out of range. The text count stays at 1 and the order of
        // the rows is unchanged.
        board.btnchangenoClick();
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.column(board.model(), PickingCol::Company), (QStringList{"다", "가", "나"}));
    }

    // Goes through three outcomes of cancelling: refused because a line is already picked,
    // declined by the user, and carried out. Each step relies on the earlier ones having left all
    // three rows in place.
    void cancelFromTheBoard()
    {
        Fixture f;
        f.inPicking({QStringLiteral("가"), QStringLiteral("나"), QStringLiteral("다")});
        setLineState(f.db, 1, 1, 2, 2);
        Tpickingstatef board(f.desk);
        board.show();
        board.selectRow(1);
        board.btncancelpickingClick(); // a picked line: nothing, no question
        QVERIFY(f.dialogs.shown.isEmpty());
        board.selectRow(2);
        // Answer 2 declines the question. It is used up by the next click, so the later attempt,
        // with nothing queued, is answered yes.
        f.dialogs.answers.enqueue(2);
        board.btncancelpickingClick(); // not confirmed
        QCOMPARE(f.column(board.model(), PickingCol::Company).size(), 3);
        board.selectRow(2);
        board.btncancelpickingClick();
        // One question for the declined attempt and one for the accepted one; the refused attempt
        // on row 1 added none.
        QCOMPARE(f.dialogs.shown.size(), 2);
        QCOMPARE(f.dialogs.shown.last().caption, QStringLiteral("피킹 취소"));
        QCOMPARE(f.dialogs.shown.last().text,
                 QStringLiteral("피킹 취소할 주문: [나] 2024-01-05 (피킹순서 2)\r피킹 취소 하시겠습니까?"));
        QCOMPARE(f.sent, QStringList{"STS0023|2|20240105|2^OK$"});
        // Counted once, because the order list is refreshed for the cancel that went through and
        // not for the two that did not.
        QCOMPARE(f.orderRefreshes, 1);
        // Only the row goes; the other positions stay until the next reload.
        QCOMPARE(f.column(board.model(), PickingCol::Position), (QStringList{"1", "3"}));
        // The order is kept, not deleted: its delivery_state goes from 2, as stored by inPicking,
        // back to 1.
        QCOMPARE(
            value(f.db, QStringLiteral(R"(SELECT delivery_state FROM "sale_master_tmp" WHERE sale_no = 2)")),
            QStringLiteral("1"));
    }

    // Saves a picture of a filled board for a person to look at. The checks cover only that the
    // window appears and the file is written, not what the picture shows.
    void screenshot()
    {
        Fixture f;
        f.inPicking({QStringLiteral("한빛상회"), QStringLiteral("가람마트 본점"),
                     QStringLiteral("똠방각하 식자재"), QStringLiteral("새벽시장"),
                     QStringLiteral("우리동네 슈퍼")},
                    12);
        // Gives the rows different progress: two picked lines of 12 for the first order, one for
        // the second, none for the rest.
        setLineState(f.db, 1, 1, 2, 2);
        setLineState(f.db, 1, 2, 2, 2);
        setLineState(f.db, 2, 5, 2, 2);
        Tpickingstatef board(f.desk);
        board.show();
        board.selectRow(2);
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        // The picture goes to the directory named by VELMORA_BINARY_DIR, or to the temporary
        // directory when that variable is not set.
        const QString dir = qEnvironmentVariable("VELMORA_BINARY_DIR", QDir::tempPath());
        const QString path = QDir(dir).filePath(QStringLiteral("picking_board.png"));
        QVERIFY(board.grab().save(path));
        qInfo("picking board: %s", qPrintable(path));
    }

    // Follows three orders of two partners through sending. A partner may have only one order in
    // picking at a time, so sale 2 is first skipped, then refused with a message, and finally sent
    // once sale 1 is confirmed.
    void pickingSendFromTheOrderBoard()
    {
        Fixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("한빛상회")});
        insertPartner(f.db, {.srl = 2, .company = QStringLiteral("가람마트")});
        // The rising times fix the order of the rows; sales 1, 2 and 3 are expected in rows 1, 2
        // and 3.
        insertOrder(f.db, {.saleNo = 1, .member = 1, .regtime = QStringLiteral("090001")});
        insertOrder(f.db, {.saleNo = 2, .member = 1, .regtime = QStringLiteral("090002")});
        insertOrder(f.db, {.saleNo = 3, .member = 2, .regtime = QStringLiteral("090003")});
        // Only sale 3 gets a line, which shows up as the 1 at the end of its text; the other two
        // end in 0.
        insertLine(f.db, {.saleNo = 3, .goods = 1});
        OrderBoard board(f.station);
        // The send button is disabled until the board has been given a desk.
        QVERIFY(!board.btnpickingsend->isEnabled());
        board.setPicking(&f.desk);
        QVERIFY(board.btnpickingsend->isEnabled());
        board.FormClear(QStringLiteral("1"));
        board.Refresh();
        GridModel& m = board.masterModel(1);
        QCOMPARE(f.column(m, MasterCol::SaleNo), (QStringList{"1", "2", "3"}));

        // Ticked: 1 and 2 of the same partner and 3; the second of the partner is skipped.
        for (int r = 1; r <= 3; ++r)
            m.setChecked(MasterCol::Check, r, true);
        board.btnpickingsendClick();
        // The pair after STS0002 is the sequence number and the partner: 1^1 for sale 1, and 2^2
        // for sale 3 of partner 2. Skipping sale 2 uses up no sequence number.
        QCOMPARE(f.sent, (QStringList{"STS0002|1^1|한빛상회|20240105|1|0|0$",
                                      "STS0002|2^2|가람마트|20240105|3|0|1$"}));
        QCOMPARE(f.column(m, MasterCol::SaleNo), QStringList{"2"}); // reloaded
        QVERIFY(!board.wait_pnl->isVisible());

        // The single selected order of a partner in picking: the message, nothing sent.
        board.selectRow(1, 1);
        board.btnpickingsendClick();
        QCOMPARE(f.sent.size(), 2);
        // This is the first box of the test, so skipping sale 2 in the ticked send was silent. The
        // message appears only now that a single selected order cannot go.
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.first().caption, QStringLiteral("피킹 전환"));
        QCOMPARE(f.dialogs.shown.first().text,
                 QStringLiteral(
                     "해당 거래처는 현재 피킹 진행중인 주문이 있습니다.\r피킹 완료 후 피킹전환하세요."));

        // Once the first is confirmed, the single row goes and leaves the list.
        QCOMPARE(f.desk.PickingOK(kDay, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("7")),
                 PickingOutcome::Confirmed);
        board.btnpickingsendClick();
        // Reads 2^1 for partner 1: with sale 1 confirmed, sale 3 is the one order left in picking,
        // and sale 2 lines up behind it as number 2.
        QCOMPARE(f.sent.last(), QStringLiteral("STS0002|2^1|한빛상회|20240105|2|0|0$"));
        QCOMPARE(f.column(m, MasterCol::SaleNo), QStringList{""});
    }

    // Completes an order of type 3, which is listed in the lower grid (masterModel(2)), first with
    // nothing selected and then with the row clicked. Completion moves the order to sale_master,
    // books the amount and takes the goods from stock.
    void pdaOrderCompletion()
    {
        Fixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("한빛상회"), .totalTab = 1000});
        insertGoods(f.db, {.srl = 1, .stock = 10});
        insertOrder(f.db, {.saleNo = 1, .member = 1});
        insertOrder(f.db, {.saleNo = 2, .member = 1, .orderType = 3, .price = 2000});
        insertLine(f.db, {.saleNo = 2, .goods = 1, .quantity = 2, .price = 1000});
        OrderBoard board(f.station);
        board.setPicking(&f.desk);
        board.FormClear(QStringLiteral("1"));
        board.Refresh();
        board.ActivateMaster(1);
        QVERIFY(!board.btnpickingok->isEnabled());
        // Calls the handler directly, past the disabled button, so the handler's own check for a
        // selection is tested as well.
        board.btnpickingokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.first().caption, QStringLiteral("주문완료"));
        QCOMPARE(f.dialogs.shown.first().text, QStringLiteral("주문완료할 PDA 주문 내역을 먼저 선택하세요."));
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master")), qint64(0));

        board.grdmaster2ClickCell(MasterCol::Company, 1);
        QVERIFY(board.btnpickingok->isEnabled());
        board.btnpickingokClick(); // asked first (answered yes)
        QCOMPARE(f.dialogs.shown.size(), 2);
        QCOMPARE(f.dialogs.shown.last().caption, QStringLiteral("주문완료"));
        QCOMPARE(f.column(board.masterModel(2), MasterCol::SaleNo), QStringList{""});
        // The receivable was 1000 and the order is worth 2000, which makes 3000. The stock was 10
        // and the line takes 2, which leaves 8.
        QCOMPARE(receivableOf(f.db, 1), qint64(3000));
        QCOMPARE(stockOf(f.db, 1), qint64(8));
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT delivery_manname FROM "sale_master")")),
                 QStringLiteral("김직원"));
        QVERIFY(f.sent.isEmpty()); // the picking system has no part in PDA orders
    }

    // Sending or completing from the board asks first when the order is not the one in
    // view (picking takes the upper list) or when money is booked (a PDA order), and the
    // question names the order.
    void boardActionsAskNamingTheOrder_data()
    {
        // The sent column is the number of picking texts and delivered is the number of rows in
        // sale_master. A send books nothing and a completion sends nothing, so no row expects both
        // to be above zero.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("sent");
        QTest::addColumn<qint64>("delivered");
        // Opens the question for sends alone, as they act on the upper list while a PDA order is
        // in view. The completion question goes without it.
        const QString notice = QStringLiteral(
            "이 작업은 아래 PDA 주문 목록이 아니라 위 주문 목록에서 선택된 주문에 적용됩니다.\r");
        const QString send =
            notice + QStringLiteral("보낼 주문: [한빛상회] 2024-01-05 1,000원\rPICKING 전송하시겠습니까?");
        const QString complete =
            QStringLiteral("완료할 PDA 주문: [가람마트] 2024-01-05 2,000원\r주문을 완료하면 출고 "
                           "처리되고 미수금에 더해집니다.\r완료하시겠습니까?");
        // Answer 2 declines and 1 accepts. The question must be the same either way; only the
        // counts behind it differ.
        QTest::newRow("send declined") << "send" << 2 << send << 0 << qint64(0);
        QTest::newRow("send accepted") << "send" << 1 << send << 1 << qint64(0);
        // With a ticked row the question gives the number of ticked orders and then lists them,
        // instead of naming the selected one.
        QTest::newRow("ticked send")
            << "ticked" << 1
            << notice + QStringLiteral("위 주문 목록에서 체크한 주문 1건\r[한빛상회] 2024-01-05 1,000원\r"
                                       "PICKING 전송하시겠습니까?")
            << 1 << qint64(0);
        QTest::newRow("PDA completion declined") << "complete" << 2 << complete << 0 << qint64(0);
        QTest::newRow("PDA completion accepted") << "complete" << 1 << complete << 0 << qint64(1);
    }
    void boardActionsAskNamingTheOrder()
    {
        QFETCH(QString, action);
        QFETCH(int, answer);
        QFETCH(QString, text);
        QFETCH(int, sent);
        QFETCH(qint64, delivered);
        Fixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("한빛상회")});
        insertPartner(f.db, {.srl = 2, .company = QStringLiteral("가람마트")});
        insertGoods(f.db, {.srl = 1, .stock = 10});
        insertOrder(f.db, {.saleNo = 1, .member = 1, .price = 1000});
        insertLine(f.db, {.saleNo = 1, .goods = 1, .quantity = 1, .price = 1000});
        insertOrder(f.db, {.saleNo = 2, .member = 2, .orderType = 3, .price = 2000});
        insertLine(f.db, {.saleNo = 2, .goods = 1, .quantity = 2, .price = 1000});
        OrderBoard board(f.station);
        board.setPicking(&f.desk);
        board.FormClear(QStringLiteral("1"));
        board.Refresh();
        // Without this click no PDA order would be in view, and the send cases would not get the
        // question they check.
        board.grdmaster2ClickCell(MasterCol::Company, 1); // the PDA order is the one on screen
        if (action == u"ticked")
            board.masterModel(1).setChecked(MasterCol::Check, 1, true);
        // Queued before the click, since the handler asks and reads the answer before it returns.
        f.dialogs.answers.enqueue(answer);
        if (action == u"complete")
            board.btnpickingokClick();
        else
            board.btnpickingsendClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.first().type, 4);
        QCOMPARE(f.dialogs.shown.first().text, text);
        QCOMPARE(f.sent.size(), sent);
        QCOMPARE(countRows(f.db, QStringLiteral("sale_master")), delivered);
    }

    // After a single order goes to picking, the row that takes its place (or, for the last
    // row, the one above) is highlighted and its lines and partner are shown.
    void singleSendShowsTheNextOrder_data()
    {
        // Each case starts with one or two orders and ends with a single data row. Sending row 1
        // of two brings sale 2 up into its place, sending row 2 falls back to sale 1 above it, and
        // sending the only order leaves the blank row with empty labels.
        QTest::addColumn<int>("orders");
        QTest::addColumn<int>("sentRow");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("tel");
        QTest::newRow("first of two") << 2 << 1 << QStringList{"2"} << "우유"
                                      << "가람마트"
                                      << "02-1";
        QTest::newRow("last of two") << 2 << 2 << QStringList{"1"} << "신라면"
                                     << "한빛상회"
                                     << "";
        QTest::newRow("the only one") << 1 << 1 << QStringList{""} << ""
                                      << ""
                                      << "";
    }
    void singleSendShowsTheNextOrder()
    {
        QFETCH(int, orders);
        QFETCH(int, sentRow);
        QFETCH(QStringList, left);
        QFETCH(QString, line);
        QFETCH(QString, company);
        QFETCH(QString, tel);
        Fixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("한빛상회")});
        insertPartner(f.db, {.srl = 2, .company = QStringLiteral("가람마트"), .tel = QStringLiteral("02-1")});
        insertOrder(f.db, {.saleNo = 1, .member = 1, .regtime = QStringLiteral("090001")});
        insertLine(f.db, {.saleNo = 1, .goods = 1, .name = QStringLiteral("신라면")});
        // Sale 2 and its line are stored only for the cases with two orders; partner 2 exists in
        // all of them.
        if (orders == 2) {
            insertOrder(f.db, {.saleNo = 2, .member = 2, .regtime = QStringLiteral("090002")});
            insertLine(f.db, {.saleNo = 2, .goods = 2, .name = QStringLiteral("우유")});
        }
        OrderBoard board(f.station);
        board.setPicking(&f.desk);
        board.resize(1200, 700);
        board.show();
        QVERIFY(QTest::qWaitForWindowExposed(&board));
        board.FormClear(QStringLiteral("1"));
        board.Refresh();
        board.selectRow(1, sentRow);
        board.grdmasterClickCell(MasterCol::Company, sentRow);
        board.btnpickingsendClick();
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.column(board.masterModel(1), MasterCol::SaleNo), left);
        // The selection is row 1 in all three cases, even when that row is the blank one, so the
        // lines and labels below are what tell the cases apart.
        QCOMPARE(board.selectedRow(1), 1);
        QCOMPARE(board.detailModel().cell(DetailCol::GoodsName, 1), line);
        QCOMPARE(board.lblcompany->text(), company);
        QCOMPARE(board.lbltel->text(), tel);
    }

    // A confirmation the board did not make itself (a picking phone, the status board)
    // takes the order off the board at once.
    void confirmedElsewhereLeavesTheBoard_data()
    {
        QTest::addColumn<bool>("byPhone");
        QTest::newRow("picking phone") << true;
        QTest::newRow("status board") << false;
    }
    void confirmedElsewhereLeavesTheBoard()
    {
        QFETCH(bool, byPhone);
        Fixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("한빛상회")});
        insertGoods(f.db, {.srl = 1, .stock = 10});
        insertOrder(f.db, {.saleNo = 5, .member = 1, .orderType = 3, .state = 2, .deliveryNo = 1});
        insertLine(f.db, {.saleNo = 5, .goods = 1, .quantity = 1, .price = 1000});
        OrderBoard board(f.station);
        // A second desk that has this board as its order list, in place of the fixture's desk,
        // which reports to the RecordingBoard. That link is what lets a confirmation made on the
        // desk reach the grid.
        PickingDesk desk(f.station, board);
        board.setPicking(&desk);
        board.FormClear(QStringLiteral("1"));
        board.Refresh();
        QCOMPARE(f.column(board.masterModel(2), MasterCol::SaleNo), QStringList{"5"});
        // The phone path returns a plain success flag, while the status board path returns a
        // PickingOutcome, hence the two kinds of check.
        if (byPhone)
            QVERIFY(desk.confirmPicking(kDay, QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("7")));
        else
            QCOMPARE(desk.PickingOK(kDay, QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("7")),
                     PickingOutcome::Confirmed);
        QCOMPARE(f.column(board.masterModel(2), MasterCol::SaleNo), QStringList{""});
    }

    // Adding an order that the board already lists must replace its row. The name is changed in
    // the database behind the board's back, so the single row showing 나중 proves that the row was
    // read again and that two calls did not add two rows.
    void orderGivenBackIsListedOnce()
    {
        Fixture f;
        insertPartner(f.db, {.srl = 1});
        insertOrder(f.db, {.saleNo = 1, .member = 1, .name = QStringLiteral("처음")});
        OrderBoard board(f.station);
        board.FormClear(QStringLiteral("1"));
        board.Refresh();
        f.db.ExecCommand(QStringLiteral(R"(UPDATE "sale_master_tmp" SET sale_name = '나중')"));
        board.MasterRowAdd1(kDay, 1);
        board.MasterRowAdd1(kDay, 1);
        QCOMPARE(f.column(board.masterModel(1), MasterCol::SaleName), QStringList{"나중"});
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPickingWindows)
#include "test_picking_windows.moc"
