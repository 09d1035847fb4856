/*
 * Tests payments booked against a partner's balance, from the payment window down to the ledger
 * table and the exported CSV. A test inserts a partner, opens the window through Fixture, enters
 * amounts with pay and compares the ledger rows, in which the balance after one row must be the
 * balance before the next. A payment is booked only if the balance the window shows is still the
 * stored one; otherwise the window refreshes and the user has to confirm again. The concurrent
 * test checks this with two connections, using latches to fix who gets the partner's lock first.
 */
#include "core/grid_export.h"
#include "core/grid_model.h"
#include "orders/order_save.h"
#include "partner_fixture.h"
#include "partners/collections.h"
#include "partners/payment_form_window.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <latch>
#include <thread>

using namespace velmora;
using namespace velmora::test;

namespace {

// The form belongs to the derived part, so it is destroyed before the station and database it was
// built on.
struct Fixture : PartnerFixture
{
    std::unique_ptr<Tpaymentformf> form;
    int saved = 0;

    // Kind "2", the default, books into sale_settlement and "1" into buy_settlement. A second call
    // replaces the form, so a reference from an earlier call is no longer valid.
    Tpaymentformf& open(qint64 srl, const QString& kind = QStringLiteral("2"))
    {
        form = std::make_unique<Tpaymentformf>(station, srl, kind);
        form->collectionsSaved = [this] { ++saved; };
        form->FormShow();
        return *form;
    }
    // Calls the button's handler directly, so the outcome can be checked right after it returns.
    // open must have created the form first.
    void pay(const QString& amount, const QString& discount)
    {
        form->txtpayprice->setText(amount);
        form->txtdiscountprice->setText(discount);
        form->btnpaymentClick();
    }
    // "before>pay+discount>after" of each ledger row in order
    QStringList ledger(const QString& table = QStringLiteral("sale_settlement"))
    {
        QStringList out;
        // The two ledgers differ in one column name: for a table starting with b, sale_price is
        // replaced by buy_price; otherwise the replacement changes nothing. Ordering by
        // settlement_srl lets tests follow the chain of balances.
        QSqlQuery q = db.select(
            QStringLiteral(R"(SELECT total_tab, sale_price, pay_price, discount_price, end_total_tab,
            datatype FROM "%1" ORDER BY settlement_srl)")
                .arg(table)
                .replace(QStringLiteral("sale_price"), table.startsWith(u'b')
                                                           ? QStringLiteral("buy_price")
                                                           : QStringLiteral("sale_price")));
        // The full pattern is before>order amount/paid+discount>after@datatype. So
        // 100000>0/60000+40000>0@2 is a payment that clears a balance of 100,000, and
        // 100000>20000/0+0>80000@1 is a return worth 20,000.
        while (q.next())
            out << QStringLiteral("%1>%2/%3+%4>%5@%6")
                       .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toString(), q.value(5).toString());
        return out;
    }
};

} // namespace

