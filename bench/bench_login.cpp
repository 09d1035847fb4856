// Staff log in by password alone and hashes are salted, so a login checks the stored
// hashes one after another. Figures for 50 staff with the match on the last row.

#include "core/database.h"
#include "core/password.h"
#include "core/staff_login.h"
#include "core/station.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace velmora;

// Stores the staff with passwords pw-1 to pw-50, then times LoginStaff with the last password ten
// times and once with a password that nobody has. Each login gets a Station of its own, so no run
// starts with someone already logged in. The slow salted hashing of the setup is finished before
// any clock starts.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kStaff = 50;
    constexpr int kRuns = 10;
    test::TestDatabase t;
    Database& db = t.db();
    {
        Transaction tx(db);
        // The staff number doubles as the password's suffix, which lets the check after each login
        // tell who was found.
        for (int i = 1; i <= kStaff; ++i)
            db.ExecCommand(
                QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_password, man_level)
                                            VALUES (:vsrl, :vname, :vpass, 1))"),
                {{"vsrl", qint64(i)},
                 {"vname", QStringLiteral("직원%1").arg(i)},
                 {"vpass", hashPassword(QStringLiteral("pw-%1").arg(i))}});
        tx.commit();
    }
    test::ScriptedDialogs dialogs;
    std::vector<qint64> ms;
    for (int run = 0; run < kRuns; ++run) {
        Station st(db, dialogs);
        QElapsedTimer clock;
        clock.start();
        const LoginOutcome r = LoginStaff(st, QStringLiteral("pw-%1").arg(kStaff));
        ms.push_back(clock.elapsed());
        // Checks the person as well as the outcome: a login that matched another row would stop
        // early and give too short a time.
        if (r != LoginOutcome::LoggedIn || st.StaffSrl != QString::number(kStaff)) {
            std::fprintf(stderr, "login failed\n");
            return 1;
        }
    }
    QElapsedTimer wrong;
    wrong.start();
    Station st(db, dialogs);
    // No stored hash matches, so the search cannot end before the last row.
    LoginStaff(st, QStringLiteral("nobody"));
    const qint64 wrongMs = wrong.elapsed();
    std::sort(ms.begin(), ms.end());
    std::printf("bench_login (%s): %d staff, match on the last row, %d runs\n",
                test::usingPostgres() ? "PostgreSQL" : "SQLite", kStaff, kRuns);
    // The list is sorted, so front and back are the extremes; with ten runs the median is element
    // 5, the sixth smallest.
    std::printf("  login: min %lld ms, median %lld ms, max %lld ms\n", static_cast<long long>(ms.front()),
                static_cast<long long>(ms[ms.size() / 2]), static_cast<long long>(ms.back()));
    std::printf("  wrong password (all rows checked): %lld ms\n", static_cast<long long>(wrongMs));
    return 0;
}
