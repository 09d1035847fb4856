/*
 * Drives the goods windows without a user: a test fills widgets and grid cells, calls the button
 * handlers directly, and then checks the grids, the messages shown and the database rows. Fixture
 * sets up a test database with four items, a Station and the list window, and its dialogs object
 * records the messages and hands out queued answers. Windows the list opens are reached through
 * its exec callbacks, which receive the window to work on; other tests construct the window on the
 * station themselves. FormShow does the loading, so it is called after setNew or setEdit and
 * before loaded fields are checked.
 */
#include "core/grid_model.h"
#include "core/station.h"
#include "goods/category_window.h"
#include "goods/goods_fix_sale_buy_window.h"
#include "goods/goods_form_window.h"
#include "goods/goods_window.h"
#include "goods/price_edit_window.h"
#include "goods_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"
#include "ui/grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Items 1 to 3 belong to the subcategory the list opens with and item 4 to subcategory 2, so the
// opening list has three rows while the table has four. Several expected counts below depend on
// that difference.
struct Fixture
{
    // Members are initialised in this order: db binds to the finished t, and station is built from
    // db and dialogs. Destruction runs backwards, so the list window goes while the station it was
    // built from still exists. Moving a member breaks one or the other.
    TestDatabase t;
    Database& db = t.db();
    ScriptedDialogs dialogs;
    Station station{db, dialogs};
    std::unique_ptr<Tgoodsf> list;

