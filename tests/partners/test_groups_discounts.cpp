/*
 * Tests the windows for partner groups, level names and discount rates by calling their handlers
 * directly, without showing them. A test edits a window's GridModel, calls the save handler and
 * then checks the tables, the grid and the dialogs collected in f.dialogs.shown. A question that
 * needs an answer gets it from f.dialogs.answers, filled before the handler runs. In the longer
 * tests each step works on what the earlier ones stored, so their order matters. For refused input
 * both the message and the unchanged tables are checked.
 */
#include "core/grid_model.h"
#include "partner_fixture.h"
#include "partners/discount_window.h"
#include "partners/level_form_window.h"
#include "partners/member_group_window.h"
#include "partners/partner_groups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

class TestGroupsDiscounts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Follows one set of groups through renaming, adding, moving partners, deleting and searching.
    // Row 1 of the grid is group 0, row 2 is group 1 and row 3 is group 2.
    void groupNamesNewGroupsAndMoves()
    {
        PartnerFixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("가게"), .group = 1});
        insertPartner(f.db, {.srl = 2, .company = QStringLiteral("나래"), .group = 1});
        Tmembergroupf w(f.station);
        int changed = 0;
        // Counts the notifications: one save with a rename and two new groups must report once,
        // not once per group.
        w.groupsChanged = [&] { ++changed; };
        GridModel& g = w.groupModel();
        QCOMPARE(g.dataRowCount(), 3);
        QVERIFY(!g.canEdit(1, 1)); // group 0 keeps its name
        // setCell takes the column first, then the row, so this renames group 1. The blanks around
        // the name must be gone when it is stored.
        g.setCell(1, 2, QStringLiteral(" 강남1 "));
        w.setCurrentGroupRow(3);
        w.grdgroupEnterKey(); // on the last row: a new row
        QCOMPARE(g.dataRowCount(), 4);
        g.setCell(1, 4, QStringLiteral("신규A"));
        // Adds the fifth row directly, without Enter, so that one save has two new groups to
        // number.
        g.appendRow();
        g.setCell(1, 5, QStringLiteral("신규B"));
        w.btngroupokClick();
        QCOMPARE(changed, 1);
        QSqlQuery q = f.db.select(
            QStringLiteral(R"(SELECT member_group_srl, group_name FROM "member_group" ORDER BY 1)"));
        QStringList got;
        while (q.next())
            got << q.value(0).toString() + u':' + q.value(1).toString();
        // New groups get the numbers after the highest one in use, 2, in row order: 3 for 신규A and
        // 4 for 신규B.
        QCOMPARE(got, (QStringList{"0:그룹 미설정", "1:강남1", "2:강북", "3:신규A", "4:신규B"}));

        // the group's partners, ticked ones moved to another group
        w.grdgroupClickCell(1, 2);
        // A click on a group lists that group's partners. The window remembers this mode, and the
        // list read again after the move below is still limited to group 1.
        QCOMPARE(w.searchMode(), Tmembergroupf::SearchMode::Group);
        GridModel& m = w.memberModel();
        QCOMPARE(m.dataRowCount(), 2);
        QCOMPARE(m.cell(GroupMemberCol::GroupName, 1), QStringLiteral("강남1"));
        m.setChecked(GroupMemberCol::Check, 2, true);
        w.cbxgroup->setCurrentIndex(w.cbxgroup->findText(QStringLiteral("신규B")));
        w.btnchangeokClick();
        // Only the ticked second row, partner 2, moves to 신규B, which was stored as group 4.
        // Partner 1 stays, leaving one row in the list.
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_group FROM "member" WHERE member_srl = 2)")),
                 QStringLiteral("4"));
        QCOMPARE(m.dataRowCount(), 1); // the group's list again

        // deleting a group moves its partners to group 0; group 0 itself stays
        f.dialogs.answers.enqueue(1);
        // The answer 1 is queued beforehand and confirms the deletion. Row 2 is still group 1,
        // which now holds only partner 1.
        w.setCurrentGroupRow(2);
        w.btngroupdelClick();
        QCOMPARE(f.dialogs.shown.last().caption, QStringLiteral("거래처 그룹 삭제"));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_group FROM "member" WHERE member_srl = 1)")),
                 QStringLiteral("0"));
        QCOMPARE(countRows(f.db, QStringLiteral("member_group"), QStringLiteral("member_group_srl = 1")), 0);
        QCOMPARE(g.dataRowCount(), 4);
        // The deleted group's partner list must be emptied too; partner 1 now belongs to group 0.
        QVERIFY(m.rowIsEmpty(1));
        // Group 0 must be turned down before any question is asked, so the number of dialogs may
        // not grow.
        const int asked = f.dialogs.shown.size();
        w.setCurrentGroupRow(1);
        w.btngroupdelClick();
        QCOMPARE(f.dialogs.shown.size(), asked);
        QCOMPARE(countRows(f.db, QStringLiteral("member_group"), QStringLiteral("member_group_srl = 0")), 1);

        // search by keyword and level
        w.txtkeyword->setText(QStringLiteral("나"));
        w.btnsearchClick();
        // Partner 2 is in group 4 by now, so the keyword search finds partners whatever group was
        // clicked before.
        QCOMPARE(m.cell(GroupMemberCol::Srl, 1), QStringLiteral("2"));
        QCOMPARE(m.dataRowCount(), 1);
        w.txtkeyword->clear();
        w.cbxlevel->setCurrentIndex(w.cbxlevel->findText(QStringLiteral("일반")));
        w.btnsearchClick();
        QVERIFY(m.rowIsEmpty(1)); // both are level 75
    }

    // Opened with 3, the window lists a single level, the station's StaffLevel; opened with 2, it
    // lists three. The second argument matches the user_type under which the edited name is read
    // back.
    void levelNamesFromStaffLevel()
    {
        PartnerFixture f;
        f.station.StaffLevel = QStringLiteral("5");
        Tlevelformf staff(f.station, 3);
        QCOMPARE(staff.levelModel().dataRowCount(), 1);
        QCOMPARE(staff.levelModel().cell(0, 1), QStringLiteral("5"));
        Tlevelformf w(f.station, 2);
        GridModel& g = w.levelModel();
        QCOMPARE(g.dataRowCount(), 3);
        // Goes through setData with EditRole, the way an editor in the grid does. Qt's index takes
        // the row first and counts from 0 below the heading, so index(1, 1) is cell(1, 2): the
        // name in grid row 2, level 75.
        QVERIFY(g.setData(g.index(1, 1), QStringLiteral(" 최우수 "), Qt::EditRole));
        // Column 3 marks an edited row with 1, and the row's first cell turns yellow. Saving puts
        // the mark back to 0, as checked at the end.
        QCOMPARE(g.cell(3, 2), QStringLiteral("1"));
        QCOMPARE(g.data(g.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
        w.btnokClick();
        QCOMPARE(f.value(QStringLiteral(
                     R"(SELECT name FROM "member_level" WHERE member_level_srl = 75 AND user_type = 2)")),
                 QStringLiteral("최우수"));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT name FROM "member_level" WHERE member_level_srl = 71)")),
                 QStringLiteral("일반"));
        QCOMPARE(g.cell(3, 2), QStringLiteral("0"));
    }

    // The change column names the case to set up, not text to type. Blanks alone count as an empty
    // name, while a new row left empty is no error.
    void emptyNamesAreRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message"); // empty: saved without a message
        QTest::newRow("group blanked") << "group"
                                       << "그룹명을 입력하세요.\r(그룹코드 1)";
        QTest::newRow("group blanks only") << "group blanks"
                                           << "그룹명을 입력하세요.\r(그룹코드 1)";
        QTest::newRow("stray empty new row") << "new row"
                                             << "";
        QTest::newRow("level blanked") << "level"
                                       << "등급 이름을 입력하세요.\r(등급번호 75)";
    }
    void emptyNamesAreRefused()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        PartnerFixture f;
        // Joins a column into one string in a fixed order, so a single comparison covers every
        // stored name.
        auto names = [&](const QString& sql) {
            QSqlQuery q = f.db.select(sql);
            QStringList out;
            while (q.next())
                out << q.value(0).toString();
            return out.join(u',');
        };
        const QString groups =
            QStringLiteral(R"(SELECT group_name FROM "member_group" ORDER BY member_group_srl)");
        const QString levels =
            QStringLiteral(R"(SELECT name FROM "member_level" ORDER BY user_type, member_level_srl)");
        // Taken before a window is opened, as the state that a refused save has to leave behind.
        const QString groupsBefore = names(groups), levelsBefore = names(levels);
        if (change == u"level") {
            Tlevelformf w(f.station, 2);
            QVERIFY(w.levelModel().setData(w.levelModel().index(1, 1), QString(), Qt::EditRole));
            w.btnokClick();
        } else {
            Tmembergroupf w(f.station);
            GridModel& g = w.groupModel();
            if (change == u"new row")
                g.appendRow();
            else
                g.setCell(1, 2, change == u"group" ? QString() : QStringLiteral("   "));
            // A valid rename next to the bad one shows that a save is all or nothing: with group 1
            // blank, 강북2 is not stored either. Beside an empty new row it is stored, and the empty
            // row is left out.
            g.setCell(1, 3, QStringLiteral("강북2")); // a change beside it
            w.btngroupokClick();
        }
        QCOMPARE(f.dialogs.shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(f.dialogs.shown[0].text, message);
        QCOMPARE(names(levels), levelsBefore);
        QCOMPARE(names(groups),
                 change == u"new row" ? QStringLiteral("그룹 미설정,강남,강북2") : groupsBefore);
    }

    // Group names go to the PDAs, level names with the partners: a wire separator or a
    // character code page 949 lacks is refused with the field's name, and nothing is stored.
    void deviceNamesRefused_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("group with |") << true << "강|남"
                                      << "그룹명: 장치 통신의 구분 문자 \"|\"는 쓸 수 없습니다";
        // The emoji takes two UTF-16 units in a QString; the message must quote it whole, not half
        // of the pair.
        QTest::newRow("group with emoji") << true << "강남😀"
                                          << "그룹명: 코드 페이지 949로 나타낼 수 없는 글자 \"😀\"가 있습니다";
        QTest::newRow("level with $") << false << "우수$"
                                      << "등급명: 장치 통신의 구분 문자 \"$\"는 쓸 수 없습니다";
    }
    void deviceNamesRefused()
    {
        QFETCH(bool, group);
        QFETCH(QString, name);
        QFETCH(QString, text);
        PartnerFixture f;
        if (group) {
            Tmembergroupf w(f.station);
            // Grid row 2 is group 1, 강남, whose stored name is compared below.
            w.groupModel().setCell(1, 2, name);
            w.btngroupokClick();
        } else {
            Tlevelformf w(f.station, 2);
            QVERIFY(w.levelModel().setData(w.levelModel().index(1, 1), name, Qt::EditRole));
            w.btnokClick();
        }
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].text, text);
        // Both stored names are read in each case, whichever window was used.
        QCOMPARE(
            f.value(QStringLiteral(R"(SELECT group_name FROM "member_group" WHERE member_group_srl = 1)")),
            QStringLiteral("강남"));
        QCOMPARE(f.value(QStringLiteral(
                     R"(SELECT name FROM "member_level" WHERE member_level_srl = 75 AND user_type = 2)")),
                 QStringLiteral("우수"));
    }

    // Saves rates for the current partner, then for ticked partners. The seeded rates are 7 and 3
    // for partner 1 on items 12 and 21, and 9 for partner 2 on item 11.
    void discountRowsPerSubcategory()
    {
        PartnerFixture f;
        f.db.ExecCommand(QStringLiteral(
            R"(INSERT INTO "menu" (menu_srl, title, orderlist) VALUES (1, '라면류', 1), (2, '과자류', 2))"));
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "menu_item" (menu_item_srl, menu_srl, name, orderlist) VALUES
            (11, 1, '봉지면', 1), (12, 1, '컵면', 2), (21, 2, '스낵', 1))"));
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("가게"), .group = 0});
        insertPartner(f.db, {.srl = 2, .company = QStringLiteral("나래"), .group = 0});
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "menu_item_discount" (menu_srl, menu_item_srl, member_srl, discount)
            VALUES (1, 12, 1, '7'), (2, 21, 1, '3'), (1, 11, 2, '9'))"));
        Tdiscountf w(f.station);
        GridModel& items = w.itemModel();
        QCOMPARE(w.memberModel().dataRowCount(), 2);
        // The items are those of the first menu only. Item 11 has no stored rate for partner 1 and
        // therefore shows 0.
        QCOMPARE(items.rowCells(1), (QStringList{"1", "11", "봉지면", "0"}));
        QCOMPARE(items.cell(DiscountItemCol::Rate, 2), QStringLiteral("7"));
        // another partner row shows its own rates
        w.setCurrentMember(2);
        QCOMPARE(items.cell(DiscountItemCol::Rate, 1), QStringLiteral("9"));
        QCOMPARE(items.cell(DiscountItemCol::Rate, 2), QStringLiteral("0"));

        // rates outside 0..100 are refused and nothing is written
        for (const QString& bad :
             {QStringLiteral("101"), QStringLiteral("-5"), QStringLiteral("1.5"), QStringLiteral("x")}) {
            // Partner 2 is current and has 9 stored for this item. 101 and -5 lie outside the
            // range, 1.5 is not a whole number and x is no number; after all four the 9 must still
            // be there.
            items.setCell(DiscountItemCol::Rate, 1, bad);
            w.btnok1Click();
            QCOMPARE(f.dialogs.shown.last().text,
                     QStringLiteral("할인율은 0부터 100 사이의 정수로 입력하세요."));
        }
        QCOMPARE(f.value(QStringLiteral(R"(SELECT discount FROM "menu_item_discount" WHERE member_srl = 2)")),
                 QStringLiteral("9"));
        // 100 is the highest rate accepted, and an empty cell is saved as 0.
        items.setCell(DiscountItemCol::Rate, 1, QStringLiteral("100"));
        items.setCell(DiscountItemCol::Rate, 2, QString());
        w.btnok1Click();
        QSqlQuery q =
            f.db.select(QStringLiteral(R"(SELECT member_srl, menu_item_srl, discount FROM "menu_item_discount"
                                                    ORDER BY member_srl, menu_item_srl)"));
        QStringList got;
        while (q.next())
            got << QStringLiteral("%1/%2=%3")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        // A save writes each item shown for the current partner: 2/11 changes from 9 to 100 and
        // 2/12 is added. Partner 1's rates stay as they were.
        QCOMPARE(got, (QStringList{"1/12=7", "1/21=3", "2/11=100", "2/12=0"}));

        // every ticked partner; none ticked writes nothing
        w.chkall->setChecked(true);
        // With chkall checked the ticks decide who gets the rates and the current row no longer
        // counts, so without a tick nothing may be written.
        items.setCell(DiscountItemCol::Rate, 1, QStringLiteral("5"));
        w.btnok1Click();
        QCOMPARE(countRows(f.db, QStringLiteral("menu_item_discount"), QStringLiteral("discount = '5'")), 0);
        w.memberModel().setChecked(0, 1, true);
        w.memberModel().setChecked(0, 2, true);
        items.setCell(DiscountItemCol::Rate, 1, QStringLiteral("5"));
        w.btnok1Click();
        // One item with rate 5 for two ticked partners gives two rows.
        QCOMPARE(countRows(f.db, QStringLiteral("menu_item_discount"), QStringLiteral("discount = '5'")), 2);
        // The single row of menu 2 is partner 1's seeded one: saving the items of menu 1 adds
        // nothing for other menus.
        QCOMPARE(countRows(f.db, QStringLiteral("menu_item_discount"), QStringLiteral("menu_srl = 2")), 1);
    }

    // The two checks come in a fixed order. With neither partners nor items the message is about
    // the missing partner; once a partner exists, it is about the missing subcategory.
    void discountGuards()
    {
        PartnerFixture f;
        Tdiscountf w(f.station);
        w.btnok1Click();
        QCOMPARE(
            f.dialogs.shown.last().text,
            QStringLiteral("할인율 적용할 거래처가 없습니다!\r거래처를 선택 또는 조회하신 뒤 작업하세요!"));
        insertPartner(f.db, {.srl = 1, .group = 0});
        // A second window is opened after the insert, so that its list has the new partner; there
        // is still no menu item.
        Tdiscountf w2(f.station);
        w2.btnok1Click();
        QCOMPARE(f.dialogs.shown.last().caption, QStringLiteral("할인율 등록"));
        QVERIFY(f.dialogs.shown.last().text.startsWith(QStringLiteral("할인율 적용할 소분류가 없습니다!")));
    }
};

QTEST_MAIN(TestGroupsDiscounts)
#include "test_groups_discounts.moc"
