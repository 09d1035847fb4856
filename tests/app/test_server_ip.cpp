/*
 * Drives the server address window against settings files in temporary folders and reads the
 * results back through QSettings. One test covers the file that the window creates and the cancel
 * button. The other is table driven: its data function supplies typed text and the expected stored
 * address, and the test body runs once per row. An accepted address is stored and switches
 * Type/S_C from S to C, while a refused one leaves the settings alone and shows one message.
 */
#include "app/server_ip_window.h"
#include "support/scripted_dialogs.h"

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using velmora::test::ScriptedDialogs;

class TestServerIp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void createsTheSettingsFile()
    {
        QTemporaryDir dir;
        // The sub folder does not exist yet, so the defaults can be stored only if it gets created
        // as well.
        const QString path = dir.filePath(QStringLiteral("sub/wexa_cver.ini"));
        ScriptedDialogs dialogs;
        Tserveripf w(path, dialogs);
        QCOMPARE(w.windowTitle(), QStringLiteral("물류 서버아이피 설정"));
        QCOMPARE(w.size(), QSize(400, 160));
        QSettings s(path, QSettings::IniFormat);
        QCOMPARE(s.allKeys(), (QStringList{QStringLiteral("SERVER_IP/IP"), QStringLiteral("Type/S_C")}));
        w.btncancelClick();
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(s.value(QStringLiteral("SERVER_IP/IP")).toString(), QString());
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("private 10.x") << "10.1.2.3"
                                      << "10.1.2.3";
        QTest::newRow("three-digit first") << "192.168.0.10"
                                           << "192.168.0.10";
        // Outer blanks are trimmed before storing, whereas the blank inside "abc def" below is
        // refused.
        QTest::newRow("host name, blanks") << "  db.example "
                                           << "db.example";
        QTest::newRow("single label") << "dbserver"
                                      << "dbserver";
        QTest::newRow("blank inside") << "abc def"
                                      << "";
        // Made of digits and dots only, so it must not slip through as a host name after failing
        // as an address, since 999 exceeds 255. The same goes for 1.2.3.
        QTest::newRow("number too big") << "1.2.3.999"
                                        << "";
        QTest::newRow("three numbers") << "1.2.3"
                                       << "";
        QTest::newRow("empty") << "   "
                               << "";
        QTest::newRow("hyphen at label start") << "-db.example"
                                               << "";
        QTest::newRow("path") << "db/x"
                              << "";
    }
    void addresses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wexa_cver.ini"));
        {
            // The file starts as S, so a change to C can be told from an untouched value. The
            // driver key stands for settings that the window does not own.
            QSettings s(path, QSettings::IniFormat);
            s.setValue(QStringLiteral("Type/S_C"), QStringLiteral("S"));
            s.setValue(QStringLiteral("DATABASE/Driver"), QStringLiteral("QPSQL"));
        }
        ScriptedDialogs dialogs;
        Tserveripf w(path, dialogs);
        w.txtip->setText(typed);
        w.btnokClick();
        QSettings s(path, QSettings::IniFormat);
        if (stored.isEmpty()) {
            // A QDialog that has not finished reports 0, which equals Rejected.
            QCOMPARE(w.result(), int(QDialog::Rejected)); // still open
            QCOMPARE(dialogs.shown.size(), 1);
            QCOMPARE(dialogs.shown[0].type, 3);
            QCOMPARE(s.value(QStringLiteral("SERVER_IP/IP")).toString(), QString());
            QCOMPARE(s.value(QStringLiteral("Type/S_C")).toString(), QStringLiteral("S"));
        } else {
            QCOMPARE(w.result(), int(QDialog::Accepted));
            QVERIFY(dialogs.shown.isEmpty());
            QCOMPARE(s.value(QStringLiteral("SERVER_IP/IP")).toString(), stored);
            QCOMPARE(s.value(QStringLiteral("Type/S_C")).toString(), QStringLiteral("C"));
        }
        // Checked for both outcomes: saving an address must not drop unrelated keys.
        QCOMPARE(s.value(QStringLiteral("DATABASE/Driver")).toString(), QStringLiteral("QPSQL"));
    }
};

QTEST_MAIN(TestServerIp)
#include "test_server_ip.moc"
