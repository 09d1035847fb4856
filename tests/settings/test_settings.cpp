// The settings window's two pages: the PC's printer, TMS and rack rows, and the staff
// records with their passwords and telephone numbers.

#include "core/staff_password.h"
#include "partners/partner_fixture.h"
#include "printing/receipt_output.h"
#include "settings/officeman_form_window.h"
#include "settings/setup_store.h"
#include "settings/setup_window.h"
#include "ui/grid.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <latch>
#include <thread>

using namespace velmora;
using namespace velmora::test;

namespace {

// Drives the settings window and the staff form without a user: a test seeds database rows, builds
// the form on the fixture's station, calls FormShow to load, types into the widgets and calls the
// button handler directly. Results are then read back from four places: the database, the station
// object in memory, the ini file and the list of dialogs the fixture records. FormShow has to come
// before the typing, because it fills the fields from the stored rows. The refusal tests check
// that the stored data stayed as it was as well as the message text. The tests that open a form
// build their own fixture, so nothing carries over from one to the next.
const QString kPc1 = QStringLiteral("00-11-22-33-44-55");
// A second workstation that no test logs in from. Its rows show whether a save touched only the
// current PC's setting or the setting of all PCs.
const QString kPc2 = QStringLiteral("66-77-88-99-AA-BB");

// Adds to the partner fixture a temporary folder for the ini file and the setup rows the window
// loads. Forms must be declared after the fixture in a test, since they work on its station and
// have to be destroyed first.
struct SettingsFixture : PartnerFixture
{
    QTemporaryDir dir;
    // Initialised from dir, so dir must stay declared above it; members are built in declaration
    // order.
    QString ini = dir.filePath(QStringLiteral("wexa_cver.ini"));

    // Seeds the same three rows for both PCs, with the PC's id in setup_srl, and then the rows
    // that belong to no PC, which use fixed values such as 'TMS' or '0' there.
    SettingsFixture()
    {
        station.WorkstationId = kPc1;
        for (const QString& pc : {kPc1, kPc2})
            db.ExecCommand(
                QStringLiteral(R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1, setup_key2,
                setup_key3, setup_key4) VALUES ('billprint', :vpc, '없음', 'br115200', 'DIRECT', '0'),
                ('a4preview', :vpc, '사용안함', '', '', ''), ('labelprint', :vpc, 'N', '80', '40', ''))"),
                {{"vpc", pc}});
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1, setup_key2)
            VALUES ('tmsserverip', 'TMS', '', ''), ('rackrow', '0', '4', ''), ('outserverip', 'TMS', '10.0.0.9', '7000'))"));
    }

    // Reads one setup column as text. The key number, 1 to 4 here, is put into the column name
    // with arg() because a bound parameter can stand for a value but not for a column; part and
    // srl are bound normally.
    QString setup(const QString& part, const QString& srl, int key)
    {
        return value(QStringLiteral(R"(SELECT setup_key%1 FROM "Tsystem_setup"
                                       WHERE setup_part = :vpart AND setup_srl = :vsrl)")
                         .arg(key),
                     {{"vpart", part}, {"vsrl", srl}});
    }
};

// Selects an entry by its exact text, as a user would from the list.
void choose(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    // A missing text gives index -1, which would silently clear the box. QVERIFY2 returns from
    // this helper only: the test is marked as failed, but the caller goes on with its next line.
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

} // namespace

