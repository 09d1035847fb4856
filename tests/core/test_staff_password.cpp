// Staff log in by password alone: one indexed look-up by keyed digest and at most one
// salted-hash check, whatever the number of staff; old rows are brought up to date at
// their next login; a device cannot make the hub check password after password.

#include "../link/fake_context.h"
#include "core/database.h"
#include "core/password.h"
#include "core/schema.h"
#include "core/staff_login.h"
#include "core/staff_password.h"
#include "core/station.h"
#include "link/framing.h"
#include "link/pda_protocol.h"
#include "link/smart_order_protocol.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

void addStaff(Database& db, qint64 srl, const QString& stored, const QString& digest = {})
{
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_password,
                                        man_password_digest, man_level, man_hp)
                                     VALUES (:vsrl, :vname, :vpass, :vdigest, 3, '010-0000-0000'))"),
                   {{"vsrl", srl},
                    {"vname", QStringLiteral("직원%1").arg(srl)},
                    {"vpass", stored},
                    {"vdigest", digest.isNull() ? QStringLiteral("") : digest}});
}

QString stored(Database& db, qint64 srl, const char* column)
{
    return db.QueryValue(QStringLiteral(R"(SELECT %1 FROM "officeman" WHERE officeman_srl = :vsrl)")
                             .arg(QLatin1String(column)),
                         {{"vsrl", srl}});
}

} // namespace

