/*
 * Works the login window through its own handlers over a test database and checks what each try
 * leaves behind: the station's login fields, the stored password, the log rows and the messages.
 * Every test builds a LoginFixture of its own, adds the staff it needs and opens the window on the
 * fixture's station. The messages land in a list in the scripted dialogs, where the tests read
 * them. What the window wrote is read back through the same database object.
 */
#include "app/login_window.h"
#include "core/database.h"
#include "core/password.h"
#include "core/station.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

using namespace velmora;
using velmora::test::ScriptedDialogs;
using velmora::test::TestDatabase;

namespace {

// The order of the members matters: the station is built from the database and the dialogs, so
// both must be declared before it.
struct LoginFixture
{
    TestDatabase t;
    ScriptedDialogs dialogs;
    Station station{t.db(), dialogs};

    // Month, day, hour, minute and second all have one digit, so the log test can see the zero
    // padding: 20110102 and 090807.
    LoginFixture() { t.db().pinClock(QDateTime(QDate(2011, 1, 2), QTime(9, 8, 7))); }

    // The password is stored just as given, so the caller decides whether the row holds a hash or
    // clear text.
    void addStaff(qint64 srl, const QString& name, qint64 level, const QString& stored)
    {
        t.db().ExecCommand(
            QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_password, man_level)
                                            VALUES (:vsrl, :vname, :vpass, :vlevel))"),
            {{"vsrl", srl}, {"vname", name}, {"vpass", stored}, {"vlevel", level}});
    }
    int logRows()
    {
        return t.db().QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "TLogin_Log")"), {}).toInt();
    }
    QString stored(qint64 srl)
    {
        return t.db().QueryValue(
            QStringLiteral(R"(SELECT man_password FROM "officeman" WHERE officeman_srl = :vsrl)"),
            {{"vsrl", srl}});
    }
    // Types the password and presses "입 력"; true when the window closed logged in.
    bool enter(Tloginf& w, const QString& typed)
    {
        // The handler is called directly, so the window need not be shown. A refusal does not
        // accept the dialog, and the result then stays at something other than Accepted.
        w.txtpassword->setText(typed);
        w.btnokClick();
        return w.result() == QDialog::Accepted;
    }
};

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One window takes every try in turn, a blank one, three wrong ones and the right one, which
    // shows that the refusals do not block a later login.
    void refusedPasswordsKeepTheWindow()
    {
        LoginFixture f;
        f.addStaff(1, QStringLiteral("김철수"), 2, hashPassword(QStringLiteral("123456")));
        Tloginf w(f.station);
        QCOMPARE(w.txtpassword->echoMode(), QLineEdit::Password);
        // The hint is asked for with the field itself, so a style set on that widget counts too.
        QCOMPARE(
            w.txtpassword->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, w.txtpassword),
            int(u'*'));

        // Three spaces count as no password at all and get a different message and type from a
        // wrong password.
        QVERIFY(!f.enter(w, QStringLiteral("   ")));
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("비밀번호"));
        QCOMPARE(f.dialogs.shown[0].type, 3);
        QCOMPARE(f.dialogs.shown[0].text, QStringLiteral("직원 비밀번호를 입력하세요."));

        for (int attempt = 0; attempt < 3; ++attempt) {
            QVERIFY(!f.enter(w, QStringLiteral("4321")));
            QCOMPARE(f.dialogs.shown.last().caption, QStringLiteral("인증실패"));
            QCOMPARE(f.dialogs.shown.last().type, 1);
            QCOMPARE(f.dialogs.shown.last().text, QStringLiteral("직원 비밀번호를 확인 해주세요."));
            QCOMPARE(w.txtpassword->text(), QStringLiteral("4321"));
        }
        // Checked before the right password is entered, as that login is expected to change both.
        QCOMPARE(f.station.LoggedIn, QStringLiteral("N"));
        QCOMPARE(f.logRows(), 0);

        QVERIFY(f.enter(w, QStringLiteral("123456")));
    }

    void loginStampsOneRowWithTheServerClock()
    {
        LoginFixture f;
        f.addStaff(1, QStringLiteral("김철수"), 2, hashPassword(QStringLiteral("1111")));
        f.addStaff(7, QStringLiteral("  이영희  "), 5, hashPassword(QStringLiteral("2468")));
        f.addStaff(9, QStringLiteral("박민수"), 6,
                   hashPassword(QStringLiteral("2468"))); // same password, later key
        Tloginf w(f.station);

        // The spaces around the typed password are ignored, and the name stored with spaces
        // reaches the station trimmed. Staff 7 and 9 both match, and the lower key wins.
        QVERIFY(f.enter(w, QStringLiteral("  2468 ")));
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(f.station.LoggedIn, QStringLiteral("Y"));
        QCOMPARE(f.station.StaffSrl, QStringLiteral("7"));
        QCOMPARE(f.station.StaffName, QStringLiteral("이영희"));
        QCOMPARE(f.station.StaffLevel, QStringLiteral("5"));
        QCOMPARE(f.logRows(), 1);
        QSqlQuery q =
            f.t.db().select(QStringLiteral(R"(SELECT regdate, regtime, officeman_srl, man_name, login_type,
                                                       login_note FROM "TLogin_Log")"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("20110102"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("090807"));
        QCOMPARE(q.value(2).toLongLong(), 7);
        QCOMPARE(q.value(3).toString(), QStringLiteral("이영희"));
        QCOMPARE(q.value(4).toInt(), 0);
        QCOMPARE(q.value(5).toString(), QStringLiteral("TMS 로그인"));
    }

    void clearTextPasswordIsStoredHashed()
    {
        LoginFixture f;
        // This row holds the password in clear text. The first login must still accept it and put
        // a hash in its place.
        f.addStaff(3, QStringLiteral("최지훈"), 1, QStringLiteral("0000"));
        Tloginf w(f.station);
        QVERIFY(f.enter(w, QStringLiteral("0000")));
        const QString now = f.stored(3);
        QVERIFY(isPasswordHash(now));
        QVERIFY(checkPassword(now, QStringLiteral("0000")).match);

        // A second station starts logged out over the same database, so this login meets the hash
        // that the first one stored.
        Station again(f.t.db(), f.dialogs);
        Tloginf second(again);
        QVERIFY(f.enter(second, QStringLiteral("0000")));
        QCOMPARE(f.stored(3), now); // not hashed anew
    }

    void lostLogRowLeavesTheLoginStanding()
    {
        LoginFixture f;
        f.addStaff(1, QStringLiteral("김철수"), 2, hashPassword(QStringLiteral("123456")));
        // With the table gone the log row cannot be written. The login must hold all the same,
        // show no message and leave no transaction open on the connection.
        f.t.db().ExecCommand(QStringLiteral(R"(DROP TABLE "TLogin_Log")"));
        Tloginf w(f.station);
        QVERIFY(f.enter(w, QStringLiteral("123456")));
        QCOMPARE(f.station.LoggedIn, QStringLiteral("Y"));
        QVERIFY(f.dialogs.shown.isEmpty());
        QVERIFY(!f.t.db().inTransaction());
    }

    void escapeDoesNotEndTheProgram()
    {
        LoginFixture f;
        Tloginf w(f.station);
        // QDialog normally rejects on Escape, which would hide the window and emit finished(). The
        // key is sent to the password field and to the window itself, so neither way may close it.
        QSignalSpy finished(&w, &QDialog::finished);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(w.txtpassword, Qt::Key_Escape);
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(f.station.LoggedIn, QStringLiteral("N"));
    }

    void cancelLeavesNobodyLoggedIn()
    {
        LoginFixture f;
        Tloginf w(f.station);
        w.btncancelClick();
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(f.station.LoggedIn, QStringLiteral("N"));
        // A cancelled login leaves no trace in the log, unlike a successful one, which adds one
        // row.
        QCOMPARE(f.logRows(), 0);
    }
};

QTEST_MAIN(TestLogin)
#include "test_login.moc"