// Qt Test runs the private slots one by one. A slot with a partner named with the suffix _data is
// run once for each row that partner adds, and QFETCH picks up the row's values by column name.
class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // FormShow is left out on purpose: the boxes must already hold a valid choice after the
    // constructor alone. The label box shows a code with its meaning, "N:사용안함", while the database
    // row holds just the code "N".
    void defaultsBeforeLoad()
    {
        SettingsFixture f;
        Tsetupf w(f.station, f.ini);
        QCOMPARE(w.cbxprintcom1->currentText(), QStringLiteral("없음"));
        QCOMPARE(w.cbxprintspeed1->currentText(), QStringLiteral("br115200"));
        QCOMPARE(w.cbxprintout1->currentText(), QStringLiteral("DIRECT"));
        QCOMPARE(w.cbxprintline1->currentText(), QStringLiteral("0"));
        QCOMPARE(w.cbxa4preview->currentText(), QStringLiteral("사용안함"));
        QCOMPARE(w.cbxlabelprint1->currentText(), QStringLiteral("N:사용안함"));
    }

    // Follows one full save through the database, the station in memory and the ini file, and then
    // loads it all again in a second window.
    void saveStoresRowsAndAppliesThem()
    {
        SettingsFixture f;
        Tsetupf w(f.station, f.ini);
        w.FormShow();
        // Both values come from the fixture's rows, which proves that FormShow loaded them before
        // anything is typed over.
        QCOMPARE(w.txtrackrow1->text(), QStringLiteral("4"));
        QCOMPARE(w.txttmsport->text(), QStringLiteral("7000"));
        choose(w.cbxprintcom1, QStringLiteral("LPT1"));
        choose(w.cbxprintspeed1, QStringLiteral("br9600"));
        choose(w.cbxprintline1, QStringLiteral("3"));
        choose(w.cbxa4preview, QStringLiteral("사용"));
        choose(w.cbxlabelprint1, QStringLiteral("Y:사용함"));
        // The blanks around this value and around the address below must be gone in storage: " 100
        // " is expected back as "100".
        w.txtlabelwidth1->setText(QStringLiteral(" 100 "));
        w.txtlabelheight1->setText(QStringLiteral("50"));
        w.txttmsserverip->setText(QStringLiteral(" 192.168.0.7 "));
        w.txttmsport->setText(QStringLiteral("7100"));
        // Letters in the rack field do not stop the save, unlike letters in the port field. The
        // stored "4" is expected to survive, whereas a number out of range, such as 100, is
        // refused in valuesOutOfRangeAreRefused.
        w.txtrackrow1->setText(QStringLiteral("abc"));
        w.txtbilldevice->setText(QStringLiteral("tcp://10.0.0.31"));
        w.txta4output->setText(QStringLiteral("pdf:/tmp/a4.pdf"));
        // The shop row goes in after FormShow and before the save. The two business fields typed
        // next are checked further down through the second window, where the first must come back
        // without its blanks.
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "Tshop_setup" (shop_srl, shop_name) VALUES (1, '벨모라'))"));
        w.txtuptae->setText(QStringLiteral(" 도소매 "));
        w.txtjongmok->setText(QStringLiteral("식품"));
        w.btnokClick();

        // Exactly one dialog means that the save ran through with no warning beside the success
        // message.
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("기본설정"));
        QCOMPARE(f.dialogs.shown[0].type, 1);
        QCOMPARE(f.dialogs.shown[0].text, QStringLiteral("설정이 저장되었습니다."));
        QCOMPARE(f.setup(QStringLiteral("billprint"), kPc1, 1), QStringLiteral("LPT1"));
        QCOMPARE(f.setup(QStringLiteral("billprint"), kPc1, 2), QStringLiteral("br9600"));
        QCOMPARE(f.setup(QStringLiteral("billprint"), kPc1, 4), QStringLiteral("3"));
        QCOMPARE(f.setup(QStringLiteral("billprint"), kPc2, 1),
                 QStringLiteral("없음")); // another PC's own row
        QCOMPARE(f.setup(QStringLiteral("a4preview"), kPc1, 1), QStringLiteral("사용"));
        QCOMPARE(f.setup(QStringLiteral("a4preview"), kPc2, 1),
                 QStringLiteral("사용")); // one setting for all
        // Only the code before the colon is stored: "Y:사용함" becomes "Y".
        QCOMPARE(f.setup(QStringLiteral("labelprint"), kPc1, 1), QStringLiteral("Y"));
        QCOMPARE(f.setup(QStringLiteral("labelprint"), kPc1, 2), QStringLiteral("100"));
        QCOMPARE(f.setup(QStringLiteral("tmsserverip"), QStringLiteral("TMS"), 1),
                 QStringLiteral("192.168.0.7"));
        QCOMPARE(f.setup(QStringLiteral("outserverip"), QStringLiteral("TMS"), 2), QStringLiteral("7100"));
        QCOMPARE(f.setup(QStringLiteral("outserverip"), QStringLiteral("TMS"), 1),
                 QStringLiteral("10.0.0.9"));
        // The "abc" typed above left the old number in place.
        QCOMPARE(f.setup(QStringLiteral("rackrow"), QStringLiteral("0"), 1), QStringLiteral("4"));
        // The receipt and label settings reach the running station at once, without a restart. The
        // A4 preview setting is the exception among those checked here.
        QCOMPARE(f.station.BillPort, QStringLiteral("LPT1"));
        QCOMPARE(f.station.BillExtraLines, QStringLiteral("3"));
        QCOMPARE(f.station.LabelUse, QStringLiteral("Y"));
        QCOMPARE(f.station.LabelWidth, QStringLiteral("100"));
        QCOMPARE(f.station.A4Preview, QStringLiteral("사용안함")); // until the next start

        // Device addresses are kept in the ini file of the PC and not in the setup table, so they
        // are read back through QSettings under the PRINTER group.
        QSettings file(f.ini, QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("PRINTER/Velmora1")).toString(),
                 QStringLiteral("tcp://10.0.0.31"));
        QCOMPARE(file.value(QStringLiteral("PRINTER/A4")).toString(), QStringLiteral("pdf:/tmp/a4.pdf"));

        // A fresh window has none of the typed text left in its widgets, so what it shows after
        // FormShow must come from storage.
        Tsetupf again(f.station, f.ini);
        again.FormShow();
        QCOMPARE(again.cbxprintcom1->currentText(), QStringLiteral("LPT1"));
        QCOMPARE(again.cbxlabelprint1->currentText(), QStringLiteral("Y:사용함"));
        QCOMPARE(again.txtbilldevice->text(), QStringLiteral("tcp://10.0.0.31"));
        QCOMPARE(again.txtuptae->text(), QStringLiteral("도소매"));
        QCOMPARE(again.txtjongmok->text(), QStringLiteral("식품"));
    }

    // The TMS address is refused with a wire separator in it; nothing is saved.
    void tmsAddressWithASeparatorIsRefused()
    {
        SettingsFixture f;
        Tsetupf w(f.station, f.ini);
        w.FormShow();
        w.txttmsserverip->setText(QStringLiteral("10.0.0.1^7"));
        // A valid change in another field. If the check ran field by field while saving, this 6
        // could be stored although the address is refused; the last count below rules that out.
        w.txtrackrow1->setText(QStringLiteral("6"));
        w.btnokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].text,
                 QStringLiteral("TMS 서버 아이피: 장치 통신의 구분 문자 \"^\"는 쓸 수 없습니다"));
        // Searches the whole table and not just the 'tmsserverip' row, so the refused address may
        // not turn up under any other setup part either.
        QCOMPARE(f.value(QStringLiteral(
                     R"(SELECT COUNT(*) FROM "Tsystem_setup" WHERE setup_key1 = '10.0.0.1^7')")),
                 QStringLiteral("0"));
        QCOMPARE(
            f.value(QStringLiteral(
                R"(SELECT COUNT(*) FROM "Tsystem_setup" WHERE setup_part = 'rackrow' AND setup_key1 = '6')")),
            QStringLiteral("0"));
    }

    // A stored port that the box does not list falls back to the default entry for that box alone.
    // COM11 shows as "없음", while the output mode from the same row, OPOS, is on the list and is
    // loaded as stored.
    void portNotOfferedKeepsDefault()
    {
        SettingsFixture f;
        f.db.ExecCommand(
            QStringLiteral(R"(UPDATE "Tsystem_setup" SET setup_key1 = 'COM11', setup_key3 = 'OPOS'
                                           WHERE setup_part = 'billprint' AND setup_srl = :vpc)"),
            {{"vpc", kPc1}});
        Tsetupf w(f.station, f.ini);
        w.FormShow();
        QCOMPARE(w.cbxprintcom1->currentText(), QStringLiteral("없음"));
        QCOMPARE(w.cbxprintout1->currentText(), QStringLiteral("OPOS"));
    }

    // The serial port is opened on save: a COM port whose device is missing switches
    // receipt printing off at once instead of at the next start.
    void savedComPortIsOpenedAtOnce()
    {
        SettingsFixture f;
        // Declared before the window so that it outlives it; the station only holds a pointer to
        // it.
        StationPrinters printers;
        f.station.printers = &printers;
        Tsetupf w(f.station, f.ini);
        w.FormShow();
        choose(w.cbxprintcom1, QStringLiteral("COM3"));
        // The path lies inside the fixture's temporary folder, where no such file was created, so
        // opening the port is bound to fail on any machine.
        w.txtcomdevice->setText(f.dir.filePath(QStringLiteral("no-such-tty")));
        w.btnokClick();
        // The warning is the second dialog, so the failed opening does not take the place of the
        // first message.
        QCOMPARE(f.dialogs.shown.size(), 2);
        QCOMPARE(f.dialogs.shown[1].type, 2);
        QCOMPARE(f.dialogs.shown[1].text,
                 QStringLiteral("영수증 프린터 포트(COM3)를 열 수 없어 영수증 출력을 껐습니다.\r"
                                "프린터 연결과 포트 장치를 확인한 뒤 다시 저장하세요."));
        // The database keeps the chosen COM3, and just the running station is switched to "없음".
        // Once the device is connected, saving again can open the port without choosing it anew.
        QCOMPARE(f.setup(QStringLiteral("billprint"), kPc1, 1), QStringLiteral("COM3"));
        QCOMPARE(f.station.BillPort, QStringLiteral("없음"));
        // The device path is registered for COM3 even though opening it failed.
        QCOMPARE(printers.routes().serialDevice(QStringLiteral("COM3")),
                 f.dir.filePath(QStringLiteral("no-such-tty")));
        QVERIFY(!printers.billprint1().isOpen());
    }

    // The values sit on or past the edges of the allowed ranges: 0 is just below 1, 100 just above
    // 99. An empty width is refused, while an empty port is accepted, as tmsPortRow shows.
    void valuesOutOfRangeAreRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString label = QStringLiteral("가로크기(mm)에는 1에서 999까지의 숫자를 입력하세요.");
        QTest::newRow("width letters") << "width"
                                       << "abc" << label;
        QTest::newRow("width zero") << "width"
                                    << "0" << label;
        QTest::newRow("width empty") << "width"
                                     << "" << label;
        QTest::newRow("height negative") << "height"
                                         << "-5"
                                         << "세로크기(mm)에는 1에서 999까지의 숫자를 입력하세요.";
        // 12345678901234567890 is larger than the highest signed 64-bit number,
        // 9223372036854775807. It must be refused with the range message and not wrap round or be
        // taken for text that is no number.
        QTest::newRow("rack 20 digits") << "rack"
                                        << "12345678901234567890"
                                        << "선반 칸 갯수에는 1에서 99까지의 숫자를 입력하세요.";
        QTest::newRow("rack 100") << "rack"
                                  << "100"
                                  << "선반 칸 갯수에는 1에서 99까지의 숫자를 입력하세요.";
        QTest::newRow("rack negative") << "rack"
                                       << "-3"
                                       << "선반 칸 갯수에는 1에서 99까지의 숫자를 입력하세요.";
        QTest::newRow("port too large") << "port"
                                        << "70000"
                                        << "TMS 서버 포트에는 1에서 65535까지의 숫자를 입력하세요.";
        QTest::newRow("port letters") << "port"
                                      << "tms"
                                      << "TMS 서버 포트에는 1에서 65535까지의 숫자를 입력하세요.";
    }
    // One bad field must hold back the whole save, including the valid changes made beside it.
    void valuesOutOfRangeAreRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        SettingsFixture f;
        Tsetupf w(f.station, f.ini);
        w.FormShow();
        // These two changes are valid, one bound for the database and one for the ini file. They
        // are there so that a partial save would be noticed in either place.
        choose(w.cbxprintline1, QStringLiteral("3"));
        w.txtbilldevice->setText(QStringLiteral("tcp://10.0.0.31"));
        // Any field name other than the three listed ends up at the port field, so a new kind of
        // row needs its own branch here.
        QLineEdit* edit = field == u"width"    ? w.txtlabelwidth1
                          : field == u"height" ? w.txtlabelheight1
                          : field == u"rack"   ? w.txtrackrow1
                                               : w.txttmsport;
        edit->setText(typed);
        w.btnokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("기본설정"));
        QCOMPARE(f.dialogs.shown[0].text, message);
        QCOMPARE(f.setup(QStringLiteral("billprint"), kPc1, 4), QStringLiteral("0")); // nothing stored
        // The label setting is still "N" in this test, so the width is checked even when label
        // printing is switched off.
        QCOMPARE(f.setup(QStringLiteral("labelprint"), kPc1, 2), QStringLiteral("80"));
        QCOMPARE(f.setup(QStringLiteral("rackrow"), QStringLiteral("0"), 1), QStringLiteral("4"));
        QCOMPARE(f.setup(QStringLiteral("outserverip"), QStringLiteral("TMS"), 2), QStringLiteral("7000"));
        QVERIFY(!QSettings(f.ini, QSettings::IniFormat).contains(QStringLiteral("PRINTER/Velmora1")));
    }

    // The port goes into the row the link reads: made when missing, the first of several,
    // and left alone when the field is empty.
    void tmsPortRow_data()
    {
        QTest::addColumn<QString>("rows"); // 'outserverip' rows before: srl:address:port, ...
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("after");
        // With no row to update, a new one is made under 'TMS', and it takes the address typed in
        // the window as well as the port.
        QTest::newRow("row missing") << ""
                                     << "7100"
                                     << "TMS:192.168.0.7:7100";
        QTest::newRow("row there") << "TMS:10.0.0.9:7000"
                                   << "7100"
                                   << "TMS:10.0.0.9:7100";
        QTest::newRow("empty field") << "TMS:10.0.0.9:7000"
                                     << ""
                                     << "TMS:10.0.0.9:7000";
        QTest::newRow("empty field, no row") << ""
                                             << ""
                                             << "";
        // B is inserted before A, so "first" is shown to mean the lowest setup_srl and not the
        // oldest row: A changes from port 1 to 7100, and B keeps port 2.
        QTest::newRow("first of two") << "B:10.0.0.2:2,A:10.0.0.1:1"
                                      << "7100"
                                      << "A:10.0.0.1:7100,B:10.0.0.2:2";
    }
    void tmsPortRow()
    {
        QFETCH(QString, rows);
        QFETCH(QString, port);
        QFETCH(QString, after);
        SettingsFixture f;
        // Removes the fixture's own row so that the table holds exactly what the test row
        // describes.
        f.db.ExecCommand(QStringLiteral(R"(DELETE FROM "Tsystem_setup" WHERE setup_part = 'outserverip')"));
        // SkipEmptyParts makes an empty description yield no rows; without it one empty part would
        // remain, and p[1] below would be out of range. Each description needs all three parts.
        for (const QString& row : rows.split(u',', Qt::SkipEmptyParts)) {
            const QStringList p = row.split(u':');
            f.db.ExecCommand(
                QStringLiteral(R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1, setup_key2)
                                               VALUES ('outserverip', :vsrl, :vaddress, :vport))"),
                {{"vsrl", p[0]}, {"vaddress", p[1]}, {"vport", p[2]}});
        }
        Tsetupf w(f.station, f.ini);
        w.FormShow();
        w.txttmsserverip->setText(QStringLiteral("192.168.0.7"));
        w.txttmsport->setText(port);
        w.btnokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        // Rebuilds the same srl:address:port text from the table, sorted by setup_srl, so the
        // result can be compared with the expected text in one step.
        QStringList stored;
        QSqlQuery q =
            f.db.select(QStringLiteral(R"(SELECT setup_srl, setup_key1, setup_key2 FROM "Tsystem_setup"
                                                   WHERE setup_part = 'outserverip' ORDER BY setup_srl)"));
        while (q.next())
            stored << q.value(0).toString() + u':' + q.value(1).toString() + u':' + q.value(2).toString();
        QCOMPARE(stored.join(u','), after);
    }

    // A save the database refuses leaves the settings file as it was.
    void failedSaveLeavesTheFileAlone()
    {
        SettingsFixture f;
        Tsetupf w(f.station, f.ini);
        w.FormShow();
        w.txtbilldevice->setText(QStringLiteral("tcp://10.0.0.31"));
        // The table is dropped only now because FormShow has to read it first. The save then meets
        // a real database error.
        f.db.ExecCommand(QStringLiteral(R"(DROP TABLE "Tsystem_setup")"));
        w.btnokClick();
        // Neither the success message nor any other dialog may appear through the recorder.
        QVERIFY(f.dialogs.shown.isEmpty());
        // The ini file has no transaction to undo, so it may be written only once the database has
        // accepted the save.
        QVERIFY(!QSettings(f.ini, QSettings::IniFormat).contains(QStringLiteral("PRINTER/Velmora1")));
    }

    // Only a number with two dashes is split over the three fields; anything else stays whole in
    // the first. Joining leaves out empty parts, so "0212345678" with two empty fields comes back
    // without added dashes.
    void telephoneFields_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("saved");
        QTest::newRow("three parts") << "02-1234-5678" << QStringList{"02", "1234", "5678"} << "02-1234-5678";
        QTest::newRow("no dash") << "0212345678" << QStringList{"0212345678", "", ""} << "0212345678";
        QTest::newRow("one dash") << "02-1234" << QStringList{"02-1234", "", ""} << "02-1234";
        QTest::newRow("empty") << "" << QStringList{"", "", ""} << "";
    }
    void telephoneFields()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, fields);
        QFETCH(QString, saved);
        QCOMPARE(QStringList(SplitTelephone(stored)), fields);
        QCOMPARE(JoinTelephone(fields), saved);
    }

    // A lower number is a higher level. Someone at level 3 sees staff at levels 3 and 5 but not at
    // level 1, and the same limit applies to the levels offered in the staff form.
    void staffListShowsOnlyReachableLevelsAndNoHash()
    {
        SettingsFixture f;
        f.db.ExecCommand(QStringLiteral(R"(INSERT INTO "member_level" (member_level_srl, name, user_type)
                                           VALUES (3, '과장', 3))"));
        // Staff member 4 has level 9, for which this test adds no level row, and must not appear
        // in the list.
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_level, man_sido, man_dong)
                                           VALUES (3, '박과장', 3, '서울', '역삼동'), (4, '무등급', 9, '', ''))"));
        StoreStaffPassword(f.db, 3, QStringLiteral("432100"));
        f.station.StaffLevel = QStringLiteral("3");
        Tsetupf w(f.station, f.ini);
        w.OfficeManLoad();
        GridModel& g = w.staffModel();
        QCOMPARE(g.dataRowCount(), 2);
        // Cells are addressed as column, then row, and the data rows start at 1. Column 5 shows
        // the level's name instead of its number, and column 7 joins the address parts with a
        // blank.
        QCOMPARE(g.cell(1, 1), QStringLiteral("박과장"));
        QCOMPARE(g.cell(5, 1), QStringLiteral("과장"));
        QCOMPARE(g.cell(7, 1), QStringLiteral("서울 역삼동"));
        QCOMPARE(g.cell(1, 2), QStringLiteral("김직원"));
        // The mask has a fixed length: the six characters stored for staff member 3 still show as
        // eight stars.
        for (int r = 1; r <= 2; ++r)
            QCOMPARE(g.cell(4, r), QStringLiteral("********"));

        // Record number 0 opens the form for a new staff member; any other number opens that
        // record.
        Tofficemanformf form(f.station, 0);
        form.FormShow();
        QCOMPARE(form.cbxlevel->count(), 2); // levels 3 and 5, not 1
        QCOMPARE(form.cbxlevel->itemData(0).toString(), QStringLiteral("3"));
    }

    // A new record leaves the form open and emptied for the next entry, while a change closes it,
    // as changeKeepsPasswordAndCloses shows.
    void newStaffIsStoredHashedAndWindowEmpties()
    {
        SettingsFixture f;
        int reloads = 0;
        Tofficemanformf form(f.station, 0);
        form.staffChanged = [&] { ++reloads; };
        form.FormShow();
        // isHidden reads the button's own flag, so the check does not depend on the form being on
        // the screen, as isVisible would.
        QVERIFY(form.btndel->isHidden());
        form.txtname->setText(QStringLiteral(" 이신입 "));
        form.txtpass->setText(QStringLiteral("778899"));
        form.cbxlevel->setCurrentIndex(form.cbxlevel->findData(QStringLiteral("5")));
        form.txttel[0]->setText(QStringLiteral("02"));
        form.txttel[1]->setText(QStringLiteral("555"));
        form.txttel[2]->setText(QStringLiteral("0101"));
        form.txthp[0]->setText(QStringLiteral("010"));
        // The middle field is left empty on purpose. The parts join to "010-5678", with one dash
        // and not two.
        form.txthp[2]->setText(QStringLiteral("5678"));
        form.btnokClick();
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(reloads, 1);
        QCOMPARE(form.txtname->text(), QString());
        QCOMPARE(form.result(), 0); // stays open for the next one
        // The fixture's staff members are 1 and 2, so the new record is expected to get number 3.
        QCOMPARE(f.value(QStringLiteral(R"(SELECT man_tel FROM "officeman" WHERE officeman_srl = 3)")),
                 QStringLiteral("02-555-0101"));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT man_hp FROM "officeman" WHERE officeman_srl = 3)")),
                 QStringLiteral("010-5678"));
        // The prefix marks an encoded Argon2 hash, so the typed password itself is not in the
        // column.
        QVERIFY(f.value(QStringLiteral(R"(SELECT man_password FROM "officeman" WHERE officeman_srl = 3)"))
                    .startsWith(QStringLiteral("$argon2")));
        // Looks the person up by the typed password, as proof that the stored hash still matches
        // it. The name must come back without the blanks typed around it.
        const auto who = FindStaffByPassword(f.db, QStringLiteral("778899"));
        QVERIFY(who);
        QCOMPARE(who->srl, 3);
        QCOMPARE(who->name, QStringLiteral("이신입"));
    }

    // Number 0 stands for a new record and 2 for a change to an existing one. An empty password is
    // refused for a new record only; on a change it means that the old one stays.
    void refusedSaves_data()
    {
        QTest::addColumn<qint64>("srl");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("message");
        const QString taken =
            QStringLiteral("다른 직원이 사용 중인 비밀번호입니다.\r다른 비밀번호를 입력하세요.");
        QTest::newRow("new without password") << qint64(0) << "홍길동"
                                              << ""
                                              << "5"
                                              << "비밀번호를 입력하세요.";
        QTest::newRow("new without level") << qint64(0) << "홍길동"
                                           << "999999"
                                           << ""
                                           << "등급을 선택하세요.";
        QTest::newRow("change without level") << qint64(2) << "홍길동"
                                              << ""
                                              << ""
                                              << "등급을 선택하세요.";
        QTest::newRow("new with a short password") << qint64(0) << "홍길동"
                                                   << "12345"
                                                   << "5"
                                                   << "직원 비밀번호는 6자 이상이어야 합니다.";
        QTest::newRow("change to a short password") << qint64(2) << "홍길동"
                                                    << "54321"
                                                    << "5"
                                                    << "직원 비밀번호는 6자 이상이어야 합니다.";
        // "111111" is the password refusedSaves stores for staff member 1 before the form opens.
        QTest::newRow("new with another's password") << qint64(0) << "홍길동"
                                                     << "111111"
                                                     << "5" << taken;
        QTest::newRow("new without name") << qint64(0) << " "
                                          << "999999"
                                          << "5"
                                          << "이름을 입력하세요.";
        QTest::newRow("name blanked on a change") << qint64(2) << ""
                                                  << ""
                                                  << "5"
                                                  << "이름을 입력하세요.";
        QTest::newRow("change to another's password") << qint64(2) << "홍길동"
                                                      << "111111"
                                                      << "5" << taken;
        // the name goes to the PDAs and phones at their login
        QTest::newRow("name with a separator") << qint64(0) << "홍|길동"
                                               << "999999"
                                               << "5"
                                               << "직원명: 장치 통신의 구분 문자 \"|\"는 쓸 수 없습니다";
        // what the column takes, by name and limit; passwords are typed in Latin
        QTest::newRow("name of 21 bytes") << qint64(0) << "홍길동홍길동홍길동홍A"
                                          << "9999"
                                          << "5"
                                          << "[이 름] 칸은 20바이트(한글 10자)까지 입력할 수 있습니다 (지금 21바이트).";
        // With four characters this is also below the minimum of six, but the message about Hangul
        // must win.
        QTest::newRow("password in Hangul") << qint64(2) << "홍길동"
                                            << "비번99"
                                            << "5"
                                            << "[비밀번호] 칸에는 한글을 쓸 수 없습니다 (\"비\"). 영문 입력 상태로 바꿔 다시 "
                                               "입력하세요.";
        QTest::newRow("name outside the code page") << qint64(2) << "홍길동😀"
                                                    << ""
                                                    << "5"
                                                    << "직원명: 코드 페이지 949로 나타낼 수 없는 글자 \"😀\"가 있습니다";
    }
    // Runs one refused entry and then checks that no record was added and that staff member 2 kept
    // both name and password.
    void refusedSaves()
    {
        QFETCH(qint64, srl);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, level);
        QFETCH(QString, message);
        SettingsFixture f;
        StoreStaffPassword(f.db, 1, QStringLiteral("111111"));
        StoreStaffPassword(f.db, 2, QStringLiteral("222222"));
        const QString before = f.value(QStringLiteral(R"(SELECT COUNT(*) FROM "officeman")"));
        Tofficemanformf form(f.station, srl);
        form.FormShow();
        form.txtname->setText(name);
        form.txtpass->setText(password);
        // Index -1 clears the box, which is how a missing level is entered.
        form.cbxlevel->setCurrentIndex(level.isEmpty() ? -1 : form.cbxlevel->findData(level));
        form.btnokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("직원 등록"));
        QCOMPARE(f.dialogs.shown[0].text, message);
        QCOMPARE(form.result(), 0);
        QCOMPARE(f.value(QStringLiteral(R"(SELECT COUNT(*) FROM "officeman")")), before);
        QCOMPARE(f.value(QStringLiteral(R"(SELECT man_name FROM "officeman" WHERE officeman_srl = 2)")),
                 QStringLiteral("김직원"));
        // The old password must still lead to staff member 2, so a refused change may not have
        // replaced the hash before the check failed.
        QCOMPARE(FindStaffByPassword(f.db, QStringLiteral("222222"))->srl, 2);
    }

    // The records name staff member 1 through a different table or column each time, so every one
    // of these links has to block the deletion by itself. Answer 1 agrees to the question and 2
    // declines it.
    void staffDelete_data()
    {
        QTest::addColumn<qint64>("srl");
        QTest::addColumn<QString>("record"); // a stored record naming staff member 1
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("message"); // after the question; empty when deleted
        const QString inRecords =
            QStringLiteral("주문이나 수금 내역에 기록된 직원은 삭제할 수 없습니다.\r비밀번호를 바꾸어 더 "
                           "이상 로그인하지 못하게 하세요.");
        QTest::newRow("deleted") << qint64(1) << "" << 1 << "";
        QTest::newRow("question declined") << qint64(1) << "" << 2 << "";
        QTest::newRow("open order")
            << qint64(1)
            << R"(INSERT INTO "sale_master_tmp" (regdate, sale_no, order_mansrl) VALUES ('20240301', 1, 1))"
            << 1 << inRecords;
        QTest::newRow("delivered order")
            << qint64(1)
            << R"(INSERT INTO "sale_master" (regdate, sale_no, delivery_mansrl) VALUES ('20240301', 1, 1))"
            << 1 << inRecords;
        QTest::newRow("order line")
            << qint64(1)
            << R"(INSERT INTO "sale_detail" (regdate, sale_no, officeman_srl) VALUES ('20240301', 1, 1))" << 1
            << inRecords;
        QTest::newRow("collection")
            << qint64(1) << R"(INSERT INTO "sale_settlement" (settlement_srl, officeman_srl) VALUES (1, 1))"
            << 1 << inRecords;
        // Number 2 is the staff member logged in at the fixture's station.
        QTest::newRow("oneself") << qint64(2) << "" << 1 << "로그인한 직원 자신은 삭제할 수 없습니다.";
    }
    void staffDelete()
    {
        QFETCH(qint64, srl);
        QFETCH(QString, record);
        QFETCH(int, answer);
        QFETCH(QString, message);
        SettingsFixture f;
        if (!record.isEmpty())
            f.db.ExecCommand(record);
        // The answer has to be waiting before the button handler runs, because the question is
        // asked and answered inside that call.
        f.dialogs.answers.enqueue(answer);
        int reloads = 0;
        Tofficemanformf form(f.station, srl);
        form.staffChanged = [&] { ++reloads; };
        form.FormShow();
        form.btndelClick();
        // The question comes first in every case, even when the deletion is then refused.
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("직원 삭제"));
        QCOMPARE(f.dialogs.shown[0].text,
                 QStringLiteral("직원을 삭제하시면 복구할 수 없습니다.\r직원을 삭제하시겠습니까?"));
        // An empty message alone does not mean deleted, since declining the question gives no
        // second dialog either; the answer has to be 1 as well.
        const bool deleted = answer == 1 && message.isEmpty();
        QCOMPARE(f.dialogs.shown.size(), message.isEmpty() ? 1 : 2);
        if (!message.isEmpty())
            QCOMPARE(f.dialogs.shown[1].text, message);
        QCOMPARE(f.value(QStringLiteral(R"(SELECT COUNT(*) FROM "officeman" WHERE officeman_srl = :vsrl)"),
                         {{"vsrl", srl}}),
                 deleted ? QStringLiteral("0") : QStringLiteral("1"));
        QCOMPARE(reloads, deleted ? 1 : 0);
        QCOMPARE(form.result(), deleted ? int(QDialog::Accepted) : 0);
        // The log holds both people: the note names the deleted staff member, 관리자, and man_name
        // the one who was logged in, 김직원.
        if (deleted)
            QCOMPARE(f.value(QStringLiteral(R"(SELECT job_title || ':' || job_note || ':' || man_name
                                               FROM "Tsystem_log" WHERE table_name = 'officeman')")),
                     QStringLiteral("직원삭제:관리자:김직원"));
    }

    // Changing just the name must leave the password and the undivided telephone number exactly as
    // stored.
    void changeKeepsPasswordAndCloses()
    {
        SettingsFixture f;
        StoreStaffPassword(f.db, 2, QStringLiteral("222222"));
        f.db.ExecCommand(
            QStringLiteral(R"(UPDATE "officeman" SET man_tel = '0212345678', man_position = '대리'
                                           WHERE officeman_srl = 2)"));
        // The stored text is kept for comparison at the end. Argon2 hashes are salted, so even
        // storing the same password again would normally give a different text and be noticed.
        const QString hash =
            f.value(QStringLiteral(R"(SELECT man_password FROM "officeman" WHERE officeman_srl = 2)"));
        Tofficemanformf form(f.station, 2);
        form.FormShow();
        QVERIFY(!form.btndel->isHidden());
        QCOMPARE(form.txtpass->text(), QString()); // the hash never comes back
        QCOMPARE(form.txtposition->text(), QStringLiteral("대리"));
        QCOMPARE(form.cbxlevel->currentData().toString(), QStringLiteral("5"));
        // A number without dashes loads into the first field alone, and saving must not put dashes
        // into it.
        QCOMPARE(form.txttel[0]->text(), QStringLiteral("0212345678"));
        QCOMPARE(form.txttel[1]->text(), QString());
        QCOMPARE(form.txttel[2]->text(), QString());
        form.txtname->setText(QStringLiteral("김대리"));
        form.btnokClick();
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT man_name FROM "officeman" WHERE officeman_srl = 2)")),
                 QStringLiteral("김대리"));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT man_tel FROM "officeman" WHERE officeman_srl = 2)")),
                 QStringLiteral("0212345678"));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT man_password FROM "officeman" WHERE officeman_srl = 2)")),
                 hash);
    }

    void failedSaveKeepsWindowOpen()
    {
        SettingsFixture f;
        Tofficemanformf form(f.station, 2);
        form.FormShow();
        // Dropped after FormShow has loaded the record, so that the failure falls in the save and
        // not in the load.
        f.db.ExecCommand(QStringLiteral(R"(DROP TABLE "officeman")"));
        form.txtpass->setText(QStringLiteral("333333"));
        form.btnokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].type, 3);
        QCOMPARE(f.dialogs.shown[0].text, QStringLiteral("직원 정보를 저장하지 못했습니다."));
        // The form must not close as accepted, so what was typed is still there for another try.
        QCOMPARE(form.result(), 0);
    }

    // Two PCs giving two new staff members the same password: the later one is refused.
    void samePasswordFromTwoConnections()
    {
        if (!usingPostgres())
            QSKIP("needs a second connection to a server");
        SettingsFixture f;
        // Called for its side effect; the digest it returns is not used.
        StaffPasswordDigest(f.db, QStringLiteral("x")); // the digest key exists before both start
        StaffRecord r;
        r.password = QStringLiteral("555555");
        r.level = QStringLiteral("5");
        std::latch saved(1);
        std::atomic<bool> failed = false;
        // The other PC saves first and keeps its transaction open for a while, so that the save
        // below runs into a password that is stored but not yet committed.
        std::thread other([&] {
            try {
                // Opened inside the thread because a Qt database connection may be used only from
                // the thread that created it.
                auto db = f.t.secondConnection();
                Transaction tx(*db);
                // The copy is taken before the latch is released. The main thread changes r.name
                // after its wait, so the two never touch r at the same time.
                StaffRecord mine = r;
                mine.name = QStringLiteral("가");
                failed = SaveStaff(*db, 0, mine) != StaffSaveResult::Saved;
                saved.count_down();
                // Holds the transaction open long enough for the main thread to start its own
                // save. That save has to wait for this commit to see the password and refuse it.
                QThread::msleep(300);
                tx.commit();
            } catch (const std::exception& e) {
                qWarning("other PC failed: %s", e.what());
                failed = true;
                // Without this release an error before the save would leave the main thread
                // waiting for ever.
                saved.count_down();
            }
        });
        saved.wait();
        r.name = QStringLiteral("나");
        const StaffSaveResult mine = SaveStaff(f.db, 0, r);
        // Joined before the checks: a failing QVERIFY returns at once, and destroying a thread
        // that is still joinable ends the program.
        other.join();
        QVERIFY(!failed);
        QCOMPARE(mine, StaffSaveResult::PasswordTaken);
        // The fixture's two staff members and the one from the other PC; the refused one added
        // nothing.
        QCOMPARE(f.value(QStringLiteral(R"(SELECT COUNT(*) FROM "officeman")")), QStringLiteral("3"));
    }
};

// Creates the application object that widgets need and runs the slots. The moc output is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