    Fixture()
    {
        station.StaffSrl = QStringLiteral("7");
        station.StaffName = QStringLiteral("김직원");
        insertLevels(db);
        insertCatalogue(db);
        // Item 1 carries the numbers the tests calculate with: 31 pieces are 2 cases of 12, 1
        // inner pack of 6 and 1 piece, and 700 is the base of the rate tests. The price 1234 is no
        // product of 700 and a tested rate, so an unchanged price is easy to tell from a
        // recalculated one.
        insertGoodsItem(db, {.srl = 1,
                             .name = QStringLiteral("신라면"),
                             .ea = QStringLiteral("8801043000011"),
                             .box = QStringLiteral("18801043000018"),
                             .boxIn = 12,
                             .ballIn = 6,
                             .stock = 31,
                             .purchase = 700,
                             .price = 1234});
        insertGoodsItem(db, {.srl = 2, .name = QStringLiteral("너구리"), .saleStop = QStringLiteral("N")});
        insertGoodsItem(db, {.srl = 3, .name = QStringLiteral("짜파게티"), .typeEvent = 1});
        insertGoodsItem(db, {.srl = 4, .name = QStringLiteral("육개장"), .item = 2});
        list = std::make_unique<Tgoodsf>(station);
        list->resize(1200, 700);
        // Called by hand because the window is not shown here; it fills the category, subcategory
        // and goods grids that the tests read at once.
        list->FormShow();
    }
    GridModel& goods() { return list->goodsModel(); }
    // Reads the rows from top to bottom, so comparing the result checks the sort order along with
    // the selection.
    QStringList names()
    {
        QStringList out;
        for (int r = goods().firstDataRow(); r <= goods().lastDataRow(); ++r)
            out << goods().cell(GoodsListCol::GoodsName, r);
        return out;
    }
    // Gives the grid row, with the header counted as row 0, or -1 when the item is not listed.
    // Sorting, reloading and deleting move rows, so tests look the row up again afterwards.
    int rowOf(qint64 srl) { return goods().findRow({{GoodsListCol::GoodsSrl, QString::number(srl)}}); }
};

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data supplies the rows for
// the slot of the same name. Every test builds its own Fixture, so the expected counts and numbers
// start from the same four items whichever test ran before.
class TestGoodsWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void listShowsFirstSubcategoryWithLevelHeaders()
    {
        Fixture f;
        QCOMPARE(f.list->menuModel().cell(1, 1), QStringLiteral("라면"));
        QCOMPARE(f.list->menuItemModel().cell(2, 2), QStringLiteral("컵라면"));
        // Promotions first, then by name.
        QCOMPARE(f.names(), (QStringList{QStringLiteral("짜파게티"), QStringLiteral("너구리"),
                                         QStringLiteral("신라면")}));
        QCOMPARE(f.goods().cell(GoodsListCol::Price1, 0), QStringLiteral("등급1"));
        QCOMPARE(f.goods().cell(GoodsListCol::Price10, 0), QStringLiteral("등급10"));
        // Grid rows count the header as row 0 and model indexes do not, hence row - 1 for index().
        // The display role formats the price as 1,234, whereas cell() gives numbers without
        // separators.
        const int row = f.rowOf(1);
        QCOMPARE(f.goods().data(f.goods().index(row - 1, GoodsListCol::Price1), Qt::DisplayRole).toString(),
                 QStringLiteral("1,234"));
        QCOMPARE(f.goods().cell(GoodsListCol::VatType, row), QStringLiteral("과세"));
        QCOMPARE(f.goods().cell(GoodsListCol::Maker, row), QStringLiteral("가온식품"));
        QCOMPARE(f.goods().cell(GoodsListCol::TypeEvent, f.rowOf(3)), QStringLiteral("행사상품"));
        // Discontinued goods are painted light red, others not.
        const QVariant stopped = f.goods().data(f.goods().index(f.rowOf(2) - 1, 5), Qt::BackgroundRole);
        QCOMPARE(stopped.value<QBrush>().color(), QColor(0xFD, 0xC2, 0xC1));
        QVERIFY(!f.goods().data(f.goods().index(f.rowOf(1) - 1, 5), Qt::BackgroundRole).isValid());

        // click() goes through the button's signal, so its connection is tested as well. The order
        // by number is 1, 2, 3, the exact reverse of the opening order, so a sort that did nothing
        // would be noticed.
        f.list->rdosortsrl->click();
        QCOMPARE(f.names(), (QStringList{QStringLiteral("신라면"), QStringLiteral("너구리"),
                                         QStringLiteral("짜파게티")}));
        // Arguments are column, then row. Row 2 is the subcategory of item 4, which the opening
        // list leaves out.
        f.list->grdmenuitemClickCell(2, 2);
        QCOMPARE(f.names(), QStringList{QStringLiteral("육개장")});
    }

    void keywordSearchEmptiesTheBox()
    {
        Fixture f;
        // This is item 1's case barcode, not its piece barcode, so the search has to cover the
        // pack codes too.
        f.list->txtkeyword->setText(QStringLiteral("18801043000018"));
        f.list->btnrefreshClick();
        QCOMPARE(f.names(), QStringList{QStringLiteral("신라면")});
        QVERIFY(f.list->txtkeyword->text().isEmpty());
        f.list->btnrefreshClick(); // empty box: the current subcategory again
        QCOMPARE(f.names().size(), 3);
    }

    void newItemsAreAddedToTheListAndTheWindowStaysOpen()
    {
        Fixture f;
        int shown = 0;
        f.list->execGoodsForm = [&](Tgoodsformf& w) {
            // QCOMPARE and QVERIFY leave the function with a plain return on failure, which does
            // not compile in a lambda returning int. The checks therefore sit in an inner void
            // lambda. A failure ends only that inner part; the test then goes on after the window
            // call.
            [&] {
                w.FormShow();
                ++shown;
                QCOMPARE(w.cbxpurchase->itemText(0), QStringLiteral("기존재고"));
                QCOMPARE(w.cbxpurchase->count(), 2);
                QCOMPARE(w.cbxmenuitem->currentData().toLongLong(), qint64(1)); // preset by the list
                QCOMPARE(w.companyPriceModel().dataRowCount(), 10);
                QCOMPARE(w.memberPriceModel().dataRowCount(), 3); // only three online prices are stored
                w.txtgoodsname->setText(QStringLiteral("진라면"));
                w.txteabarcode->setText(QStringLiteral("8801045000015"));
                w.txtpurchaseprice->setText(QStringLiteral("650"));
                // setText moves no focus, so the leave handler is called by hand. It carries the
                // purchase price over to the level prices: the list is later expected to show 650
                // for level 1, which is not typed here.
                w.txtpurchasepriceExit();
                // Cases and loose pieces are stored as one number of pieces: 2 × 12 + 3 = 27, the
                // stock checked in the list below.
                w.txtboxinea->setText(QStringLiteral("12"));
                w.txtstockbox->setText(QStringLiteral("2"));
                w.txtstockea->setText(QStringLiteral("3"));
                w.typenew->setChecked(true);
                w.btnokClick();
                QCOMPARE(w.outcome(), GoodsEditOutcome::Inserted);
                QVERIFY(w.txtgoodsname->text().isEmpty()); // ready for the next item
                QVERIFY(w.typenew->isChecked());
                // The same barcode again is refused.
                w.txtgoodsname->setText(QStringLiteral("진라면 매운맛"));
                w.txteabarcode->setText(QStringLiteral("8801045000015"));
                w.btnokClick();
            }();
            return 1;
        };
        f.list->btninsertClick();
        QCOMPARE(shown, 1);
        // The fixture uses the numbers 1 to 4, so the saved item becomes 5. The list must both
        // contain it and have moved its current row to it.
        const int row = f.rowOf(5);
        QVERIFY(row > 0);
        QCOMPARE(f.goods().cell(GoodsListCol::TypeNew, row), QStringLiteral("신상품"));
        QCOMPARE(f.goods().cell(GoodsListCol::Stock, row), QStringLiteral("27"));
        QCOMPARE(f.goods().cell(GoodsListCol::Price1, row), QStringLiteral("650"));
        QCOMPARE(f.list->grdgoods->currentGridRow(), row);
        // The only message comes from the second attempt, with the barcode already taken. The
        // count of 5 shows that the first save was stored and the refused one was not.
        QCOMPARE(f.dialogs.shown.size(), 1);
        QVERIFY(
            f.dialogs.shown.at(0).text.startsWith(QStringLiteral("이미 다른 품목에 등록된 바코드입니다.")));
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT COUNT(*) FROM "goods")")), QStringLiteral("5"));
    }

    void editShowsSplitStockAndReloadsTheRow()
    {
        Fixture f;
        // The edit button works on the current row, so the row of item 1 is selected first.
        f.list->grdgoods->setCurrentCell(5, f.rowOf(1));
        f.list->execGoodsForm = [&](Tgoodsformf& w) {
            [&] {
                w.FormShow();
                // 31 pieces with 12 to a case and 6 to an inner pack: 2 cases take 24, the
                // remaining 7 give 1 inner pack and 1 piece.
                QCOMPARE(w.txtstockbox->text() + u'/' + w.txtstockball->text() + u'/' + w.txtstockea->text(),
                         QStringLiteral("2/1/1"));
                QCOMPARE(w.txteabarcode->text(), QStringLiteral("8801043000011"));
                // Meanwhile a delivery of 10 is confirmed elsewhere.
                exec(f.db, QStringLiteral(
                               R"(UPDATE "goods" SET system_stock = system_stock - 10 WHERE goods_srl = 1)"));
                // Only the level 1 price is changed, so the save has to leave the present stock
                // alone. The list must show 31 - 10 = 21; writing back the 31 read at opening
                // would undo the delivery.
                w.companyPriceModel().setCell(2, 1, QStringLiteral("1500"));
                w.btnokClick();
                QCOMPARE(w.outcome(), GoodsEditOutcome::Updated);
            }();
            return 1;
        };
        f.list->btneditClick();
        const int row = f.rowOf(1);
        QCOMPARE(f.goods().cell(GoodsListCol::Price1, row), QStringLiteral("1500"));
        QCOMPARE(f.goods().cell(GoodsListCol::Stock, row), QStringLiteral("21"));
        // The list sets the outcome back once it has dealt with it, so an update cannot carry over
        // to the next window.
        QCOMPARE(f.list->editOutcome, GoodsEditOutcome::None);
    }

    // Letters, negatives and too large numbers are refused with a message naming the field,
    // in a new record and in an edited one; nothing is stored.
    void recordRefusesBadNumbers_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Each entry holds the object name of the field, the typed text and the expected message.
        // The delivery quantity has a minimum of 1, so 0 is refused there and is listed beside the
        // negative number. The 20-digit number exceeds the 64-bit limit of about 9.2 × 10^18 and
        // gets a message of its own.
        const QList<std::tuple<const char*, const char*, QString>> cases{
            {"txtstockbox", "-3", QStringLiteral("현 재고 BOX에는 0 이상의 숫자를 입력하세요.")},
            {"txtstockea", "abc", QStringLiteral("현 재고 낱개에는 0 이상의 숫자를 입력하세요.")},
            {"txtpurchaseprice", "-700", QStringLiteral("입고가에는 0 이상의 숫자를 입력하세요.")},
            {"txtconsumerprice", "12a", QStringLiteral("권장소비자가에는 0 이상의 숫자를 입력하세요.")},
            {"txtboxinea", "-12", QStringLiteral("박스낱개입량에는 0 이상의 숫자를 입력하세요.")},
            {"txtrackcol", "-1", QStringLiteral("RACK 열에는 0 이상의 숫자를 입력하세요.")},
            {"txtrackrow", "A3", QStringLiteral("RACK 행에는 0 이상의 숫자를 입력하세요.")},
            {"txtdeliveryea", "-2", QStringLiteral("출고단위 수량에는 1 이상의 숫자를 입력하세요.")},
            {"txtdeliveryea", "0", QStringLiteral("출고단위 수량에는 1 이상의 숫자를 입력하세요.")},
            {"txtballinea", "99999999999999999999",
             QStringLiteral("숫자가 너무 큽니다.\r[볼 낱개입량] 칸을 확인하세요.")},
            {"grdcompanyprice", "-500",
             QStringLiteral("거래처 출고가 등급2에는 0 이상의 숫자를 입력하세요.")},
            {"grdmemberprice", "abc",
             QStringLiteral("온라인 판매가 출고가 온라인2에는 0 이상의 숫자를 입력하세요.")}};
        // The 12 cases run for a new and for an edited record, 24 rows in all. The row name holds
        // mode, field and input, so a failing row can be found from the test output.
        for (bool edit : {false, true})
            for (const auto& [field, typed, message] : cases)
                QTest::addRow("%s %s %s", edit ? "edit" : "new", field, typed)
                    << edit << QString::fromLatin1(field) << QString::fromLatin1(typed) << message;
    }
    void recordRefusesBadNumbers()
    {
        QFETCH(bool, edit);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Fixture f;
        Tgoodsformf w(f.station);
        // The mode has to be set before FormShow, which prepares the form for a new record or
        // loads item 1.
        edit ? w.setEdit(1) : w.setNew(1, 1);
        w.FormShow();
        // A new record gets a name and an unused barcode so that the bad number is the only thing
        // left to refuse. An edited one already has both.
        if (!edit) {
            w.txtgoodsname->setText(QStringLiteral("진라면"));
            w.txteabarcode->setText(QStringLiteral("8801045000015"));
        }
        // Names starting with "grd" stand for a price grid, where the text goes into column 2 of
        // the second level; that is why those messages name 등급2 and 온라인2. Other names are looked
        // up by object name, and findChild returns null if none matches, so the names in the table
        // must follow the widgets.
        if (field.startsWith(u"grd"))
            (field == u"grdcompanyprice" ? w.companyPriceModel() : w.memberPriceModel()).setCell(2, 2, typed);
        else
            w.findChild<QLineEdit*>(field)->setText(typed);
        // Row count, total stock and total purchase price in one string: an inserted item changes
        // the count, and a change to the stock or purchase price of an existing item would show in
        // the sums.
        const QString before =
            value(f.db, QStringLiteral(R"(SELECT COUNT(*) || ':' || SUM(system_stock) || ':' ||
                                                            SUM(purchase_price) FROM "goods")"));
        w.btnokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).caption, QStringLiteral("품목입력"));
        QCOMPARE(f.dialogs.shown.at(0).text, message);
        QCOMPARE(w.outcome(), GoodsEditOutcome::None);
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT COUNT(*) || ':' || SUM(system_stock) || ':' ||
                                              SUM(purchase_price) FROM "goods")")),
                 before);
    }

    // Texts longer than their column, barcodes with what a barcode cannot hold, and stock
    // typed in packs of an item without that pack size: each refused by name, nothing stored.
    void recordRefusesBadTexts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Exactly 20 characters, so the length is allowed and only the letters can be the reason.
        // The message quotes the first character that is not accepted.
        QTest::newRow("piece barcode with letters")
            << "txteabarcode"
            << "abc12345678901234567" << QStringLiteral("[낱개바코드] 칸에는 숫자만 쓸 수 있습니다 (\"a\").");
        QTest::newRow("case barcode in jamo")
            << "txtboxbarcode" << QStringLiteral("ㅁ8801")
            << QStringLiteral("[박스바코드] 칸에는 한글을 쓸 수 없습니다 (\"ㅁ\"). "
                              "영문 입력 상태로 바꿔 다시 입력하세요.");
        // All digits but one more than the limit of 20, so here only the length can be refused.
        QTest::newRow("inner-pack barcode of 21 digits")
            << "txtballbarcode"
            << "880104300001188010430"
            << QStringLiteral("[볼 바코드] 칸은 20자까지 입력할 수 있습니다 (지금 21자).");
        // The limit counts bytes, not characters: ten syllables of 2 bytes and one Latin letter
        // make 21, although the text has only 11 characters.
        QTest::newRow("name of 21 bytes") << "txtgoodsname" << QStringLiteral("가나다라마바사아자차A")
                                          << QStringLiteral("[제품명] 칸은 20바이트(한글 10자)까지 입력할 수 "
                                                            "있습니다 (지금 21바이트).");
        // These syllables lie outside the KS X 1001 set but still have to count 2 bytes each: 11 ×
        // 2 = 22.
        QTest::newRow("unit of 22 bytes") << "txtunit" << QStringLiteral("똠뷁갂똠뷁갂똠뷁갂똠뷁")
                                          << QStringLiteral("[단 위] 칸은 20바이트(한글 10자)까지 입력할 수 "
                                                            "있습니다 (지금 22바이트).");
        // No case size is typed for the new item, so it stays 0 and 3 cases would come to 3 × 0 =
        // 0 pieces. The entry is refused so that the typed stock is not lost without notice.
        QTest::newRow("cases of an item without a case size")
            << "txtstockbox"
            << "3"
            << QStringLiteral("박스낱개입량이 0인 품목의 재고는 BOX로 입력할 수 없습니다.\r박스낱개입량을 "
                              "입력하거나 재고를 낱개로 입력하세요.");
        QTest::newRow("inner packs of an item without an inner-pack size")
            << "txtstockball"
            << "2"
            << QStringLiteral("볼 낱개입량이 0인 품목의 재고는 BALL로 입력할 수 없습니다.\r볼 낱개입량을 "
                              "입력하거나 재고를 낱개로 입력하세요.");
    }
    void recordRefusesBadTexts()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Fixture f;
        Tgoodsformf w(f.station);
        w.setNew(1, 1);
        w.FormShow();
        // Valid values go in first and the row's text afterwards, because the row may replace the
        // name or the piece barcode itself.
        w.txtgoodsname->setText(QStringLiteral("진라면"));
        w.txteabarcode->setText(QStringLiteral("8801045000015"));
        w.findChild<QLineEdit*>(field)->setText(typed); // as pasted or stored: no validator on the way
        w.btnokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).caption, QStringLiteral("품목입력"));
        QCOMPARE(f.dialogs.shown.at(0).text, message);
        QCOMPARE(w.outcome(), GoodsEditOutcome::None);
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT COUNT(*) FROM "goods")")), QStringLiteral("4"));
    }

    // Enter in the form's last field saves the item, as 확 인 does.
    void enterInTheLastFieldSaves()
    {
        Fixture f;
        Tgoodsformf w(f.station);
        w.setNew(1, 1);
        w.FormShow();
        w.txtgoodsname->setText(QStringLiteral("진라면"));
        w.txteabarcode->setText(QStringLiteral("8801045000015"));
        // sendEvent delivers the key straight to the field and returns after it has been handled,
        // so the test needs neither focus nor a visible window, and the result can be checked on
        // the next line.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(w.txtrackrow, &enter);
        // Shows the text of an unexpected message when the check fails. value(0) gives a default
        // element for an empty list, where at(0) would not be allowed.
        QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.shown.value(0).text));
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT COUNT(*) FROM "goods" WHERE goods_name = '진라면')")),
                 QStringLiteral("1"));
    }

    // A rack position stored beyond any number used to end the program when the record opened.
    void storedRackBeyondANumberOpensEmpty()
    {
        Fixture f;
        exec(f.db, QStringLiteral(R"(UPDATE "goods" SET rack_col = '99999999999999999999', rack_row = '3'
                                     WHERE goods_srl = 1)"));
        Tgoodsformf w(f.station);
        w.setEdit(1);
        w.FormShow();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).text,
                 QStringLiteral(
                     "저장된 값을 숫자로 읽을 수 없어 비워 두었습니다: RACK 열\r확인한 뒤 저장하세요."));
        // Only the unreadable field is blanked and named in the message; the row and the name of
        // the same record are still loaded.
        QCOMPARE(w.txtrackcol->text(), QString());
        QCOMPARE(w.txtrackrow->text(), QStringLiteral("3"));
        QCOMPARE(w.txtgoodsname->text(), QStringLiteral("신라면"));
        // After a usable number is typed, the same window must save as usual, so the unreadable
        // value does not block the record.
        w.txtrackcol->setText(QStringLiteral("12"));
        w.btnokClick();
        QCOMPARE(w.outcome(), GoodsEditOutcome::Updated);
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT rack_col FROM "goods" WHERE goods_srl = 1)")),
                 QStringLiteral("12"));
    }

    // "숫자가 너무 큽니다." says which field holds the number.
    void tooBigNumberNamesItsField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::newRow("price") << "purchase"
                               << "입고가";
        QTest::newRow("rack") << "rack"
                              << "RACK 열";
        QTest::newRow("stock beyond the pieces a number holds") << "stock"
                                                                << "현 재고";
    }
    void tooBigNumberNamesItsField()
    {
        QFETCH(QString, field);
        QFETCH(QString, caption);
        Fixture f;
        Tgoodsformf w(f.station);
        // Neither setNew nor setEdit is called, since only the message for the number matters
        // here.
        w.FormShow();
        const QString huge = QStringLiteral("99999999999999999999");
        if (field == u"purchase")
            w.txtpurchaseprice->setText(huge);
        else if (field == u"rack")
            w.txtrackcol->setText(huge);
        else {
            // Both numbers fit into 64 bits on their own, but 999,999,999,999 cases of
            // 1,000,000,000 pieces are about 10^21. The overflow appears only when the stock is
            // converted to pieces, so the message names the stock and not one of its fields.
            w.txtboxinea->setText(QStringLiteral("1000000000"));
            w.txtstockbox->setText(QStringLiteral("999999999999"));
        }
        // Clears whatever opening the form may have reported, so that first() below is a message
        // of the save. The number has to be named before anything else the save may object to.
        f.dialogs.shown.clear();
        w.btnokClick();
        QVERIFY(!f.dialogs.shown.isEmpty());
        QCOMPARE(f.dialogs.shown.first().text,
                 QStringLiteral("숫자가 너무 큽니다.\r[%1] 칸을 확인하세요.").arg(caption));
    }

    void nameFieldTakesTwentyBytes()
    {
        Fixture f;
        Tgoodsformf w(f.station);
        w.show();
        w.txtgoodsname->clear();
        // 11 syllables, 22 bytes, typed one by one as an input method would.
        for (QChar c : QStringLiteral("똠뷁갂똠뷁갂똠뷁갂똠뷁")) {
            // A key code of 0 with text is what carries a composed syllable. Unlike setText, key
            // events pass the field's own input limit, which is what this test is about.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w.txtgoodsname, &press);
        }
        // Ten syllables fill the 20 bytes; the eleventh would make 22 and is dropped, leaving the
        // earlier text as it was.
        QCOMPARE(w.txtgoodsname->text(), QStringLiteral("똠뷁갂똠뷁갂똠뷁갂똠"));
        w.close();
    }

    void deleteAsksAndRemovesTheRow()
    {
        Fixture f;
        f.list->grdgoods->setCurrentCell(5, f.rowOf(2));
        // Answers are used in order: 2 declines the first question, 1 confirms the second.
        f.dialogs.answers.enqueue(2);
        f.dialogs.answers.enqueue(1);
        f.list->execGoodsForm = [&](Tgoodsformf& w) {
            [&] {
                w.FormShow();
                w.btndelClick(); // "취소"
                QCOMPARE(w.outcome(), GoodsEditOutcome::None);
                w.btndelClick();
            }();
            return 1;
        };
        f.list->btneditClick();
        QCOMPARE(f.dialogs.shown.at(0).caption, QStringLiteral("품목 삭제"));
        QCOMPARE(f.dialogs.shown.at(0).text,
                 QStringLiteral("품목을 삭제하시면 복구 할 수 없습니다.\r품목을 삭제하시겠습니까?"));
        // Item 2 is gone from the list, which keeps the other two items of the subcategory.
        QCOMPARE(f.rowOf(2), -1);
        QCOMPARE(f.names().size(), 2);
    }

    void editWithoutNumberStops()
    {
        Fixture f;
        Tgoodsformf w(f.station);
        // 0 is not the number of an item, so FormShow reports it and asks for the window to be
        // closed instead of offering an empty record for editing.
        w.setEdit(0);
        w.FormShow();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown.at(0).type, 3);
        QCOMPARE(f.dialogs.shown.at(0).text, QStringLiteral("품목 정보가 정상적으로 전달되지 않았습니다!"));
        QVERIFY(w.closeRequested());
    }

    void priceEditWindowAppliesRatesByLevel()
    {
        Fixture f;
        f.list->execPriceEdit = [&](Tpriceeditf& w) {
            [&] {
                w.FormShow();
                QCOMPARE(w.companyModel().dataRowCount(), 10);
                // Column 2 holds the rate in percent and row 1 is the first level. The other
                // company levels keep an empty rate.
                w.companyModel().setCell(2, 1, QStringLiteral("12.5"));
                QCOMPARE(w.companyModel().data(w.companyModel().index(0, 2), Qt::DisplayRole).toString(),
                         QStringLiteral("12.5"));
                w.memberModel().setCell(2, 1, QStringLiteral("0.35"));
                w.btnokClick();
                QVERIFY(w.pricesChanged());
            }();
            return 1;
        };
        f.list->btnpriceeditClick();
        // The question and the closing message. No answer is queued, yet the edit goes through, so
        // an unscripted question counts as confirmed. The question speaks of 4 items because the
        // edit covers the whole table, not just the three listed ones.
        QCOMPARE(f.dialogs.shown.size(), 2);
        QCOMPARE(
            f.dialogs.shown.at(0).text,
            QStringLiteral("출고가가 기준단가를 기준으로 변경됩니다.\r품목 4개의 출고가를 수정하시겠습니까?\r"
                           "(마지막 일괄 수정은 되돌리기로 되돌릴 수 있습니다.)"));
        QCOMPARE(f.dialogs.shown.at(1).text, QStringLiteral("출고가 수정이 완료되었습니다."));
        // The list was reloaded with the new prices.
        const int row = f.rowOf(1);
        QCOMPARE(f.goods().cell(GoodsListCol::Price1, row), QStringLiteral("787")); // 700 × 1.125 = 787.5
        // A level without a rate gets the base price itself, 700, not its previous price.
        QCOMPARE(f.goods().cell(GoodsListCol::Price1 + 1, row), QStringLiteral("700"));
        // The first online level is stored in consumer_price8. As with 787.5 above, the fraction
        // is dropped.
        QCOMPARE(
            value(f.db, QStringLiteral(R"(SELECT consumer_price8 FROM "goods_price" WHERE goods_srl = 1)")),
            QStringLiteral("702")); // 700 × 1.0035 = 702.45
    }

    void priceEditWindowRefusesRatesOutOfBounds_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("named"); // the level and rate the message names
        // The range excludes -100 % and includes 1,000 %. A rate of -100 % is refused because it
        // would bring every price to 700 × 0 = 0; 1001 lies just above the upper end.
        QTest::newRow("-100 % for a level") << false << "-100"
                                            << "거래처 출고가 등급1 : -100%";
        QTest::newRow("-150 % for a level") << false << "-150"
                                            << "거래처 출고가 등급1 : -150%";
        QTest::newRow("1001 % for a level") << false << "1001"
                                            << "거래처 출고가 등급1 : 1001%";
        QTest::newRow("-100 % online") << true << "-100"
                                       << "온라인 일반회원 판매가 온라인1 : -100%";
        QTest::newRow("9999 % online") << true << "9999"
                                       << "온라인 일반회원 판매가 온라인1 : 9999%";
    }
    void priceEditWindowRefusesRatesOutOfBounds()
    {
        QFETCH(bool, online);
        QFETCH(QString, rate);
        QFETCH(QString, named);
        Fixture f;
        Tpriceeditf w(f.station);
        w.FormShow();
        (online ? w.memberModel() : w.companyModel()).setCell(2, 1, rate);
        w.btnokClick();
        QCOMPARE(f.dialogs.shown.size(), 1); // no question: nothing to ask about
        QCOMPARE(f.dialogs.shown.at(0).type, 2);
        QCOMPARE(f.dialogs.shown.at(0).text,
                 QStringLiteral("할증율은 -100%보다 크고 1,000% 이하로 입력하세요.\r") + named);
        QVERIFY(!w.pricesChanged());
        // The price is still the fixture's 1234; an edit that had gone through would have
        // calculated it anew from 700.
        QCOMPARE(
            value(f.db, QStringLiteral(R"(SELECT company_price1 FROM "goods_price" WHERE goods_srl = 1)")),
            QStringLiteral("1234"));
    }

    void priceEditWindowUndoesTheLastEdit()
    {
        Fixture f;
        {
            Tpriceeditf w(f.station);
            w.FormShow();
            QVERIFY(!w.btnundo->isEnabled()); // nothing to undo yet
            // 10 % on the base of 700 gives the 770 checked below.
            w.companyModel().setCell(2, 1, QStringLiteral("10"));
            w.btnokClick();
            QVERIFY(w.pricesChanged());
        }
        QCOMPARE(
            value(f.db, QStringLiteral(R"(SELECT company_price1 FROM "goods_price" WHERE goods_srl = 1)")),
            QStringLiteral("770"));
        f.dialogs.shown.clear();
        f.dialogs.answers << 2 << 1; // declined once, then confirmed
        Tpriceeditf w(f.station);
        w.FormShow();
        QVERIFY(w.btnundo->isEnabled());
        w.btnundoClick();
        QVERIFY(!w.pricesChanged());
        QCOMPARE(
            value(f.db, QStringLiteral(R"(SELECT company_price1 FROM "goods_price" WHERE goods_srl = 1)")),
            QStringLiteral("770"));
        w.btnundoClick();
        QVERIFY(w.pricesChanged());
        // Two questions, one for each click, and the closing message. The declined click added no
        // message of its own and left the price at 770.
        QCOMPARE(f.dialogs.shown.size(), 3);
        QCOMPARE(f.dialogs.shown.at(2).text, QStringLiteral("품목 4개의 출고가를 되돌렸습니다."));
        QCOMPARE(
            value(f.db, QStringLiteral(R"(SELECT company_price1 FROM "goods_price" WHERE goods_srl = 1)")),
            QStringLiteral("1234"));
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT standard_price FROM "goods" WHERE goods_srl = 1)")),
                 QStringLiteral("0"));
        // One undo uses up what was kept; there is no second step back.
        QVERIFY(!w.btnundo->isEnabled());
    }

    void categorySavesRefreshTheGoodsList()
    {
        Fixture f;
        f.list->execCategory = [&](Tcategoryf& w) {
            [&] {
                w.FormShow();
                QCOMPARE(w.makerModel().dataRowCount(), 2); // manufacturer 1 is not listed
                GridModel& m = w.menuModel();
                // appendRow returns the new row's grid number. Its order cell is left empty, and
                // the save stores 255 for it, as checked at the end.
                const int r = m.appendRow();
                m.setCell(1, r, QStringLiteral("과자"));
                w.btnok1Click();
            }();
            return 1;
        };
        f.list->btncategoryClick();
        // Rows 1 and 2 are the fixture's categories, so the new one appears in row 3. The list
        // reads its categories again after the window returns.
        QCOMPARE(f.list->menuModel().cell(1, 3), QStringLiteral("과자"));
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT orderlist FROM "menu" WHERE menu_srl = 3)")),
                 QStringLiteral("255"));
    }

    // A save reads the lists again and keeps the rows the user was on: the chosen category
    // with its subcategories, the chosen subcategory and maker.
    void categorySavesKeepTheChosenRows()
    {
        Fixture f;
        Tcategoryf w(f.station);
        w.FormShow();
        // Moving the current cell and handling the click are separate calls: the handler loads the
        // subcategories of the category in that row.
        w.grdmenu2->setCurrentCell(1, 2);
        w.grdmenu2ClickCell(1, 2);
        QCOMPARE(w.menuItemModel().cell(2, 1), QStringLiteral("탄산"));
        // Row 2 is chosen here while row 1 is the one edited next, so the save must return to the
        // chosen row rather than to the changed one.
        w.grdmenu1->setCurrentCell(1, 2);
        w.grdmaker->setCurrentCell(1, 2);
        w.menuModel().setCell(1, 1, QStringLiteral("봉지면"));
        w.btnok1Click();
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT title FROM "menu" WHERE menu_srl = 1)")),
                 QStringLiteral("봉지면"));
        // The category is identified by its number in column 0. The second page must also still
        // stand on category 2 with its subcategories, although the save was made on the first
        // page.
        QCOMPARE(w.menuModel().cell(0, w.grdmenu1->currentGridRow()), QStringLiteral("2"));
        QCOMPARE(w.grdmenu2->currentGridRow(), 2);
        QCOMPARE(w.menuItemModel().cell(2, 1), QStringLiteral("탄산"));

        w.grdmenu2->setCurrentCell(1, 1);
        w.grdmenu2ClickCell(1, 1);
        w.grdmenuitem2->setCurrentCell(2, 2);
        w.btnok2Click();
        QCOMPARE(w.menuItemModel().cell(2, w.grdmenuitem2->currentGridRow()), QStringLiteral("컵라면"));

        const QString maker = w.makerModel().cell(1, 2);
        w.btnok3Click();
        QCOMPARE(w.makerModel().cell(1, w.grdmaker->currentGridRow()), maker);
    }

    // An order that is no small whole number is refused with a message naming the row,
    // on either page and for a new row alike; nothing is stored.
    void categoryOrdersOutOfRangeAreRefused_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("newRow");
        QTest::addColumn<QString>("order");
        // pair deduces const char* for both members, so literals of different lengths still give
        // the list a single element type. 100000 is the first number above the allowed 99,999.
        for (const auto& [name, order] : {std::pair{"20 digits", "12345678901234567890"},
                                          {"letters", "abc"},
                                          {"negative", "-3"},
                                          {"too large", "100000"}}) {
            QTest::addRow("categories, %s", name) << 1 << false << QString::fromLatin1(order);
            QTest::addRow("new category, %s", name) << 1 << true << QString::fromLatin1(order);
            QTest::addRow("subcategories, %s", name) << 2 << false << QString::fromLatin1(order);
            QTest::addRow("new subcategory, %s", name) << 2 << true << QString::fromLatin1(order);
        }
    }
    void categoryOrdersOutOfRangeAreRefused()
    {
        QFETCH(int, page);
        QFETCH(bool, newRow);
        QFETCH(QString, order);
        Fixture f;
        Tcategoryf w(f.station);
        w.FormShow();
        GridModel& m = page == 1 ? w.menuModel() : w.menuItemModel();
        // The subcategory grid has its name and order one column further right than the category
        // grid.
        const int nameCol = page == 1 ? 1 : 2, orderCol = page == 1 ? 2 : 3;
        const int row = newRow ? m.appendRow() : 1;
        // The new name is written into an existing row as well as into an appended one, so a
        // search for it in the tables reveals a refused save whether it would have renamed a row
        // or inserted one.
        m.setCell(nameCol, row, QStringLiteral("새이름"));
        m.setCell(orderCol, row, order);
        page == 1 ? w.btnok1Click() : w.btnok2Click();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption,
                 page == 1 ? QStringLiteral("대분류 입력") : QStringLiteral("소분류 입력"));
        QCOMPARE(f.dialogs.shown[0].text,
                 (page == 1 ? QStringLiteral("순서") : QStringLiteral("표시순서")) +
                     QStringLiteral("는 0에서 99,999까지의 숫자로 입력하세요.\r새이름 : ") + order);
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT COUNT(*) FROM "menu" WHERE title = '새이름')")),
                 QStringLiteral("0"));
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT COUNT(*) FROM "menu_item" WHERE name = '새이름')")),
                 QStringLiteral("0"));

        // The highest allowed order, typed with its separator, is saved from the same row of the
        // same window and stored as 99999. The message count stays at 1, so the second save
        // reported nothing.
        m.setCell(orderCol, row, QStringLiteral("99,999"));
        page == 1 ? w.btnok1Click() : w.btnok2Click();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(
            value(f.db, page == 1
                            ? QStringLiteral(R"(SELECT orderlist FROM "menu" WHERE title = '새이름')")
                            : QStringLiteral(R"(SELECT orderlist FROM "menu_item" WHERE name = '새이름')")),
            QStringLiteral("99999"));
    }

    void otherFailureOfAWindowActionIsAMessage()
    {
        // A number no 64 bits hold, in a row's hidden number: the save throws a
        // NumberRangeError inside its transaction, not a database error.
        Fixture f;
        Tcategoryf w(f.station);
        w.FormShow();
        GridModel& m = w.menuModel();
        const QString srl = m.cell(0, 1);
        // Column 0 holds the category's own number, which was kept in srl so that it can be put
        // back later. The new name marks the row, so a save that got through would be found in the
        // table.
        m.setCell(0, 1, QStringLiteral("99999999999999999999"));
        m.setCell(1, 1, QStringLiteral("새이름"));
        w.btnok1Click();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("오류"));
        QCOMPARE(f.dialogs.shown[0].type, 3);
        QCOMPARE(
            f.dialogs.shown[0].text,
            QStringLiteral(
                "예기치 않은 오류로 작업을 마치지 못했습니다.\r입력한 내용을 확인한 뒤 다시 작업하세요."));
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT COUNT(*) FROM "menu" WHERE title = '새이름')")),
                 QStringLiteral("0"));

        // The window goes on: with the number put right the same save goes through.
        m.setCell(0, 1, srl);
        w.btnok1Click();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(value(f.db, QStringLiteral(R"(SELECT COUNT(*) FROM "menu" WHERE title = '새이름')")),
                 QStringLiteral("1"));
    }

    void movementTotalsStartFromZeroOnEveryLoad()
    {
        Fixture f;
        exec(f.db, QStringLiteral(
                       R"(INSERT INTO "sale_master" (regdate, sale_no, member_srl, sale_type, delivery_state,
                                        delivery_date, delivery_time) VALUES ('20240111', 1, 50, 1, 3, '20240111', '100000'))"));
        exec(f.db,
             QStringLiteral(
                 R"(INSERT INTO "sale_detail" (regdate, sale_no, goods_srl, delivery_price, delivery_quantity,
                                        box_in_ea, ball_in_ea) VALUES ('20240111', 1, 1, 1000, 12, 12, 6))"));
        // Fixes the database's clock at 20 January 2024, so the sale of 11 January is judged
        // against that day and not against the day the test runs.
        f.db.pinClock(QDateTime(QDate(2024, 1, 20), QTime(9, 0)));
        f.list->grdgoods->setCurrentCell(5, f.rowOf(1));
        f.list->execMovements = [&](Tgoodsfixsalebuyf& w) {
            [&] {
                w.FormShow();
                QCOMPARE(w.lblgoodsname->text(), QStringLiteral("신라면"));
                // 12 pieces with 12 to a case are 1 case, 0 inner packs and 0 pieces.
                QCOMPARE(w.outModel().cell(4, 1) + u'/' + w.outModel().cell(5, 1) + u'/' +
                             w.outModel().cell(6, 1),
                         QStringLiteral("1/0/0"));
                QCOMPARE(w.outModel().cell(8, 1), QStringLiteral("반품"));
                // 12 pieces at 1,000 each. The row is a return, so the amount belongs in the
                // return total and the sales total stays 0.
                QCOMPARE(w.txtoutreturn->text(), QStringLiteral("12,000"));
                QCOMPARE(w.txtoutsale->text(), QStringLiteral("0"));
                QVERIFY(w.outModel().data(w.outModel().index(0, 2), Qt::BackgroundRole).isValid());
                // Without this table the next load fails. That is the hard case for the totals:
                // the old 12,000 and the old row must be cleared even though no new data arrives.
                exec(f.db, QStringLiteral(R"(DROP TABLE "sale_detail")"));
                w.GridReLoad();
                QCOMPARE(w.txtoutreturn->text(), QStringLiteral("0"));
                QVERIFY(w.outModel().rowIsEmpty(1));
            }();
            return 1;
        };
        f.list->mnuhistoryClick();
        QCOMPARE(f.dialogs.shown.size(), 1); // the failed load was reported
    }
};

// Supplies main() with a QApplication, which the widgets need. The class with Q_OBJECT is defined
// in a .cpp, so its moc output has to be included below it.
QTEST_MAIN(TestGoodsWindows)
#include "test_goods_windows.moc"
