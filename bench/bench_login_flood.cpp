// One PDA sends a login request of 200 wrong passwords while another PDA sends a link
// test; 30 staff with hashed passwords. Prints how long the hub was busy with the flood
// and when the other PDA got its answer.

#include "board/order_board_listener.h"
#include "core/code_page.h"
#include "core/database.h"
#include "core/password.h"
#include "core/station.h"
#include "link/device_hub.h"
#include "link/pda_protocol.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#if __has_include("core/staff_password.h")
#include "core/staff_password.h"
// Decides below how the staff passwords are stored: with StoreStaffPassword where its header
// exists, otherwise as a plain hashPassword value.
#define HAVE_DIGEST 1
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <cstdio>

using namespace velmora;

// Runs the hub and both client sockets in this thread's event loop, so nothing moves between them
// until processEvents is called. Both requests are written before the loop starts, the flood
// first, and both times count from the same clock. An answer is noticed only after processEvents
// returns, so a handler that blocks the loop shows up in the other PDA's time too.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kStaff = 30;
    constexpr int kWrong = 200;
    test::TestDatabase t;
    Database& db = t.db();
    {
        Transaction tx(db);
        for (int i = 1; i <= kStaff; ++i) {
            // The row must exist first, since either branch below sets the password by staff
            // number.
            db.ExecCommand(
                QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_password, man_level)
                                            VALUES (:vsrl, :vname, '', 1))"),
                {{"vsrl", qint64(i)}, {"vname", QStringLiteral("직원%1").arg(i)}});
#ifdef HAVE_DIGEST
            StoreStaffPassword(db, i, QStringLiteral("pw-%1").arg(i));
#else
            db.ExecCommand(
                QStringLiteral(R"(UPDATE "officeman" SET man_password = :vpass WHERE officeman_srl = :vsrl)"),
                {{"vsrl", qint64(i)}, {"vpass", hashPassword(QStringLiteral("pw-%1").arg(i))}});
#endif
        }
        tx.commit();
    }
    test::ScriptedDialogs dialogs;
    Station station(db, dialogs);
    NullOrderBoard board;
    DeviceHub hub(station, board);
    hub.setProtocol(DeviceHub::Kind::Pda, std::make_unique<PdaProtocol>());
    // Port 0 lets the system pick free ports, which avoids a clash with a running hub; the clients
    // ask hub.port for the real one.
    if (!hub.listen({0, 0, 0, 0}))
        return 1;
    QTcpSocket flooder, other;
    for (QTcpSocket* s : {&flooder, &other}) {
        s->connectToHost(QHostAddress::LocalHost, hub.port(DeviceHub::Kind::Pda));
        // Works although the event loop is not turning yet, because the system completes the
        // connection for a listening socket before the hub accepts it.
        if (!s->waitForConnected(5000))
            return 1;
    }
    // Builds one message of the form OUTPS0001|0^wrong-0^wrong-1 and so on up to wrong-199, closed
    // by the $ that ends a message.
    QString flood = QStringLiteral("OUTPS0001|0");
    for (int i = 0; i < kWrong; ++i)
        flood += QStringLiteral("^wrong-%1").arg(i);
    flood += u'$';
    flooder.write(wireEncoder().encode(flood));
    flooder.flush();
    other.write(QByteArray("OUTPS0000|0^1$"));
    other.flush();

    QElapsedTimer clock;
    clock.start();
    double otherMs = -1, floodMs = -1;
    QByteArray floodReplies;
    // Gives up after ten minutes; a time that was never taken is then printed as -1.
    while ((otherMs < 0 || floodMs < 0) && clock.elapsed() < 600'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (otherMs < 0 && other.bytesAvailable() > 0 && other.readAll().contains('$'))
            otherMs = clock.nsecsElapsed() / 1e6;
        // Replies are collected across reads, and the flood counts as answered once they hold one
        // $ per wrong password, 200 in all.
        floodReplies += flooder.readAll();
        if (floodMs < 0 && floodReplies.count('$') >= kWrong)
            floodMs = clock.nsecsElapsed() / 1e6;
    }
    std::printf("bench_login_flood (%s): %d hashed staff, one request of %d wrong passwords\n",
                test::usingPostgres() ? "PostgreSQL" : "SQLite", kStaff, kWrong);
    std::printf("  flood answered after %.1f ms; the other PDA's link test after %.1f ms\n", floodMs,
                otherMs);
    return 0;
}