class TestCollections : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void collectionAgainstBalance()
    {
        Fixture f;
        insertPartner(f.db,
                      {.srl = 1, .company = QStringLiteral("한빛상회"), .totalTab = 100000, .tel = "0311"});
        Tpaymentformf& w = f.open(1);
        QCOMPARE(w.lbltotaltab->text(), QStringLiteral("100,000"));
        QCOMPARE(w.lblcompany->text(), QStringLiteral("한빛상회"));
        QCOMPARE(w.cbxdatatype->currentText(), QStringLiteral("전체"));
        // The default period runs from three months before the pinned day up to that day.
        QCOMPARE(w.dtpdate1->date(), QDate(2023, 12, 15));
        QCOMPARE(w.dtpdate2->date(), QDate(2024, 3, 15));

        f.pay(QStringLiteral("0"), QStringLiteral("0")); // nothing, silently
        // 60,001 + 40,000 is one more than the balance, so the discount counts towards the limit.
        // The last pair adds up to 0 but still gets the message about negative amounts, so a zero
        // sum alone is not passed over silently.
        f.pay(QStringLiteral("60,001"), QStringLiteral("40,000"));
        f.pay(QStringLiteral("-5"), QStringLiteral("0"));
        f.pay(QStringLiteral("10"), QStringLiteral("-10"));
        QCOMPARE(f.dialogs.shown.size(), 3);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("결 재"));
        QCOMPARE(f.dialogs.shown[0].text, QStringLiteral("미수액보다 결제액이 큽니다."));
        QCOMPARE(f.dialogs.shown[1].text, QStringLiteral("입금액과 할인액은 0보다 작을 수 없습니다."));
        QCOMPARE(f.dialogs.shown[2].text, QStringLiteral("입금액과 할인액은 0보다 작을 수 없습니다."));
        QCOMPARE(countRows(f.db, QStringLiteral("sale_settlement")), 0);

        // Paying exactly the balance is allowed: 100,000 - 60,000 - 40,000 = 0.
        f.pay(QStringLiteral("60,000"), QStringLiteral("40,000"));
        QCOMPARE(f.dialogs.shown.size(), 3);
        QCOMPARE(f.saved, 1);
        QCOMPARE(f.ledger(), QStringList{QStringLiteral("100000>0/60000+40000>0@2")});
        // last_pay_price holds the 60,000 paid, without the discount.
        QCOMPARE(f.value(QStringLiteral(
                     R"(SELECT total_tab || '|' || last_pay_price || '|' || last_pay_date FROM "member")")),
                 QStringLiteral("0|60000|2024-03-15"));
        // Both pairs of date and time come from the pinned clock, and a payment is stored with
        // order number 0.
        QCOMPARE(f.value(QStringLiteral(
                     R"(SELECT regdate || regtime || save_regdate || save_regtime || '|' || sale_no
            || '|' || officeman_srl || officeman_name FROM "sale_settlement")")),
                 QStringLiteral("2024031509080720240315090807|0|2김직원"));
        QCOMPARE(w.lbltotaltab->text(), QStringLiteral("0"));
        QCOMPARE(w.txtpayprice->text(), QStringLiteral("0"));
        // the ledger shows the row, painted as a collection
        GridModel& g = w.settlementModel();
        // rowCells counts data rows from 1, while index below addresses the same row as 0. The
        // cells hold raw values; the thousands separator is added only for display.
        QCOMPARE(g.rowCells(1),
                 (QStringList{"2024-03-15", "09:08:07", "0", "0", "60000", "40000", "0", "2", "김직원"}));
        QCOMPARE(g.data(g.index(0, SettlementCol::PayPrice), Qt::DisplayRole).toString(),
                 QStringLiteral("60,000"));
        QCOMPARE(g.data(g.index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(0xFD, 0xC2, 0xC1));
        // a zero balance accepts nothing more
        f.pay(QStringLiteral("1"), QStringLiteral("0"));
        QCOMPARE(f.dialogs.shown.last().text, QStringLiteral("미수액보다 결제액이 큽니다."));
    }

    void supplierUsesPurchaseLedger()
    {
        Fixture f;
        insertPartner(
            f.db,
            {.srl = 4, .company = QStringLiteral("공급사"), .level = 112, .totalTab = 5000, .userType = 1});
        f.open(4, QStringLiteral("1"));
        f.pay(QStringLiteral("3000"), QStringLiteral("0"));
        // 5,000 - 3,000 leaves 2,000. A supplier's balance sits in the same member.total_tab as a
        // customer's; only the ledger table differs.
        QCOMPARE(f.ledger(QStringLiteral("buy_settlement")),
                 QStringList{QStringLiteral("5000>0/3000+0>2000@2")});
        QCOMPARE(countRows(f.db, QStringLiteral("sale_settlement")), 0);
        QCOMPARE(f.value(QStringLiteral(R"(SELECT total_tab FROM "member")")), QStringLiteral("2000"));
        QCOMPARE(f.form->settlementModel().cell(SettlementCol::PayPrice, 1), QStringLiteral("3000"));
    }

    // A delivery booked on the partner since the window loaded: no ledger row with stale
    // before/after values; the window shows the stored balance and says so.
    void staleBalanceRefreshes()
    {
        Fixture f;
        insertPartner(f.db, {.srl = 1, .totalTab = 100000});
        Tpaymentformf& w = f.open(1);
        // Raises the stored balance to 130,000 behind the window, which still shows 100,000.
        f.db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET total_tab = total_tab + 30000)"));
        f.pay(QStringLiteral("100,000"), QStringLiteral("0"));
        QCOMPARE(countRows(f.db, QStringLiteral("sale_settlement")), 0);
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(
            f.dialogs.shown[0].text,
            QStringLiteral("그 사이 미수잔액이 바뀌었습니다.\r바뀐 미수잔액을 확인하신 뒤 다시 입력하세요."));
        QCOMPARE(w.lbltotaltab->text(), QStringLiteral("130,000"));
        // The typed amount survives the refusal, so a second click books it against the refreshed
        // balance: 130,000 - 100,000 = 30,000. Only that save reaches the callback.
        QCOMPARE(w.txtpayprice->text(), QStringLiteral("100,000"));
        w.btnpaymentClick();
        QCOMPARE(f.ledger(), QStringList{QStringLiteral("130000>0/100000+0>30000@2")});
        QCOMPARE(f.saved, 1);
    }

    void ledgerPeriodAndKind()
    {
        Fixture f;
        insertPartner(f.db, {.srl = 1, .totalTab = 0});
        // the period is compared on regdate; the grid shows save_regdate
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_settlement" (settlement_srl, regdate, sale_no, member_srl,
            total_tab, sale_price, end_total_tab, datatype, save_regdate, save_regtime) VALUES
            (1, '20231214', 1, 1, 0, 100, 100, 0, '20231215', '100000'),
            (2, '20231215', 2, 1, 100, 200, 300, 0, '20240301', '120000'),
            (3, '20240310', 3, 1, 300, 50, 250, 1, '20240310', '090000'),
            (4, '20240315', 0, 1, 250, 0, 0, 2, '20240305', '080000'))"));
        // Row 1 drops out because its regdate is a day before the period, though its save_regdate
        // is inside. Rows 2 and 4 lie on the first and last day and stay, so both ends are
        // included. Sorted by save_regdate the rows come as 2, 4, 3, which gives the order numbers
        // 2, 0, 3.
        Tpaymentformf& w = f.open(1);
        auto orders = [&] {
            QStringList out;
            for (int r = 1; r <= w.settlementModel().lastDataRow(); ++r)
                out << w.settlementModel().cell(SettlementCol::OrderNo, r);
            return out;
        };
        QCOMPARE(orders(), (QStringList{"2", "0", "3"})); // by when recorded
        w.cbxdatatype->setCurrentIndex(1);                // 반품
        w.btnsearchClick();
        QCOMPARE(orders(), QStringList{"3"});
        w.cbxdatatype->setCurrentIndex(2); // 결제
        // Row 4 is the only payment, and its regdate of 15 March now lies past the end; its
        // save_regdate of 5 March does not bring it back.
        w.dtpdate2->setDate(QDate(2024, 3, 14));
        w.btnsearchClick();
        QCOMPARE(orders(), QStringList{QString()}); // one empty row
    }

    // A collection and a return of the same partner booked at once from two stations:
    // the ledger rows chain and the balance moves by both.
    void concurrentCollectionAndBooking()
    {
        if (!usingPostgres())
            QSKIP("needs two live connections to a server");
        Fixture f;
        insertPartner(f.db, {.srl = 1, .totalTab = 100000});
        insertGoods(f.db, {.srl = 11, .name = QStringLiteral("라면")});
        // Loaded before the other thread starts, so the window is certain to show 100,000.
        Tpaymentformf& w = f.open(1);
        std::latch booked(1);
        std::thread other([&] {
            // A Qt SQL connection belongs to the thread that opened it, so each thread opens its
            // own.
            Database db2(f.t.config());
            db2.open();
            ScriptedDialogs d2;
            Station s2(db2, d2);
            s2.StaffSrl = QStringLiteral("3");
            s2.StaffName = QStringLiteral("박직원");
            NullOrderBoard b2;
            SaleOrder ret;
            ret.memberSrl = 1;
            ret.saleType = 1;
            SaleLine line;
            line.goodsSrl = 11;
            line.goodsName = QStringLiteral("라면");
            line.price = 1000;
            line.pieces = 20;
            ret.lines = {line};
            Transaction tx(db2);
            SaveSaleOrder(s2, b2, ret); // joined: held until commit
            booked.count_down();
            // Keeps the uncommitted return open long enough for the payment to run into its lock.
            // If the commit came first, the expected values would be the same, but the waiting
            // would go untested.
            QThread::msleep(300);
            tx.commit();
        });
        booked.wait();
        // shown 100,000; the return changes it while this waits on the partner's lock
        f.pay(QStringLiteral("50,000"), QStringLiteral("0"));
        other.join();
        QCOMPARE(f.dialogs.shown.size(), 1); // balance changed
        // The return took off 20 × 1,000 = 20,000. The second click then books the 50,000 still
        // typed in and leaves 30,000.
        QCOMPARE(w.lbltotaltab->text(), QStringLiteral("80,000"));
        w.btnpaymentClick();
        QCOMPARE(f.ledger(), (QStringList{QStringLiteral("100000>20000/0+0>80000@1"),
                                          QStringLiteral("80000>0/50000+0>30000@2")}));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT total_tab FROM "member")")), QStringLiteral("30000"));

        // and the other order: the collection holds the lock while a return waits
        std::latch paid(1);
        std::thread later([&] {
            Database db2(f.t.config());
            db2.open();
            ScriptedDialogs d2;
            Station s2(db2, d2);
            NullOrderBoard b2;
            // Holds the return back until the payment is written but not yet committed.
            paid.wait();
            SaleOrder ret;
            ret.memberSrl = 1;
            ret.saleType = 1;
            SaleLine line;
            line.goodsSrl = 11;
            line.price = 1000;
            line.pieces = 5;
            ret.lines = {line};
            SaveSaleOrder(s2, b2, ret);
        });
        {
            // RecordCollection is called directly instead of through the form, so the test's own
            // transaction can stay open around it. The 30000 in the request is the balance left by
            // the first half.
            Transaction tx(f.db);
            CollectionRequest req{1, QStringLiteral("2"), 30000, 10000, 0, 2, QStringLiteral("김직원")};
            QCOMPARE(RecordCollection(f.db, req).outcome, CollectionOutcome::Saved);
            paid.count_down();
            QThread::msleep(300);
            tx.commit();
        }
        later.join();
        const QStringList chain = f.ledger();
        // mid(2) skips the two rows of the first half. The return starts from 20000 and not from
        // 30000, so it used the balance the payment left behind: 20,000 - 5 × 1,000 = 15,000.
        QCOMPARE(chain.mid(2), (QStringList{QStringLiteral("30000>0/10000+0>20000@2"),
                                            QStringLiteral("20000>5000/0+0>15000@1")}));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT total_tab FROM "member")")), QStringLiteral("15000"));
    }

    void exportLedgerCsv()
    {
        Fixture f;
        insertPartner(f.db,
                      {.srl = 1, .company = QStringLiteral(" 한빛/상회:\"본점\" "), .totalTab = 100000});
        f.db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET user_company = ' 한빛/상회:"본점" ')"));
        QTemporaryDir dir;
        Tpaymentformf& w = f.open(1);
        f.pay(QStringLiteral("60,000"), QStringLiteral("1,000"));
        // Neither level of this path exists yet, so the export has to create both.
        w.exportFolder = dir.filePath(QStringLiteral("new/folder"));
        w.btnexcel1Click();
        QCOMPARE(f.dialogs.shown.last().caption, QStringLiteral("엑셀변환"));
        // The slash, colon, quotes and outer spaces of the company name are gone; the period and
        // the selected kind follow it.
        QCOMPARE(QFileInfo(w.lastExportPath).fileName(),
                 QStringLiteral("한빛상회본점(2023-12-15~2024-03-15)전체.csv"));
        // the message names the file and offers its folder
        QCOMPARE(f.dialogs.shown.last().type, 4);
        QCOMPARE(f.dialogs.shown.last().text,
                 QStringLiteral("변환 작업이 완료 되었습니다.\r파일: ") +
                     QDir::toNativeSeparators(QFileInfo(w.lastExportPath).absoluteFilePath()) +
                     QStringLiteral("\r\r저장한 폴더를 여시겠습니까?"));
        QCOMPARE(f.dialogs.openedFolders, QStringList{QFileInfo(w.lastExportPath).absolutePath()});
        QFile file(w.lastExportPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The exact bytes are compared: a UTF-8 byte order mark, every field in quotes, CRLF line
        // ends and amounts without thousands separators. 100,000 - 60,000 - 1,000 gives the 39000.
        QCOMPARE(file.readAll(),
                 QByteArray("\xEF\xBB\xBF"
                            "\"\xEC\x9D\xBC \xEC\x9E\x90\",\"\xEC\x8B\x9C\xEA\xB0\x84\",\"\xEC\xA3\xBC"
                            "\xEB\xAC\xB8\xEB\xB2\x88\xED\x98\xB8\",\"\xEA\xB1\xB0\xEB\x9E\x98\xEA\xB8"
                            "\x88\xEC\x95\xA1\",\"\xEA\xB2\xB0\xEC\xA0\x9C\xEA\xB8\x88\xEC\x95\xA1\","
                            "\"\xED\x95\xA0\xEC\x9D\xB8\xEA\xB8\x88\xEC\x95\xA1\",\"\xEB\xAF\xB8\xEC"
                            "\x88\x98\xEA\xB8\x88\xEC\x95\xA1\",\"\xEC\x97\x85\xEB\xAC\xB4\xEA\xB5\xAC"
                            "\xEB\xB6\x84\",\"\xEC\xA7\x81\xEC\x9B\x90\xEB\xAA\x85\"\r\n"
                            "\"2024-03-15\",\"09:08:07\",\"0\",\"0\",\"60000\",\"1000\",\"39000\",\"2\","
                            "\"\xEA\xB9\x80\xEC\xA7\x81\xEC\x9B\x90\"\r\n"));
        file.close();

        // LibreOffice reads the Korean text and the numbers as numbers
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // The checks above have already run by now, so a missing LibreOffice skips only the
        // conversion.
        if (soffice.isEmpty())
            QSKIP("LibreOffice is not installed");
        QTemporaryDir out;
        // A plain name in a directory of its own makes the result predictable: ledger.csv becomes
        // ledger.html.
        QFile::copy(w.lastExportPath, out.filePath(QStringLiteral("ledger.csv")));
        QProcess lo;
        lo.setWorkingDirectory(out.path());
        // The private profile keeps this run apart from a LibreOffice the user may have open. In
        // the filter, 44 and 34 are the character codes of the comma and the double quote that the
        // export writes.
        lo.start(soffice,
                 {QStringLiteral("-env:UserInstallation=file://") + out.filePath(QStringLiteral("profile")),
                  QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                  QStringLiteral("html:HTML (StarCalc)"), QStringLiteral("--infilter=CSV:44,34,76,1"),
                  QStringLiteral("ledger.csv")});
        QVERIFY(lo.waitForFinished(120000));
        QFile html(out.filePath(QStringLiteral("ledger.html")));
        // If the conversion wrote no file, opening fails and the program's error output becomes
        // the test message.
        QVERIFY2(html.open(QIODevice::ReadOnly), lo.readAllStandardError().constData());
        const QString page = QString::fromUtf8(html.readAll());
        QVERIFY(page.contains(QStringLiteral("미수금액")));
        QVERIFY(page.contains(QStringLiteral("김직원")));
        // numbers are right-aligned number cells with their value
        QVERIFY(page.contains(QStringLiteral("sdval=\"60000\"")));
        QVERIFY(page.contains(QStringLiteral("sdval=\"39000\"")));
    }

    void exportFailureIsReported()
    {
        Fixture f;
        insertPartner(f.db, {.srl = 1, .totalTab = 0});
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Tpaymentformf& w = f.open(1);
        w.exportFolder = dir.filePath(QStringLiteral("file/sub")); // a file stands in the way
        w.btnexcel1Click();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].type, 3);
        // Only the beginning is compared, which leaves the rest of the message free to vary.
        QVERIFY(f.dialogs.shown[0].text.startsWith(QStringLiteral("파일을 저장하지 못했습니다.")));
        // An export that fails must not leave a path behind as if a file had been written.
        QVERIFY(w.lastExportPath.isEmpty());
    }
};

QTEST_MAIN(TestCollections)
#include "test_collections.moc"
