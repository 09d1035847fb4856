/*
 * Checks how a workstation's printer settings travel from the setup table into a Station. The
 * tests fill or drop the table, call PrinterSetupLoad and compare the Station's text fields with
 * what the rows should have produced. Receipt and label settings come from the row stored under
 * the station's own PC, while the A4 preview is also taken from another PC's row. Absent rows and
 * a table that cannot be read are covered separately, because they do not leave the label fields
 * in the same state.
 */
#include "core/database.h"
#include "core/station.h"
#include "printing/printer_setup.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QTest>

using namespace velmora;
using velmora::test::ScriptedDialogs;
using velmora::test::TestDatabase;

namespace {

const QString kPc = QStringLiteral("00-11-22-33-44-55");

void setupRow(Database& db, const QString& part, const QString& srl, const QStringList& keys)
{
    // Columns the caller leaves out are stored as empty strings: {"사용"} fills setup_key1 and
    // leaves the other three "".
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1, setup_key2,
                                     setup_key3, setup_key4) VALUES (:vpart, :vsrl, :vk1, :vk2, :vk3, :vk4))"),
        {{"vpart", part},
         {"vsrl", srl},
         {"vk1", keys.value(0, QStringLiteral(""))},
         {"vk2", keys.value(1, QStringLiteral(""))},
         {"vk3", keys.value(2, QStringLiteral(""))},
         {"vk4", keys.value(3, QStringLiteral(""))}});
}

} // namespace

class TestPrinterSetup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void receiptPrinter_data()
    {
        QTest::addColumn<QStringList>("row"); // empty: no row
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("extra");
        QTest::newRow("default row") << QStringList{"없음", "br115200", "DIRECT", "0"} << "없음"
                                     << ""
                                     << "0";
        // Port and extra lines come back trimmed: " COM3 " gives COM3 and " 2 " gives 2.
        QTest::newRow("com with opos") << QStringList{" COM3 ", "br9600", "OPOS", " 2 "} << "COM3"
                                       << "OPOS"
                                       << "2";
        // OPOS is not taken over for LPT1, so the output cleared before the load stays empty; "x5"
        // comes down to its digit, 5.
        QTest::newRow("lpt keeps output") << QStringList{"LPT1", "", "OPOS", "x5"} << "LPT1"
                                          << ""
                                          << "5";
        QTest::newRow("unknown port") << QStringList{"USB1", "", "DIRECT", "3"} << "없음"
                                      << ""
                                      << "3";
        QTest::newRow("no row") << QStringList{} << "없음"
                                << ""
                                << "0";
    }
    void receiptPrinter()
    {
        QFETCH(QStringList, row);
        QFETCH(QString, port);
        QFETCH(QString, output);
        QFETCH(QString, extra);
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station st(t.db(), dialogs);
        st.WorkstationId = kPc;
        st.BillOutput.clear();
        // No case expects 9, so a load that left this field alone would fail in every row,
        // including the one without settings.
        st.BillExtraLines = QStringLiteral("9");
        if (!row.isEmpty())
            setupRow(t.db(), QStringLiteral("billprint"), kPc, row);
        // The other PC's row must not be used, not even when this PC has none of its own: the "no
        // row" case would then show COM1 and 7.
        setupRow(t.db(), QStringLiteral("billprint"), QStringLiteral("OTHER-PC"),
                 {"COM1", "br9600", "DIRECT", "7"});
        PrinterSetupLoad(st);
        QCOMPARE(st.BillPort, port);
        QCOMPARE(st.BillOutput, output);
        QCOMPARE(st.BillExtraLines, extra);
        if (port == u"COM3")
            QCOMPARE(st.BillSpeed, QStringLiteral("br9600"));
    }

    void previewIsSharedAndLabelsArePerPc()
    {
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station st(t.db(), dialogs);
        st.WorkstationId = kPc;
        PrinterSetupLoad(st); // nothing there yet: defaults
        QCOMPARE(st.A4Preview + st.LabelUse + st.LabelWidth + st.LabelHeight,
                 QStringLiteral("사용안함N8040"));

        // Another PC's row speaks for this one too.
        setupRow(t.db(), QStringLiteral("a4preview"), QStringLiteral("AA-PC"), {"사용"});
        // This PC's row and the other one differ in every key, so the joined result below tells
        // which of them was read.
        setupRow(t.db(), QStringLiteral("labelprint"), kPc, {"Y", "100", "50"});
        setupRow(t.db(), QStringLiteral("labelprint"), QStringLiteral("AA-PC"), {"N", "60", "30"});
        PrinterSetupLoad(st);
        QCOMPARE(st.A4Preview, QStringLiteral("사용"));
        QCOMPARE(st.LabelUse + st.LabelWidth + st.LabelHeight, QStringLiteral("Y10050"));
    }

    void unreadableSettings()
    {
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station st(t.db(), dialogs);
        st.WorkstationId = kPc;
        st.BillPort = QStringLiteral("COM3");
        st.BillExtraLines = QStringLiteral("4");
        st.A4Preview = QStringLiteral("사용");
        st.LabelUse = QStringLiteral("Y");
        st.LabelWidth = QStringLiteral("1");
        st.LabelHeight = QStringLiteral("2");
        // With the table gone the query itself fails, unlike the earlier case of a table that
        // merely lacks a matching row.
        t.db().ExecCommand(QStringLiteral(R"(DROP TABLE "Tsystem_setup")"));
        PrinterSetupLoad(st);
        QCOMPARE(st.BillPort, QStringLiteral("없음"));
        QCOMPARE(st.BillOutput, QString());
        QCOMPARE(st.BillExtraLines, QStringLiteral("0"));
        QCOMPARE(st.A4Preview, QStringLiteral("사용안함"));
        // The label fields keep what they held before the failed load, whereas the receipt fields
        // and the preview fall back to their defaults.
        QCOMPARE(st.LabelUse + st.LabelWidth + st.LabelHeight, QStringLiteral("Y12"));
    }
};

QTEST_GUILESS_MAIN(TestPrinterSetup)
#include "test_printer_setup.moc"
