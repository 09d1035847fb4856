// Picking phones reporting lines while the picking status board is open: an in-process hub
// serves the phones' protocol, the board counts every picked line and a picking system is
// told of each, while velmora-devsim drives N phones that pick by themselves.
// Usage: bench_picking_phones [phones=10] [lines per order=600] [requests per phone=500]

#include "core/grid_model.h"
#include "link/link_fixture.h"
#include "link/smart_picking_protocol.h"
#include "orders/order_fixtures.h"
#include "picking/picking_actions.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

using namespace velmora;
using namespace velmora::test;

namespace {

// The board as it stands open: one row per order in picking, its picked count raised by
// each reported line (first matching row, as the board does).
class OpenBoard : public PickingActions
{
public:
    // Member, date and sale number in each row must equal those of the orders that main stores, or
    // linePicked finds no row. Data starts at row 1, hence the one extra row.
    explicit OpenBoard(int orders) : grid(8)
    {
        grid.setRowCount(orders + 1);
        for (int r = 1; r <= orders; ++r) {
            grid.setCell(1, r, QString::number(1000 + r - 1));
            grid.setCell(3, r, QStringLiteral("20240305"));
            grid.setCell(4, r, QString::number(r));
            grid.setCell(5, r, QStringLiteral("0"));
        }
    }
    // Does nothing and answers false, as printOrderSheet does: this board takes part only in
    // counting lines.
    bool confirmPicking(const QString&, const QString&, const QString&, const QString&) override
    {
        return false;
    }
    void linePicked(const QString& memberSrl, const QString& regdate, const QString& saleNo) override
    {
        // Searches from the top for each report, so the cost grows with the number of orders, and
        // the last order's lines cost the most.
        for (int r = grid.firstDataRow(); r <= grid.lastDataRow(); ++r)
            if (grid.cell(3, r).trimmed() == regdate && grid.cell(4, r).trimmed() == saleNo &&
                grid.cell(1, r).trimmed() == memberSrl) {
                // The count is kept as cell text, so it is parsed, raised by one and written back
                // through the model.
                grid.setCell(5, r, QString::number(grid.cell(5, r).toLongLong() + 1));
                ++counted;
                return;
            }
    }
    bool printOrderSheet(const QString&, const QString&, int, int) override { return false; }

    GridModel grid;
    // Raised only when a row matched, so a report for an unknown order leaves it behind the number
    // of lines picked in the database.
    qint64 counted = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int phones = args.size() > 1 ? args[1].toInt() : 10;
    const int linesPerOrder = args.size() > 2 ? args[2].toInt() : 600;
    const int requests = args.size() > 3 ? args[3].toInt() : 500;
    QTextStream out(stdout);

    // Expects the program one directory above this one's own; the check below ends the run before
    // any data is built if it is not there.
    const QString devsim = QCoreApplication::applicationDirPath() + QStringLiteral("/../velmora-devsim");
    if (!QFile::exists(devsim)) {
        out << "velmora-devsim not built: " << devsim << Qt::endl;
        return 1;
    }
    // Owns both the test database and the hub, so the hub serves the same rows that are stored
    // through db here.
    HubFixture f;
    Database& db = f.t.db();
    {
        Transaction tx(db);
        addStaff(db, 5, QStringLiteral("홍길동"), QStringLiteral("123456"), QStringLiteral("010-1111-2222"));
        for (int g = 1; g <= linesPerOrder; ++g)
            addGoods(db, {.srl = g, .ballIn = 6, .boxIn = 24, .rackCol = QString::number(g % 40)});
        // Makes one order per phone. Order 1 belongs to partner 1000, order 2 to partner 1001, the
        // same pairing as in OpenBoard's rows.
        for (int o = 1; o <= phones; ++o) {
            addPartner(db, {.srl = 1000 + o - 1, .company = QStringLiteral("상회%1").arg(o)});
            db.ExecCommand(
                QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, sale_no, member_srl, sale_type,
                delivery_state, delivery_no) VALUES ('20240305', :vno, :vmember, 0, 2, :vno))"),
                {{"vno", o}, {"vmember", 1000 + o - 1}});
            for (int g = 1; g <= linesPerOrder; ++g)
                db.ExecCommand(
                    QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, sale_no, goods_srl, goods_name,
                    box_in_ea, ball_in_ea, order_quantity, order_price, delivery_state)
                    VALUES ('20240305', :vno, :vgoods, '상품', 24, 6, :vquantity, 1000, 1))"),
                    {{"vno", o}, {"vgoods", g}, {"vquantity", g % 50 + 1}});
        }
        tx.commit();
    }
    OpenBoard board(phones);
    f.hub.setProtocol(DeviceHub::Kind::Smp, std::make_unique<SmartPickingProtocol>(board));
    // Connected before the phones start, so that it is there to receive the first picked line.
    auto pickingSystem = f.client(DeviceHub::Kind::Picking);
    qint64 told = 0;
    // Counts the closing $ of each message rather than reads, since one read may bring several
    // messages or part of one.
    QObject::connect(&pickingSystem->socket, &QTcpSocket::readyRead,
                     [&] { told += pickingSystem->socket.readAll().count('$'); });

    out << "driver " << (usingPostgres() ? "QPSQL" : "QSQLITE") << ", " << phones << " phones, " << phones
        << " orders of " << linesPerOrder << " lines, " << requests << " requests per phone" << Qt::endl;
    QProcess p;
    // Joins the error output to the normal output, so the single readAll at the end shows both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // By default each phone sends 500 requests against an order of 600 lines. Asking for more
    // requests than lines may leave the phones with nothing to pick.
    p.start(devsim, {QStringLiteral("--port"), QString::number(f.hub.port(DeviceHub::Kind::Smp)),
                     QStringLiteral("--pick"), QStringLiteral("123456"), QStringLiteral("--load"),
                     QString::number(phones), QStringLiteral("--requests"), QString::number(requests),
                     QStringLiteral("--duration"), QStringLiteral("120")});
    // The hub lives in this event loop: keep it turning while the phones run.
    while (p.state() != QProcess::NotRunning) {
        // Handles what is pending for at most about 10 ms; the 1 ms wait that follows keeps the
        // loop from spinning when nothing is pending. The loop also ends if the program cannot be
        // started, as its state is then NotRunning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.waitForFinished(1);
    }
    // Messages may still be on their way when the phones' process ends; these extra rounds let the
    // last ones reach the picking system before the totals are printed.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    out << QString::fromUtf8(p.readAll());
    // The three totals come by separate ways, from the stored rows, the board's calls and the
    // socket, so a report lost on one of them shows as a difference.
    out << "lines picked "
        << db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "sale_detail_tmp"
            WHERE delivery_state = 2)"),
                         {})
        << ", counted on the board " << board.counted << ", messages to the picking system " << told
        << Qt::endl;
    return 0;
}
