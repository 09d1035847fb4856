// The partner windows driven by the keyboard as office staff use them: Enter searches,
// moves on and records; a changed date reloads.
#include "core/grid_model.h"
#include "partner_fixture.h"
#include "partners/company_sale_window.h"
#include "partners/member_group_window.h"
#include "partners/member_window.h"
#include "partners/partner_ledger_window.h"
#include "partners/partner_store.h"
#include "partners/payment_form_window.h"
#include "ui/grid.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Shows a window and makes it the active one, so that focus and Enter act as on a desk.
void showActive(QWidget& w)
{
    // The window must be active before keys are sent: focus and Enter are only settled then, and
    // activation comes asynchronously from the window system, so the last line waits for it.
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Sends Enter to whichever widget has the focus, so a test can follow the focus from box to button
// without naming each target. With no focused child the window itself gets the key.
void pressEnter(QWidget& window)
{
    QWidget* at = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(at, Qt::Key_Return);
}

// Reads one column from top to bottom, both end rows included, as a list that a single QCOMPARE
// can check for content and order. A grid without results gives one empty string, not an empty
// list, because it still has one blank data row.
QStringList column(const GridModel& m, int col)
{
    QStringList out;
    for (int r = m.firstDataRow(); r <= m.lastDataRow(); ++r)
        out << m.cell(col, r);
    return out;
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data runs first and fills the table;
// the test is then run once per row, and QFETCH reads that row by column name and exact type.
class TestDeskKeyboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Enter in the partner list's search box searches once, with the typed text.
    void partnerSearchByEnter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("company prefix") << QStringLiteral("한빛") << QStringList{"한빛상회"};
        QTest::newRow("other prefix") << QStringLiteral("가람") << QStringList{"가람마트"};
        QTest::newRow("no match") << QStringLiteral("없는") << QStringList{""};
        // 가람마트 comes first although it is inserted second, so the expected order is not the order
        // of insertion.
        QTest::newRow("empty box lists all") << QString() << QStringList{"가람마트", "한빛상회"};
    }
    void partnerSearchByEnter()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        PartnerFixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("한빛상회")});
        insertPartner(f.db, {.srl = 2, .company = QStringLiteral("가람마트")});
        Tmemberf w(f.station, f.board);
        showActive(w);
        w.txtkeyword->setFocus();
        w.txtkeyword->insert(typed); // Hangul comes through the input method, not as key presses
        QTest::keyClick(w.txtkeyword, Qt::Key_Return);
        // This also proves that Enter searched only once. The search empties the box and an empty
        // box lists all partners, so a second search after "한빛" would show both companies here.
        QCOMPARE(column(w.memberModel(), MemberCol::Company), listed);
        QCOMPARE(w.txtkeyword->text(), QString()); // the search empties the box
    }

    // 입금액, Enter, 할인액, Enter, then Enter on "입금입력" records the collection.
    void collectionByKeyboard_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("typedAmount"); // the box after typing
        QTest::addColumn<int>("ledgerRows");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("message");
        // The balance starts at 100,000: 100,000 - 60,000 leaves 40,000, with one settlement
        // written.
        QTest::newRow("amount") << "60000"
                                << ""
                                << "60,000" << 1 << "40,000"
                                << "";
        // The discount reduces the balance as well: 100,000 - 60,000 - 40,000 = 0. Paying off the
        // balance exactly is accepted.
        QTest::newRow("amount and discount") << "60000"
                                             << "40000"
                                             << "60,000" << 1 << "0"
                                             << "";
        // One more than the balance is already too much: no settlement is written and the balance
        // stays at 100,000.
        QTest::newRow("above the balance") << "100001"
                                           << ""
                                           << "100,001" << 0 << "100,000"
                                           << "미수액보다 결제액이 큽니다.";
        // Digits beyond nine are refused, never cut into a different number.
        QTest::newRow("twenty digits") << "12345678901234567890"
                                       << ""
                                       << "123,456,789" << 0 << "100,000"
                                       << "미수액보다 결제액이 큽니다.";
    }
    void collectionByKeyboard()
    {
        QFETCH(QString, amount);
        QFETCH(QString, discount);
        QFETCH(QString, typedAmount);
        QFETCH(int, ledgerRows);
        QFETCH(QString, balance);
        QFETCH(QString, message);
        PartnerFixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("한빛상회"), .totalTab = 100000});
        Tpaymentformf w(f.station, 1, QStringLiteral("2"));
        showActive(w);
        QCOMPARE(w.focusWidget(), w.txtpayprice);
        // The keys go in one at a time, so the box's own digit limit and thousands separators take
        // part. Of the twenty digits the first nine stay, 123,456,789, which is then refused for
        // exceeding the balance.
        QTest::keyClicks(w.txtpayprice, amount);
        QCOMPARE(w.txtpayprice->text(), typedAmount);
        pressEnter(w);
        QCOMPARE(w.focusWidget(), w.txtdiscountprice);
        // For an empty discount no key is sent at all, and the following Enter still has to move
        // on to the button.
        QTest::keyClicks(w.txtdiscountprice, discount);
        pressEnter(w);
        QCOMPARE(w.focusWidget(), w.btnpayment);
        QVERIFY(f.dialogs.shown.isEmpty()); // nothing recorded yet
        pressEnter(w);
        QCOMPARE(f.value(QStringLiteral(R"(SELECT COUNT(*) FROM "sale_settlement")")).toInt(), ledgerRows);
        QCOMPARE(w.lbltotaltab->text(), balance);
        // A recorded collection shows no dialog, which is compared as an empty message.
        QCOMPARE(f.dialogs.shown.isEmpty() ? QString() : f.dialogs.shown.last().text, message);
    }

    // After a collection the list is read again and the partner just paid stays current,
    // so the next 거래처원장 is that partner's, also when a search had narrowed the list.
    void collectionKeepsThePartner_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<qint64>("paid");
        // The search narrows the list to 한빛상회 alone in row 1, while in the reloaded list it is the
        // last of three. Keeping the row number instead of the partner would make another partner
        // current.
        QTest::newRow("found by a search") << QStringLiteral("한빛") << qint64(1);
        QTest::newRow("last row of the whole list") << QString() << qint64(1);
        QTest::newRow("found by a search, second in the whole list") << QStringLiteral("다온") << qint64(3);
    }
    void collectionKeepsThePartner()
    {
        QFETCH(QString, keyword);
        QFETCH(qint64, paid);
        PartnerFixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("한빛상회"), .totalTab = 100000});
        insertPartner(f.db, {.srl = 2, .company = QStringLiteral("가람마트"), .totalTab = 50000});
        insertPartner(f.db, {.srl = 3, .company = QStringLiteral("다온식품"), .totalTab = 70000});
        Tmemberf w(f.station, f.board);
        qint64 opened = 0;
        // Stands in for running the dialogs modally, so the test does not block. The type of the
        // dialog decides what happens: the payment window is filled in and recorded, the ledger
        // window only reports whose ledger it is.
        w.execDialog = [&](QDialog& d) {
            if (auto* pay = qobject_cast<Tpaymentformf*>(&d)) {
                pay->show(); // reads the balance
                pay->txtpayprice->setText(QStringLiteral("10000"));
                pay->btnpaymentClick();
            } else if (auto* ledger = qobject_cast<Tpartnerledgerf*>(&d)) {
                opened = ledger->memberSrl();
            }
            return 0;
        };
        showActive(w);
        w.txtkeyword->insert(keyword);
        w.btnsearchClick();
        // The row is looked up by partner number because it depends on the keyword: 한빛상회 is in row
        // 1 after its search but in row 3 of the whole list.
        const int row = w.memberModel().findRow({{MemberCol::Srl, QString::number(paid)}});
        QVERIFY(row > 0);
        w.grdmember->setCurrentCell(MemberCol::Company, row);
        w.btnpaymentClick();
        // 10,000 is paid each time: 100,000 becomes 90,000 for partner 1, and 70,000 becomes
        // 60,000 for partner 3.
        QCOMPARE(f.value(QStringLiteral(R"(SELECT total_tab FROM "member" WHERE member_srl = :vsrl)"),
                         {{"vsrl", paid}})
                     .toLongLong(),
                 paid == 1 ? 90000 : 60000);
        QCOMPARE(w.memberModel().dataRowCount(), 3); // the reload lists every partner again
        QCOMPARE(w.memberModel().cell(MemberCol::Srl, w.grdmember->currentGridRow()), QString::number(paid));
        // opened starts at 0, which is no partner here, so the comparison also fails if no ledger
        // window was opened.
        w.btnledgerClick();
        QCOMPARE(opened, paid);
    }

    // A click on a group keeps the keyboard on the groups: Enter moves down, and on the
    // last group adds a row for a new one.
    void groupEnterAfterClick_data()
    {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<int>("currentAfter");
        QTest::addColumn<int>("groupRows");
        // The fixture has three groups in rows 1 to 3. From row 2 Enter goes to row 3 and adds
        // nothing; from row 3 it has to create row 4.
        QTest::newRow("middle group moves down") << 2 << 3 << 3;
        QTest::newRow("last group adds a row") << 3 << 4 << 4;
    }
    void groupEnterAfterClick()
    {
        QFETCH(int, clicked);
        QFETCH(int, currentAfter);
        QFETCH(int, groupRows);
        PartnerFixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("한빛상회"), .group = 1});
        Tmembergroupf w(f.station);
        showActive(w);
        GridModel& groups = w.grdgroup->grid();
        // viewRow turns the grid's row number into the row of the Qt model, which visualRect
        // needs. The click goes to the viewport, since that is the widget in which an item view
        // receives the mouse and whose coordinates visualRect uses.
        const QRect cell = w.grdgroup->visualRect(groups.index(groups.viewRow(clicked), 1));
        QTest::mouseClick(w.grdgroup->viewport(), Qt::LeftButton, {}, cell.center());
        // pressEnter follows the focus, so the next step tests the group grid only if the click
        // left the focus there.
        QCOMPARE(w.focusWidget(), w.grdgroup);
        pressEnter(w);
        QCOMPARE(w.grdgroup->currentGridRow(), currentAfter);
        QCOMPARE(groups.dataRowCount(), groupRows);
    }

    // The order history reloads as soon as a date is changed from the keyboard.
    void historyReloadsOnTypedDate_data()
    {
        QTest::addColumn<bool>("toDate");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("rows");
        // The range starts at 15 March 2024, so only settlement 3 is listed. One day back takes in
        // 14 March, two rows; one month back is 15 February and takes in 20 February too, three
        // rows.
        QTest::newRow("from a day earlier") << false << int(QDateTimeEdit::DaySection) << 2;
        QTest::newRow("from a month earlier") << false << int(QDateTimeEdit::MonthSection) << 3;
        QTest::newRow("to before from: no reload") << true << int(QDateTimeEdit::DaySection) << 1;
    }
    void historyReloadsOnTypedDate()
    {
        QFETCH(bool, toDate);
        QFETCH(int, section);
        QFETCH(int, rows);
        PartnerFixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("한빛상회")});
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_settlement" (settlement_srl, regdate, sale_no, member_srl,
            total_tab, sale_price, pay_price, end_total_tab, datatype, save_regdate, save_regtime) VALUES
            (1, '20240220', 0, 1, 0, 0, 100, 0, 2, '20240220', '090000'),
            (2, '20240314', 0, 1, 0, 0, 100, 0, 2, '20240314', '090000'),
            (3, '20240315', 0, 1, 0, 0, 100, 0, 2, '20240315', '090000'))"));
        Tcompanysalef w(f.station);
        w.setPartner(1, QStringLiteral("한빛상회"), QStringLiteral("2"));
        showActive(w);
        // One row before the key press shows that any further rows come from the changed date.
        QCOMPARE(w.masterModel().dataRowCount(), 1);
        QDateEdit* date = toDate ? w.dtpdate2 : w.dtpdate1;
        date->setFocus();
        date->setCurrentSection(QDateTimeEdit::Section(section));
        // Down steps the current section by one. No Enter follows and the focus stays, so the
        // change of date alone must cause the reload.
        QTest::keyClick(date, Qt::Key_Down);
        QCOMPARE(w.masterModel().dataRowCount(), rows);
    }
};

QTEST_MAIN(TestDeskKeyboard)
#include "test_desk_keyboard.moc"
