// The second workstation of the soak (bench/soak.sh): a client PC whose staff send waiting
// orders to picking, complete PDA orders and record collections in a loop, through the
// routines the order board and the collections window call. It rides out database outages
// the way a window does: a failed action is rolled back and the next one reconnects.
//
//   soak_office --config FILE --duration S [--record FILE] [--pace MS]
//
// Record lines: "<start ms> 0 <action> <latency us> OK|NO|ERROR"; action 0 picking send,
// 1 PDA order completion, 2 collection; NO is an action the data refused (the order was
// taken meanwhile, the balance changed), ERROR a database failure.

#include "board/order_board_listener.h"
#include "core/database.h"
#include "core/settings_file.h"
#include "partners/collections.h"
#include "picking/picking_confirm.h"
#include "picking/picking_send.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <array>
#include <cstdio>
#include <functional>

using namespace velmora;

namespace {

// The values go into the record lines as numbers. kActions is the modulus of the turn and the
// length of the counts and names arrays, so a new action goes before it.
enum Action { Send = 0, PdaComplete = 1, Collect = 2, kActions = 3 };
// Refused means there was work but none of it could be done, Idle that nothing was waiting. Idle
// turns are recorded as OK too; only the printed counts tell them apart.
enum class Result { Ok, Refused, Idle };

struct Counts
{
    qint64 ok = 0, refused = 0, idle = 0, errors = 0;
};

// Offers up to eight of the oldest waiting orders to SendOrderToPicking until one is sent, so a
// call sends at most one. Refused means that none of those read could be sent.
Result sendOneToPicking(Database& db)
{
    db.EnsureConnected();
    struct Waiting
    {
        QString regdate;
        qint64 saleNo, member;
    };
    // The rows are copied out and the query goes out of scope before the sending starts, so its
    // cursor is not open on the connection while orders change.
    std::vector<Waiting> waiting;
    {
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT regdate, sale_no, member_srl FROM "sale_master_tmp"
            WHERE delivery_state < 2 AND order_type <> 3 AND sale_type = 0 ORDER BY regdate, sale_no LIMIT 8)"));
        while (q.next())
            waiting.push_back({q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toLongLong()});
    }
    if (waiting.empty())
        return Result::Idle;
    for (const Waiting& w : waiting) {
        const PickingSendOutcome out = SendOrderToPicking(db, w.regdate, w.saleNo, w.member);
        if (out.result == PickingSendResult::Sent)
            return Result::Ok;
    }
    return Result::Refused;
}

// Completes one open PDA order in the name of the given staff member. The turn chooses which one,
// so an order that is refused does not hold up the others.
Result completeOnePdaOrder(Database& db, const QString& staffSrl, const QString& staffName, qint64 turn)
{
    db.EnsureConnected();
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT regdate, sale_no FROM "sale_master_tmp"
        WHERE order_type = 3 AND delivery_state < 2 ORDER BY regdate, sale_no)"));
    QList<std::pair<QString, QString>> open;
    while (q.next())
        open.append({q.value(0).toString(), q.value(1).toString()});
    q.finish();
    if (open.isEmpty())
        return Result::Idle;
    // The list is not empty here, so the remainder is a valid index: with 3 open orders, turn 7
    // takes index 1.
    const auto& [regdate, saleNo] = open[turn % open.size()];
    NullOrderBoard board;
    return PickingPDAOK(db, board, regdate, saleNo, staffSrl, staffName) == PickingOutcome::Confirmed
               ? Result::Ok
               : Result::Refused;
}

Result collectOnce(Database& db, const QString& staffSrl, const QString& staffName, qint64 turn)
{
    db.EnsureConnected();
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT member_srl, user_type FROM "member"
        WHERE user_type = 2 AND total_tab > 0 ORDER BY member_srl)"));
    QList<qint64> owing;
    while (q.next())
        owing.append(q.value(0).toLongLong());
    q.finish();
    if (owing.isEmpty())
        return Result::Idle;
    const qint64 member = owing[turn % owing.size()];
    // The balance is read afresh for the chosen customer and becomes the request's shownBalance.
    // If it is missing, or no longer above zero since the list was read, nothing is recorded.
    const auto balance = LoadBalance(db, member);
    if (!balance || balance->totalTab <= 0)
        return Result::Refused;
    CollectionRequest req;
    req.memberSrl = member;
    req.kind = QStringLiteral("2");
    req.shownBalance = balance->totalTab;
    // Climbs from 1000 to 5200 in steps of 700 over seven turns, capped at the balance: turn 3
    // collects 3100, or 2000 when only 2000 is owed.
    req.amount = std::min<qint64>(balance->totalTab, 1000 + (turn % 7) * 700);
    // Every fifth turn adds a discount unless the whole balance is collected: turn 10 with 52000
    // owed collects 3100 and discounts 10.
    req.discount = balance->totalTab > req.amount && turn % 5 == 0 ? 10 : 0;
    req.staffSrl = staffSrl.toLongLong();
    req.staffName = staffName;
    return RecordCollection(db, req).outcome == CollectionOutcome::Saved ? Result::Ok : Result::Refused;
}

} // namespace