class TestStaffPassword : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyedDigestIsBlake2b()
    {
        QByteArray key(32, Qt::Uninitialized);
        for (int i = 0; i < 32; ++i)
            key[i] = char(i);
        QCOMPARE(keyedPasswordDigest(key, QStringLiteral("1234")),
                 QStringLiteral("8ef93a93e09e1648d840c82576c7413f7d0017c7a991541f891afd0498070de0"));
        QCOMPARE(keyedPasswordDigest(key, QStringLiteral("비밀")),
                 QStringLiteral("74655a18c3dd8f4658516b4f1e7adc6279e014e1a6bb1a0421cca4e0e5163528"));
    }

    // Whatever the database holds, with or without a backup of it: no key in it turns a
    // password into the stored digest, and a station without the key file (or with another
    // centre's) confirms nothing by the digest.
    void databaseAloneConfirmsNoPasswordByTheDigest()
    {
        TestDatabase t;
        Database& db = t.db();
        addStaff(db, 5, QStringLiteral("x"));
        StoreStaffPassword(db, 5, QStringLiteral("482915"));
        const QString digest = stored(db, 5, "man_password_digest");
        QCOMPARE(digest, keyedPasswordDigest(testStaffKey(), QStringLiteral("482915")));

        // Every value stored anywhere beside the staff rows tried as the key.
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT secret_value FROM "Tsecret")"));
        int tried = 0;
        while (q.next()) {
            const QByteArray candidate = QByteArray::fromHex(q.value(0).toString().toLatin1());
            if (candidate.size() != 32)
                continue;
            ++tried;
            QVERIFY(keyedPasswordDigest(candidate, QStringLiteral("482915")) != digest);
        }
        QCOMPARE(tried, 1); // the key check, itself no key

        for (const QByteArray& key : {QByteArray(), QByteArray(32, 'k')}) {
            DbConfig c = t.config();
            c.staffKey = key;
            c.staffKeyPath = QStringLiteral("/etc/velmora/velmora.key");
            Database copy(c);
            QVERIFY(copy.open());
            try {
                FindStaffByPassword(copy, QStringLiteral("482915"));
                QFAIL("a login without the centre's key file");
            } catch (const StaffKeyError& e) {
                QVERIFY2(e.text().contains(QStringLiteral("/etc/velmora/velmora.key")), qPrintable(e.text()));
                QVERIFY(e.text().startsWith(key.isEmpty() ? QStringLiteral("직원 비밀번호 키 파일이 없습니다")
                                                          : QStringLiteral("이 PC의 직원 비밀번호 키 파일")));
            }
        }
    }

    // A database from before the key file: its digests were made with the key stored in it.
    // The upgrade drops that key and those digests; each login makes its digest anew.
    void upgradeDropsTheStoredKeyAndLoginRekeys()
    {
        TestDatabase t;
        Database& db = t.db();
        const QByteArray oldKey(32, 'o');
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "Tsecret" (secret_name, secret_value)
                                         VALUES ('staff_password_digest_key', :vkey))"),
                       {{"vkey", QString::fromLatin1(oldKey.toHex())}});
        addStaff(db, 5, hashPassword(QStringLiteral("482915")),
                 keyedPasswordDigest(oldKey, QStringLiteral("482915")));
        addStaff(db, 6, hashPassword(QStringLiteral("573026")),
                 keyedPasswordDigest(oldKey, QStringLiteral("573026")));
        // Back to before the key left the database; the later migrations run again too.
        db.ExecCommand(QStringLiteral(R"(DELETE FROM "schema_version" WHERE version >= 26)"));
        db.ExecCommand(QStringLiteral(R"(ALTER TABLE "sale_detail_tmp" DROP COLUMN discount_price)"));
        db.ExecCommand(QStringLiteral(R"(ALTER TABLE "sale_detail" DROP COLUMN discount_price)"));
        QCOMPARE(migrateSchema(db), latestSchemaVersion());
        QCOMPARE(db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "Tsecret")"), {}), QStringLiteral("0"));
        QCOMPARE(stored(db, 5, "man_password_digest"), QString());

        const auto staff = FindStaffByPassword(db, QStringLiteral("482915"));
        QVERIFY(staff);
        QCOMPARE(staff->srl, qint64(5));
        QCOMPARE(stored(db, 5, "man_password_digest"),
                 keyedPasswordDigest(testStaffKey(), QStringLiteral("482915")));
        QCOMPARE(stored(db, 6, "man_password_digest"), QString()); // not logged in yet
        QVERIFY(FindStaffByPassword(db, QStringLiteral("573026")));
        QCOMPARE(stored(db, 6, "man_password_digest"),
                 keyedPasswordDigest(testStaffKey(), QStringLiteral("573026")));
    }

    void oneHashCheckAtMostWhateverTheStaffCount()
    {
        TestDatabase t;
        Database& db = t.db();
        for (qint64 i = 1; i <= 30; ++i) {
            addStaff(db, i, QString());
            StoreStaffPassword(db, i, QStringLiteral("pw-%1").arg(i));
        }
        quint64 before = slowPasswordChecks();
        QVERIFY(!FindStaffByPassword(db, QStringLiteral("nobody")));
        QCOMPARE(slowPasswordChecks() - before, quint64(0));

        before = slowPasswordChecks();
        const auto found = FindStaffByPassword(db, QStringLiteral("pw-30"));
        QVERIFY(found);
        QCOMPARE(found->srl, qint64(30));
        QCOMPARE(found->name, QStringLiteral("직원30"));
        QCOMPARE(slowPasswordChecks() - before, quint64(1));
        QCOMPARE(StaffUsingPassword(db, QStringLiteral("pw-7"), 0), qint64(7));
        QCOMPARE(StaffUsingPassword(db, QStringLiteral("pw-7"), 7), qint64(0));
    }

    // A hub hears the same devices log in all day: a hash and password that checked out once
    // are not checked slowly again; anything else still is.
    void repeatLoginSkipsTheSlowCheck()
    {
        const QString hash = hashPassword(QStringLiteral("4321"));
        quint64 before = slowPasswordChecks();
        QVERIFY(checkPassword(hash, QStringLiteral("4321")).match);
        QVERIFY(checkPassword(hash, QStringLiteral("4321")).match);
        QCOMPARE(slowPasswordChecks() - before, quint64(1));

        before = slowPasswordChecks();
        QVERIFY(!checkPassword(hash, QStringLiteral("4322")).match);
        QVERIFY(!checkPassword(hash, QStringLiteral("4322")).match);
        QCOMPARE(slowPasswordChecks() - before, quint64(2));

        // The same password under a new salt (a changed password row) is checked anew.
        const QString again = hashPassword(QStringLiteral("4321"));
        before = slowPasswordChecks();
        QVERIFY(checkPassword(again, QStringLiteral("4321")).match);
        QCOMPARE(slowPasswordChecks() - before, quint64(1));
    }

    void oldRowsGetHashAndDigestAtLogin()
    {
        TestDatabase t;
        Database& db = t.db();
        addStaff(db, 1, QStringLiteral("1111"));               // clear text
        addStaff(db, 2, hashPassword(QStringLiteral("2222"))); // hash without digest
        addStaff(db, 3, hashPassword(QStringLiteral("3333")), QString());
        // A hash text typed as the password logs nobody in.
        QVERIFY(!FindStaffByPassword(db, stored(db, 2, "man_password")));
        for (qint64 srl : {1, 2}) {
            const QString password = QString(4, QChar(char16_t(u'0' + srl)));
            ScriptedDialogs dialogs;
            Station st(db, dialogs);
            QCOMPARE(LoginStaff(st, u' ' + password + u' '), LoginOutcome::LoggedIn);
            QCOMPARE(st.StaffSrl, QString::number(srl));
            QVERIFY(isPasswordHash(stored(db, srl, "man_password")));
            QCOMPARE(stored(db, srl, "man_password_digest"), StaffPasswordDigest(db, password));
            // From now on the digest finds it with one check.
            const quint64 before = slowPasswordChecks();
            QVERIFY(FindStaffByPassword(db, password));
            QCOMPARE(slowPasswordChecks() - before, quint64(1));
        }
        // The key is the database's own: one row, made once.
        QCOMPARE(db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "Tsecret")"), {}), QStringLiteral("1"));
    }

    // Argon2id at 19 MiB and two passes; a hash of the old cost (1 MiB) is made anew at its
    // next successful login, of staff (PDA) and of partners (ordering app) alike.
    void oldCostHashesAreRenewedAtLogin_data()
    {
        QTest::addColumn<bool>("partner");
        QTest::newRow("staff on a PDA") << false;
        QTest::newRow("partner in the app") << true;
    }
    void oldCostHashesAreRenewedAtLogin()
    {
        QFETCH(bool, partner);
        QVERIFY(
            hashPassword(QStringLiteral("x")).startsWith(QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$")));
        // libsodium's hash of "1234" with 2 passes over 1 MiB
        const QString old = QStringLiteral("$argon2id$v=19$m=1024,t=2,p=1$OkhuiUdz+xuFoevuLRK+GQ$"
                                           "tMMhteeJeKeGibkB7HfLLBMLK2k0hZBEwD1Z7WY0Llc");
        TestDatabase t;
        Database& db = t.db();
        QString storedSql;
        QStringList replies;
        if (partner) {
            db.ExecCommand(
                QStringLiteral(R"(INSERT INTO "member" (member_srl, user_tel, user_password, user_allow)
                                             VALUES (1, '01012345678', :vpass, 'Y'))"),
                {{"vpass", old}});
            storedSql = QStringLiteral(R"(SELECT user_password FROM "member" WHERE member_srl = 1)");
            SmartOrderProtocol app;
            FakeContext ctx(db);
            QCOMPARE(run(app, ctx, QStringLiteral("SMPOL0001^01012345678|4321$")),
                     QStringList{"SMPOS0001^NO$"});
            QCOMPARE(db.QueryValue(storedSql, {}), old); // a failed login changes nothing
            replies = run(app, ctx, QStringLiteral("SMPOL0001^01012345678|1234$"));
        } else {
            addStaff(db, 1, old, StaffPasswordDigest(db, QStringLiteral("1234")));
            storedSql = QStringLiteral(R"(SELECT man_password FROM "officeman" WHERE officeman_srl = 1)");
            PdaProtocol pda;
            FakeContext ctx(db);
            replies = run(pda, ctx, QStringLiteral("OUTPS0001|0^1234$"));
        }
        QCOMPARE(replies.value(0).section(u'|', 0, 0),
                 partner ? QStringLiteral("SMPOS0001^OK") : QStringLiteral("OUTS0001^OK"));
        const QString renewed = db.QueryValue(storedSql, {});
        QVERIFY2(renewed.startsWith(QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$")), qPrintable(renewed));
        QVERIFY(checkPassword(renewed, QStringLiteral("1234")).match);
        QVERIFY(!checkPassword(renewed, QStringLiteral("1234")).needsRehash);
    }

    void pdaLoginFloodIsCapped()
    {
        TestDatabase t;
        Database& db = t.db();
        addStaff(db, 5, QString());
        StoreStaffPassword(db, 5, QStringLiteral("123456"));
        PdaProtocol pda;
        FakeContext ctx(db);
        // One request of 200 parts: each is answered, only the first few are looked up;
        // the right password in part 4 is not even tried.
        QString flood = QStringLiteral("OUTPS0001|0^a^b^c^123456");
        for (int i = 0; i < 196; ++i)
            flood += QStringLiteral("^w%1").arg(i);
        const QStringList replies = run(pda, ctx, flood + u'$');
        QCOMPARE(replies.size(), 200);
        QCOMPARE(replies.count(QStringLiteral("OUTS0001^NO$")), 200);
        QVERIFY(ctx.record.identity.isEmpty());

        // Two more failures make five on this connection: it is refused for a while,
        // even with the right password.
        run(pda, ctx, QStringLiteral("OUTPS0001|0^x$"));
        run(pda, ctx, QStringLiteral("OUTPS0001|0^y$"));
        QCOMPARE(run(pda, ctx, QStringLiteral("OUTPS0001|0^123456$")), QStringList{"OUTS0001^NO$"});
        QVERIFY(ctx.record.identity.isEmpty());

        // Another connection logs in at once.
        FakeContext fresh(db);
        QCOMPARE(run(pda, fresh, QStringLiteral("OUTPS0001|0^123456$")).value(0).left(13),
                 QStringLiteral("OUTS0001^OK|4"));
    }

    void appLoginAttemptsAreCappedPerConnection()
    {
        TestDatabase t;
        Database& db = t.db();
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "member" (member_srl, user_tel, user_password, user_allow)
                                         VALUES (1, '01012345678', :vpass, 'Y'))"),
            {{"vpass", hashPassword(QStringLiteral("1111"))}});
        SmartOrderProtocol app;
        FakeContext ctx(db);
        for (int i = 0; i < LoginThrottle::Policy{}.freeFailures; ++i)
            QCOMPARE(run(app, ctx, QStringLiteral("SMPOL0001^01012345678|bad%1$").arg(i)),
                     QStringList{"SMPOS0001^NO$"});
        const quint64 before = slowPasswordChecks();
        QCOMPARE(run(app, ctx, QStringLiteral("SMPOL0001^01012345678|1111$")), QStringList{"SMPOS0001^NO$"});
        QCOMPARE(slowPasswordChecks() - before, quint64(0));
    }

    // The ordering app names its partner by the telephone it logged in with, exactly.
    void appHeaderMustNameTheLoggedInTelephone_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("passes");
        QTest::newRow("same") << QStringLiteral("01012345678") << true;
        QTest::newRow("blank around") << QStringLiteral(" 01012345678 ") << true;
        QTest::newRow("dashes") << QStringLiteral("010-1234-5678") << false;
        QTest::newRow("no leading zero") << QStringLiteral("1012345678") << false;
        QTest::newRow("other") << QStringLiteral("01099998888") << false;
    }
    void appHeaderMustNameTheLoggedInTelephone()
    {
        QFETCH(QString, header);
        QFETCH(bool, passes);
        SmartOrderProtocol app;
        const ConnectionRecord loggedIn{QStringLiteral("9"), QStringLiteral("01012345678"), {}};
        for (const char* code : {"SMPOL0002", "SMPOL0003"}) {
            Request r;
            r.parts = {{QString::fromLatin1(code), header}};
            QCOMPARE(passesLoginGate(app, r, loggedIn), passes);
        }
    }
};

QTEST_GUILESS_MAIN(TestStaffPassword)
#include "test_staff_password.moc"
