// From a device's order to its row on a client's board: velmora-hub as its own process, an
// office PC in client mode in this one (main window and order board offscreen, its own
// connection), one PostgreSQL database (VELMORA_TEST_PG_*, a schema of its own). A PDA
// sends orders one after the other, each for another partner; for each, the time from
// sending it to its row on the client's lower list (the hub stores it and commits, the
// trigger's notification reaches the client, the board re-reads the row). Prints median,
// 90th percentile and max, with the device's reply time beside them.
//
// Usage: bench_live_board [orders=100]

#include "app/main_window.h"
#include "board/order_board.h"
#include "board/order_board_window.h"
#include "core/grid_model.h"
#include "core/password.h"
#include "core/staff_login.h"
#include "core/station.h"
#include "link/link_fixture.h"
#include "orders/order_fixtures.h"
#include "support/hub_process.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>

using namespace velmora;
using namespace velmora::test;

namespace {

QTextStream out(stdout);

QString ms(qint64 ns)
{
    return QString::number(double(ns) / 1e6, 'f', 1);
}

void summary(const char* what, std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    if (ns.empty())
        return;
    out << "  " << what << ": median " << ms(ns[ns.size() / 2]) << " ms, p90 " << ms(ns[ns.size() * 9 / 10])
        << " ms, max " << ms(ns.back()) << " ms (" << ns.size() << " orders)" << Qt::endl;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int orders = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100;
    if (!usingPostgres()) {
        out << "bench_live_board needs PostgreSQL: VELMORA_TEST_DRIVER=QPSQL and VELMORA_TEST_PG_*"
            << Qt::endl;
        return 2;
    }
    TestDatabase t;
    Database& db = t.db();
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "Tshop_setup" (shop_srl, shop_tel) VALUES (1, '02-123-4567'))"));
    addStaff(db, 5, QStringLiteral("홍길동"), QStringLiteral("123456"), QStringLiteral("010-1111-2222"));
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_password, man_level)
                                     VALUES (6, '김철수', :vpass, 1))"),
        {{"vpass", hashPassword(QStringLiteral("567890"))}});
    addGoods(db, {.srl = 1, .name = QStringLiteral("새우깡"), .prices = levelPrices(1000)});
    for (int i = 1; i <= orders; ++i)
        addPartner(db, {.srl = 100 + i,
                        .company = QStringLiteral("거래처%1").arg(i),
                        .tel = QStringLiteral("031%1").arg(1000000 + i),
                        .level = 75});

    HubProcess hub(t.config());
    if (!hub.start()) {
        out << "velmora-hub did not start:\n" << hub.log() << Qt::endl;
        return 1;
    }

    // The client PC: its own settings file and connection, in client mode.
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("wexa_cver.ini"));
    {
        QSettings s(settings, QSettings::IniFormat);
        s.setValue(QStringLiteral("SERVER_IP/IP"), t.config().host);
        s.setValue(QStringLiteral("Type/S_C"), QStringLiteral("C"));
        s.setValue(QStringLiteral("DATABASE/Driver"), QStringLiteral("QPSQL"));
    }
    auto clientDb = t.secondConnection();
    ScriptedDialogs dialogs;
    Tmainf::Options o;
    o.settingsPath = settings;
    o.database = clientDb.get();
    o.workstationId = QStringLiteral("00-11-22-33-44-66");
    Tmainf m(o, dialogs);
    auto* board = new OrderBoard(m.station());
    board->adoptMainControls(m.cbxweekend, m.btnrefresh, m.orderActions());
    m.setBoardWidget(board);
    m.setBoardListener(&board->listener());
    QObject::connect(&m, &Tmainf::boardFiltersRequested, board,
                     [board] { board->FormClear(QStringLiteral("1")); });
    QObject::connect(&m, &Tmainf::refreshRequested, board, &OrderBoard::Refresh);
    m.FormShow();
    if (!m.startupCompleted() ||
        LoginStaff(m.station(), QStringLiteral("567890")) != LoginOutcome::LoggedIn) {
        out << "the client did not start" << Qt::endl;
        return 1;
    }
    const GridModel& pdaList = board->masterModel(2);

    TestClient pda;
    pda.connectTo(hub.port(DeviceKind::Pda));
    pda.send(QStringLiteral("OUTPS0001|0^123456$"));
    pda.waitForReplies(1);

    std::vector<qint64> toBoard, toReply;
    QElapsedTimer clock;
    for (int i = 1; i <= orders; ++i) {
        const QString partner = QString::number(100 + i);
        const QString company = QStringLiteral("거래처%1").arg(i);
        const int before = int(pda.replies().size());
        clock.start();
        pda.send(QStringLiteral("OUTPS0005|5|") + partner +
                 QStringLiteral("|0|홍길동^1|새우깡|120g|개|x|3|0|0|x|0|1$"));
        qint64 replied = -1;
        qint64 shownAt = -1;
        // Woken by the model and the socket themselves: a polling wait would add its own sleep.
        QEventLoop loop;
        auto check = [&] {
            if (replied < 0 && pda.replies().size() > before)
                replied = clock.nsecsElapsed();
            if (shownAt < 0 && pdaList.findRow({{MasterCol::Company, company}}) > 0)
                shownAt = clock.nsecsElapsed();
            if (replied >= 0 && shownAt >= 0)
                loop.quit();
        };
        const auto c1 = QObject::connect(&pdaList, &QAbstractItemModel::dataChanged, &loop, check);
        const auto c2 = QObject::connect(&pdaList, &QAbstractItemModel::rowsInserted, &loop, check);
        const auto c3 = QObject::connect(&pda.socket, &QTcpSocket::readyRead, &loop, check);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        check();
        if (replied < 0 || shownAt < 0)
            loop.exec();
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        QObject::disconnect(c3);
        if (shownAt < 0 || replied < 0) {
            out << "order " << i << " did not reach the board within 10 s" << Qt::endl;
            continue;
        }
        toBoard.push_back(shownAt);
        toReply.push_back(replied);
    }
    out << "== a PDA's order to its row on a client PC's board (velmora-hub, PostgreSQL notifications)"
        << Qt::endl;
    summary("order sent to row on the board", toBoard);
    summary("order sent to the PDA's reply  ", toReply);
    hub.terminate();
    return 0;
}