// Exits with 2 when the settings, the database or the record file cannot be opened, and with 0
// after the loop however many actions were refused or failed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    const QCommandLineOption config({QStringLiteral("config")}, QStringLiteral("settings file"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption duration({QStringLiteral("duration")}, QStringLiteral("seconds"),
                                      QStringLiteral("S"), QStringLiteral("60"));
    const QCommandLineOption record({QStringLiteral("record")}, QStringLiteral("record file"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption pace({QStringLiteral("pace")}, QStringLiteral("pause between actions, ms"),
                                  QStringLiteral("MS"), QStringLiteral("150"));
    cli.addOptions({config, duration, record, pace});
    cli.process(app);

    LocalSettings settings;
    if (!readLocalSettings(cli.value(config), settings)) {
        std::fprintf(stderr, "soak_office: cannot read %s\n", qPrintable(cli.value(config)));
        return 2;
    }
    Database db(settings.db);
    QString error;
    if (!db.open(&error)) {
        std::fprintf(stderr, "soak_office: %s\n", qPrintable(error));
        return 2;
    }
    QString staffSrl, staffName;
    {
        QSqlQuery q = db.select(
            QStringLiteral(R"(SELECT officeman_srl, man_name FROM "officeman" ORDER BY officeman_srl LIMIT 1)"));
        if (q.next()) {
            staffSrl = q.value(0).toString();
            staffName = q.value(1).toString();
        }
    }

    QFile recordFile;
    QTextStream recordStream(&recordFile);
    if (cli.isSet(record)) {
        recordFile.setFileName(cli.value(record));
        if (!recordFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "soak_office: cannot write %s\n", qPrintable(cli.value(record)));
            return 2;
        }
    }

    const qint64 seconds = cli.value(duration).toLongLong();
    const unsigned long pauseMs = cli.value(pace).toULong();
    std::array<Counts, kActions> counts{};
    QElapsedTimer clock;
    clock.start();
    // The time is looked at only between turns, so the last action and its pause may run past the
    // duration. A duration that is not a number reads as 0 and runs no turn.
    for (qint64 turn = 0; clock.elapsed() < seconds * 1000; ++turn) {
        const Action action = Action(turn % kActions);
        // The start is wall clock time, while the latency comes from a separate elapsed timer.
        const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer took;
        took.start();
        const char* outcome = "OK";
        try {
            Result r = Result::Idle;
            switch (action) {
            case Send:
                r = sendOneToPicking(db);
                break;
            case PdaComplete:
                // This action gets turns 1, 4, 7 and so on; the division makes them 0, 1, 2.
                // Undivided, they would all leave the same remainder with three open orders and
                // pick the same one each time.
                r = completeOnePdaOrder(db, staffSrl, staffName, turn / kActions);
                break;
            case Collect:
                r = collectOnce(db, staffSrl, staffName, turn / kActions);
                break;
            // The remainder above never gives this value; the case completes the switch over the
            // enum.
            case kActions:
                break;
            }
            if (r == Result::Ok)
                ++counts[action].ok;
            else if (r == Result::Refused)
                ++counts[action].refused, outcome = "NO";
            else
                ++counts[action].idle;
        } catch (const DbError&) {
            // Rolled back already; the next action reconnects, as the next click would.
            ++counts[action].errors;
            outcome = "ERROR";
        }
        if (recordFile.isOpen())
            recordStream << startMs << " 0 " << int(action) << ' ' << took.nsecsElapsed() / 1000 << ' ' << outcome
                         << '\n';
        // The pause comes after the latency is taken, so it is not part of the recorded figure.
        QThread::msleep(pauseMs);
    }
    recordStream.flush();
    const char* names[kActions] = {"picking send", "PDA order completion", "collection"};
    for (int a = 0; a < kActions; ++a)
        std::printf("  %-22s done %lld, refused %lld, nothing to do %lld, errors %lld\n", names[a],
                    static_cast<long long>(counts[size_t(a)].ok), static_cast<long long>(counts[size_t(a)].refused),
                    static_cast<long long>(counts[size_t(a)].idle), static_cast<long long>(counts[size_t(a)].errors));
    return 0;
}
