/*
 * Drives the postcode, partner search and sale history windows, and then the grid's file export,
 * without anyone at the screen. Each database slot builds its own PartnerFixture, inserts rows by
 * SQL, calls the windows' click handlers directly and reads the result from their grid models, so
 * no rows pass from one slot to the next. The windows are given their partner and first call
 * FormShow, which loads the first rows, before any handler is called. The export slot needs no
 * database; it carries one small grid through CSV and XLSX, and then through LibreOffice where
 * that is installed.
 */
#include "core/grid_export.h"
#include "core/grid_model.h"
#include "core/text.h"
#include "partner_fixture.h"
#include "partners/company_sale_window.h"
#include "partners/member_search_window.h"
#include "partners/partner_lookup.h"
#include "partners/zipcode_window.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

class TestLookupHistory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void addressLookupCopiesIntoTarget()
    {
        PartnerFixture f;
        // The keyword 역삼 occurs in the dong of the first row and in the gugun of the third, so the
        // column that was searched shows in the row count. The blanks around 역삼동 and 역삼아파트 must be
        // gone once the row is in the grid.
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "zipcode" (zipcode, sido, gugun, dong, ri, bldg, st_bunji, ed_bunji)
            VALUES ('135-080', '서울', '강남구', '역삼동 ', '', ' 역삼아파트 ', '10', '25'),
                   ('463-010', '경기', '성남시 분당구', '정자동', '', '', '1', '99'),
                   ('999-999', '부산', '역삼구', '가나동', '', '', '', ''))"));
        QLineEdit zip, sido, gugun, dong, ri, bunji, apt;
        bunji.setText(QStringLiteral("old 1-2"));
        // The target fields are passed by position: zip, sido, gugun, dong, ri, bunji, apt. They
        // are declared before the window and so outlive it, which matters because btnokClick
        // writes through these pointers.
        Tzipcodef w(f.station, {&zip, &sido, &gugun, &dong, &ri, &bunji, &apt});
        w.btnsearchClick(); // empty keyword: nothing
        QVERIFY(w.zipModel().rowIsEmpty(1));
        w.txtkeyword->setText(QStringLiteral("역삼"));
        w.btnsearchClick();
        QCOMPARE(w.zipModel().dataRowCount(), 1); // by neighbourhood, not district
        QCOMPARE(w.zipModel().rowCells(1),
                 (QStringList{"", "135-080", "서울", "강남구", "역삼동", "", "역삼아파트", "10", "25"}));
        w.btnokClick();
        // The hyphen is dropped on the way to the field: 135-080 in the grid becomes 135080.
        QCOMPARE(zip.text(), QStringLiteral("135080"));
        // The lot field started as "old 1-2" and must end up empty. The range 10 to 25 of the
        // chosen row is not copied into it.
        QCOMPARE((QStringList{sido.text(), gugun.text(), dong.text(), bunji.text(), apt.text()}),
                 (QStringList{"서울", "강남구", "역삼동", "", "역삼아파트"}));

        Tzipcodef byDistrict(f.station, {&zip, &sido, &gugun, &dong, &ri, &bunji, &apt});
        // With the box checked the keyword is matched against the district: 성남 stands in the gugun
        // of the second row and in no dong.
        byDistrict.chkgugun->setChecked(true);
        byDistrict.txtkeyword->setText(QStringLiteral("성남"));
        byDistrict.btnsearchClick();
        QCOMPARE(byDistrict.zipModel().cell(ZipCol::Dong, 1), QStringLiteral("정자동"));

        // copying the empty row of a window without a search empties the fields
        Tzipcodef empty(f.station, {&zip, &sido, &gugun, &dong, &ri, &bunji, &apt});
        // The fields still hold the address from the first window, since byDistrict never
        // confirmed, so it is this click that empties them.
        empty.btnokClick();
        QVERIFY(zip.text().isEmpty() && sido.text().isEmpty() && apt.text().isEmpty());
    }

    void partnerSearchPicksACustomer()
    {
        PartnerFixture f;
        // 0x7f sets all seven weekday bits, while partner 2 has none. When the second search
        // replaces the rows, any mark left from partner 1 would show in partner 2's row.
        insertPartner(f.db,
                      {.srl = 1, .company = QStringLiteral("한빛상회"), .tel = "0311", .weekdays = 0x7f});
        insertPartner(f.db, {.srl = 2, .company = QStringLiteral("한빛마트"), .tel = "0312", .weekdays = 0});
        // The name also starts with 한빛, but user type 1 marks a supplier, which keeps it out of
        // the count of two.
        insertPartner(f.db, {.srl = 3, .company = QStringLiteral("한빛공급"), .level = 112, .userType = 1});
        Tmembersearchf w(f.station, QStringLiteral("한빛"));
        w.FormShow();
        GridModel& m = w.memberModel();
        QCOMPARE(m.dataRowCount(), 2); // customers only
        QCOMPARE(m.cell(SearchCol::LevelCode, 1), QStringLiteral("75"));
        // a narrower search leaves no weekday marks behind
        w.txtkeyword->setText(QStringLiteral("한빛마"));
        w.btnsearchClick();
        QCOMPARE(m.dataRowCount(), 1);
        // Columns 11 to 17 are the seven weekday marks.
        QCOMPARE(m.rowCells(1).mid(11, 7), QStringList(7, QString()));
        w.txtkeyword->setText(QStringLiteral("없는"));
        w.btnsearchClick();
        w.btnokClick(); // nothing found: nothing chosen, still open
        QCOMPARE(w.chosenSrl, 0);
        QCOMPARE(w.result(), 0);
        // The same keyword field also finds a partner by telephone: 0311 belongs to partner 1.
        w.txtkeyword->setText(QStringLiteral("0311"));
        w.btnsearchClick();
        w.grdmemberDblClickCell(1, 1);
        QCOMPARE(w.chosenSrl, 1);
        QCOMPARE(w.chosenCompany, QStringLiteral("한빛상회"));
    }

    void historyRowsLinesAndKinds()
    {
        PartnerFixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("한빛상회")});
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_master" (regdate, sale_no, sale_name, member_srl, sale_type)
            VALUES ('20240315', 1, '라면 외 1건', 1, 0), ('20240315', 2, '라면', 1, 1))"));
        // Order 1 comes to 20 × 1,000 + 7 × 900 = 26,300, the sale_price of its settlement row
        // below.
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_detail" (regdate, sale_no, detail_no, goods_srl, goods_name,
            delivery_quantity, delivery_price, box_in_ea, ball_in_ea) VALUES
            ('20240315', 1, 1, 11, '라면', 20, 1000, 20, 5), ('20240315', 1, 2, 12, '우동', 7, 900, 0, 5),
            ('20240315', 2, 1, 11, '라면', 3, 1000, 20, 5))"));
        // The datatype selects the kind: 0 delivery, 1 return, 2 collection. The balance runs 0 +
        // 26,300 = 26,300, then − 3,000 = 23,300, then − 20,000 = 3,300. The collection has
        // sale_no 0 and so no order to take a name from; its content reads 입금.
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "sale_settlement" (settlement_srl, regdate, sale_no, member_srl,
            total_tab, sale_price, pay_price, end_total_tab, datatype, save_regdate, save_regtime) VALUES
            (1, '20240315', 1, 1, 0, 26300, 0, 26300, 0, '20240315', '090000'),
            (2, '20240315', 2, 1, 26300, 3000, 0, 23300, 1, '20240315', '100000'),
            (3, '20240315', 0, 1, 23300, 0, 20000, 3300, 2, '20240315', '110000'))"));
        Tcompanysalef w(f.station);
        // The partner has to be set before FormShow, which loads the history at once.
        w.setPartner(1, QStringLiteral("한빛상회"), QStringLiteral("2"));
        w.FormShow();
        GridModel& m = w.masterModel();
        QCOMPARE(m.dataRowCount(), 3);
        auto contentKind = [&](int r) -> QString {
            return m.cell(HistoryCol::Content, r) + u'/' + m.cell(HistoryCol::Kind, r);
        };
        QCOMPARE(contentKind(1), QStringLiteral("라면 외 1건/출고"));
        QCOMPARE(contentKind(2), QStringLiteral("라면/반품"));
        QCOMPARE(contentKind(3), QStringLiteral("입금/수금"));
        // cell() counts data rows from 1, but a model index counts from 0, so index row 0 is the
        // row that cell() calls 1.
        QCOMPARE(m.data(m.index(0, HistoryCol::TradePrice), Qt::DisplayRole).toString(),
                 QStringLiteral("26,300"));
        QCOMPARE(m.data(m.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(0xE3, 0xEE, 0xFD));
        QCOMPARE(m.data(m.index(2, 0), Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0xF4, 0xE8));
        // the last row (a collection) is selected and has no lines
        QVERIFY(w.detailModel().rowIsEmpty(1));
        // The arguments are column, then row: this is row 1, the delivery with two lines. Row 3 is
        // the collection, which has none.
        w.grdmasterClickCell(3, 1);
        GridModel& d = w.detailModel();
        QCOMPARE(d.dataRowCount(), 2);
        // one case of 20 shows 1 under 박 스; 7 with packs of 5 is 1 pack and 2 pieces
        QCOMPARE(d.rowCells(1).mid(HistoryLineCol::Cases, 3), (QStringList{"1", "0", "0"}));
        // box_in_ea is 0 for this line, so no cases are split off and the whole quantity goes on
        // to packs.
        QCOMPARE(d.rowCells(2).mid(HistoryLineCol::Cases, 3), (QStringList{"0", "1", "2"}));

        // setChecked does not emit clicked, so the handler that filters the rows is called by
        // hand. Of the three rows just the collection remains.
        w.rdosettlement->setChecked(true);
        w.rdoallClick();
        QCOMPARE(m.dataRowCount(), 1);
        // a "to" date before the "from" date does not reload
        w.dtpdate1->setDate(QDate(2024, 3, 16));
        // A reload from the 16th on would drop the collection of the 15th, so the row that is
        // still there shows that none took place.
        w.dtpdate1CloseUp();
        QCOMPARE(m.dataRowCount(), 1);
    }

    // A partner chosen by name brings its own kind, whatever the opener's was.
    void historyKindFollowsChosenPartner()
    {
        PartnerFixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("가게")});
        insertPartner(f.db, {.srl = 5, .company = QStringLiteral("공급사"), .level = 112, .userType = 1});
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "buy_master" (regdate, buy_no, buy_name, member_srl, buy_type)
                                           VALUES ('20240315', 4, '원료', 5, 0))"));
        // The supplier side is read from the buy_ tables. Here datatype 0 shows as 입고 and 2 as 결제,
        // where a customer's rows read 출고 and 수금.
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "buy_settlement" (settlement_srl, regdate, buy_no, member_srl,
            buy_price, end_total_tab, datatype, save_regdate, save_regtime) VALUES
            (1, '20240315', 4, 5, 700, 700, 0, '20240315', '080000'),
            (2, '20240315', 0, 5, 0, 0, 2, '20240315', '090000'))"));
        Tcompanysalef w(f.station);
        w.setPartner(1, QStringLiteral("가게"), QStringLiteral("2"));
        w.FormShow();
        w.txtkeyword->setText(QStringLiteral("없는곳"));
        w.txtkeywordEnter();
        QCOMPARE(f.dialogs.shown.last().text, QStringLiteral("조회하신 거래처가 없습니다."));
        // 공급 matches one partner, which is taken directly; the stub for the search window is
        // installed further down.
        w.txtkeyword->setText(QStringLiteral("공급"));
        w.txtkeywordEnter();
        QCOMPARE(w.partnerSrl(), 5);
        QCOMPARE(w.partnerKind(), QStringLiteral("1"));
        QCOMPARE(w.masterModel().cell(HistoryCol::Content, 1) + u'/' +
                     w.masterModel().cell(HistoryCol::Kind, 1),
                 QStringLiteral("원료/입고"));
        QCOMPARE(w.masterModel().cell(HistoryCol::Kind, 2), QStringLiteral("결제"));

        // several matches go through the search window
        insertPartner(f.db, {.srl = 6, .company = QStringLiteral("가게2")});
        // Stands in for the modal loop, which would block the test. The cast relies on the handler
        // opening nothing but a Tmembersearchf here, and the returned 1 tells the handler that a
        // partner was chosen.
        w.execDialog = [](QDialog& d) {
            auto& s = static_cast<Tmembersearchf&>(d);
            s.FormShow();
            s.setCurrentRow(2);
            s.btnokClick();
            return 1;
        };
        w.txtkeyword->setText(QStringLiteral("가게"));
        w.txtkeywordEnter();
        QCOMPARE(w.partnerSrl(), 6);
        QCOMPARE(w.partnerKind(), QStringLiteral("2"));
        QCOMPARE(w.txtkeyword->text(), QStringLiteral("가게2"));
    }

    void exportFileNamesAndXlsx()
    {
        // The nine characters that Windows forbids in file names, the tab, and the dot and blank
        // at the end are removed, which leaves the eleven letters a to k.
        QCOMPARE(CleanFileName(QStringLiteral("a<b>c:d\"e/f\\g|h?i*j\tk. ")), QStringLiteral("abcdefghijk"));
        // CON is a reserved device name on Windows even with an extension, hence the underscore in
        // front.
        QCOMPARE(CleanFileName(QStringLiteral("con.csv")), QStringLiteral("_con.csv"));
        QCOMPARE(CleanFileName(QStringLiteral("한빛(2024-01-01~2024-03-31)전체.csv")),
                 QStringLiteral("한빛(2024-01-01~2024-03-31)전체.csv"));
        QTemporaryDir dir;
        QVERIFY(EnsureFolder(dir.filePath(QStringLiteral("a/b"))));

        GridModel g(4);
        g.setHeaders({QStringLiteral("상 호"), QStringLiteral("전화번호"), QStringLiteral("미수금액"),
                      QStringLiteral("숨김")});
        // Width 0 hides the column, and a hidden column must appear in neither the CSV text nor
        // the workbook.
        g.setColumnWidth(3, 0);
        g.setColumnAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        g.setDataRows(
            {{QStringLiteral("한빛, \"본점\""), QStringLiteral("0311112222"), QStringLiteral("1234567"), "x"},
             {QStringLiteral("줄\n바꿈"), QStringLiteral("02"), QStringLiteral("-5"), "y"}});
        g.displayText = [](int col, int, const QString& t) -> QString {
            return col == 2 ? FormatThousands(t) : t;
        };
        // The text opens with a UTF-8 byte order mark, each field is quoted and inner quotes are
        // doubled. Rows end in CR LF, while the break inside a cell stays a bare LF. The amount
        // appears as displayed, 1,234,567.
        QCOMPARE(g.csvText(),
                 QByteArray("\xEF\xBB\xBF\"\xEC\x83\x81 \xED\x98\xB8\",\"\xEC\xA0\x84\xED\x99\x94\xEB\xB2"
                            "\x88\xED\x98\xB8\",\"\xEB\xAF\xB8\xEC\x88\x98\xEA\xB8\x88\xEC\x95\xA1\"\r\n"
                            "\"\xED\x95\x9C\xEB\xB9\x9B, \"\"\xEB\xB3\xB8\xEC\xA0\x90\"\"\",\"0311112222\","
                            "\"1,234,567\"\r\n\"\xEC\xA4\x84\n\xEB\xB0\x94\xEA\xBF\x88\",\"02\",\"-5\"\r\n"));
        const QString xlsx = dir.filePath(QStringLiteral("a/b/list.xlsx"));
        QVERIFY(ExportXlsx(g, xlsx));
        QString error;
        // The folder "missing" was never created, so the export must return false and give a
        // reason.
        QVERIFY(!ExportXlsx(g, dir.filePath(QStringLiteral("missing/list.xlsx")), &error));
        QVERIFY(!error.isEmpty());

        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice is not installed");
        QProcess lo;
        lo.setWorkingDirectory(dir.filePath(QStringLiteral("a/b")));
        // The profile inside the temporary folder keeps this run apart from the user's own
        // LibreOffice settings and from an instance already running.
        lo.start(soffice,
                 {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                  QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                  QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false"),
                  QStringLiteral("list.xlsx")});
        QVERIFY(lo.waitForFinished(120000));
        QFile csv(dir.filePath(QStringLiteral("a/b/list.csv")));
        QVERIFY2(csv.open(QIODevice::ReadOnly), lo.readAllStandardError().constData());
        // numbers are stored as numbers (their raw value), the telephone stays text
        const QString text = QString::fromUtf8(csv.readAll());
        // Had the telephone been stored as a number, its leading zero would be lost here. The
        // amount comes back as 1234567, without the separators of the display text.
        QCOMPARE(
            text,
            QStringLiteral(
                "상 호,전화번호,미수금액\n\"한빛, \"\"본점\"\"\",0311112222,1234567\n\"줄\n바꿈\",02,-5\n"));
    }
};

// The windows need a QApplication, which QTEST_MAIN creates when Qt Widgets is in use. The moc
// file is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestLookupHistory)
#include "test_lookup_history.moc"
