/*
 * Runs the device servers on a thread of their own with their own database connection and hands
 * what devices change back as signals. Calls from outside reach that thread through an anchor
 * object living there: blocking ones wait for their result, while the stored-text notice and the
 * print answer are queued and return at once. A Worker, built and destroyed on that thread, ties
 * together the connection, the protocols, the retry timers and the adapters that turn callbacks
 * into signals. Connection lists cross over as row copies, which are put into the models kept for
 * the windows. start() ends any earlier run first, and the Worker has to be gone before the
 * thread's event loop ends.
 */
#include "link/hub_thread.h"

#include "core/db_notifications.h"
#include "core/grid_model.h"
#include "core/log_line.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "link/pda_protocol.h"
#include "link/phone_list.h"
#include "link/picking_protocol.h"
#include "link/smart_order_protocol.h"
#include "link/smart_picking_protocol.h"
#include "picking/picking_actions.h"
#include "picking/picking_confirm.h"
#include "picking/picking_notice.h"
#include "picking/picking_outbox.h"

#include <QHash>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace velmora {

namespace {

// How often the hub looks for stored picking texts that no notification announced (one
// stored while its listener was reconnecting), and how soon it tries again after a
// failure (the database server restarting).
constexpr int kPickingPollMs = 3000;
constexpr int kRetryMs = 2000;

// Each open device connection costs descriptors; the usual soft limit (1024) is far below
// a thousand ordering apps per port.
void raiseDescriptorLimit()
{
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        // A process may raise its soft limit as far as the hard one without special rights. When
        // the call fails, the old limit stays and the hub starts all the same.
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
#endif
}

GridModel* makeList(QObject* parent)
{
    // The parent owns the list, so the returned pointer needs no delete.
    auto* list = new GridModel(4, 0, 0, parent);
    const QList<int> widths = DeviceHub::connectionListWidths();
    for (int c = 0; c < widths.size(); ++c)
        list->setColumnWidth(c, widths[c]);
    return list;
}

// A device request never opens a dialog: what would have been shown goes to standard error.
class LoggedDialogs : public MessageDialogs
{
public:
    // Returns 0 at once whatever kind of question the type asked for, so the hub thread is not
    // held up by it.
    int ShowMessageDialog(const QString& caption, int, const QString& text) override
    {
        LogLine(QStringLiteral("velmora: device hub: ") + caption + QStringLiteral(": ") + text);
        return 0;
    }
};

} // namespace

// Holds what belongs to the hub thread. Members are built in the order they are declared at the
// end, and later ones refer to earlier ones: the station to the connection and the dialogs, the
// picking adapter to the connection and the board, the hub to the station and the board. Moving a
// member there can hand out a reference to something not yet built.
struct DeviceHubThread::Worker
{
    // Order board changes leave the hub as queued signals.
    class Board : public OrderBoardListener
    {
    public:
        explicit Board(DeviceHubThread& owner) : m_owner(owner) {}
        // The method called travels as a BoardChange number; applyBoardChange turns it back into
        // the same call on the receiving side.
        void MasterRowAdd1(const QString& d, qint64 n) override { Q_EMIT m_owner.boardChanged(Add1, d, n); }
        void MasterRowAdd2(const QString& d, qint64 n) override { Q_EMIT m_owner.boardChanged(Add2, d, n); }
        void MasterRowReLoad1(const QString& d, qint64 n) override
        {
            Q_EMIT m_owner.boardChanged(ReLoad1, d, n);
        }
        void MasterRowReLoad2(const QString& d, qint64 n) override
        {
            Q_EMIT m_owner.boardChanged(ReLoad2, d, n);
        }
        void MasterRowDelete1(const QString& d, qint64 n) override
        {
            Q_EMIT m_owner.boardChanged(Delete1, d, n);
        }
        void MasterRowDelete2(const QString& d, qint64 n) override
        {
            Q_EMIT m_owner.boardChanged(Delete2, d, n);
        }

    private:
        DeviceHubThread& m_owner;
    };

    // What the picking phones and the picking system ask of the program, done on the hub's
    // connection; the status board and the printer are the windows' and hear of it by signal.
    class Picking : public PickingActions, public PickingNotice
    {
    public:
        Picking(DeviceHubThread& owner, Database& db, Board& board) : m_owner(owner), m_db(db), m_board(board)
        {
        }
        DeviceHub* hub = nullptr;

        // True only when PickingOK reports something other than NotConfirmed. A database error is
        // logged and becomes a plain no, so the caller gets an answer rather than an exception.
        bool confirmPicking(const QString& regdate, const QString& saleNo, const QString& position,
                            const QString& staffSrl) override
        {
            PickingOutcome outcome = PickingOutcome::NotConfirmed;
            try {
                // This object goes along so that progress can be reported back through the
                // overrides below while the confirmation is still running.
                outcome = PickingOK(m_db, *this, regdate, saleNo, position, staffSrl);
            } catch (const DbError& e) {
                LogLine(
                    QStringLiteral("velmora: picking confirmation %1/%2: %3").arg(regdate, saleNo, e.text()),
                    LogLevel::Warning);
                return false; // rolled back; the order stays open
            }
            if (outcome == PickingOutcome::NotConfirmed)
                return false;
            // A confirmed order is no longer open: the board drops it at once.
            const QString date = regdate.trimmed();
            // Text that is no number gives 0 here.
            const qint64 number = saleNo.trimmed().toLongLong();
            // Both lists are told, because which of them shows the order is not looked up here.
            m_board.MasterRowDelete1(date, number);
            m_board.MasterRowDelete2(date, number);
            return true;
        }
        void linePicked(const QString& memberSrl, const QString& regdate, const QString& saleNo) override
        {
            Q_EMIT m_owner.linePicked(memberSrl, regdate, saleNo);
        }
        bool printOrderSheet(const QString&, const QString&, int, int) override
        {
            return false; // the printer is the windows': only the answer by signal serves
        }
        // Parks the callback under a new ticket, counted from 1, and sends the ticket out with the
        // signal; printFinished() with the same ticket runs it. The table is touched on the hub
        // thread only and therefore has no lock. A ticket that is not answered keeps its callback
        // until the Worker goes, and the callback is then dropped without being run.
        void printOrderSheetLater(const QString& regdate, const QString& saleNo, int recordState,
                                  int direction, std::function<void(bool)> done) override
        {
            const quint64 ticket = ++m_lastTicket;
            m_prints.insert(ticket, std::move(done));
            Q_EMIT m_owner.printRequested(ticket, regdate, saleNo, recordState, direction);
        }
        // Taking the callback removes it, so a second answer to the same ticket, or one to an
        // unknown ticket, finds an empty function and does nothing.
        void printFinished(quint64 ticket, bool printed)
        {
            if (auto done = m_prints.take(ticket))
                done(printed);
        }
        // This may be called while the change that stored the texts is still uncommitted;
        // sendStoredTexts() sees the open transaction and puts itself off.
        void pickingTextsStored() override
        {
            if (textsStored)
                textsStored();
        }
        void refreshPickingBoard() override
        {
            Q_EMIT m_owner.pickingBoardChanged();
            // Every station's status board, told on the hub's own connection (made anew
            // when the server restarted) rather than through a window's.
            DbNotifications::reloadPickingBoards(m_db);
        }
        // Set once the hub exists; a notice that comes before then is dropped.
        std::function<void()> textsStored;

    private:
        DeviceHubThread& m_owner;
        Database& m_db;
        Board& m_board;
        quint64 m_lastTicket = 0;
        QHash<quint64, std::function<void(bool)>> m_prints;
    };

    // Runs on the hub thread while start() waits. It finishes before listen() is called, so every
    // server has its protocol and limits before the first device can connect.
    Worker(DeviceHubThread& owner, const Config& config)
        : owner(owner), db(std::make_unique<Database>(hubConfig(config))), station(*db, dialogs),
          board(owner), picking(owner, *db, board)
    {
        QString error;
        // A failed open is logged and the set-up goes on, so the ports can still open while the
        // database is away.
        if (!db->open(&error))
            LogLine(QStringLiteral("velmora: device hub database: ") + error, LogLevel::Error);
        station.StationMode = QStringLiteral("S");
        station.ShopTel = config.shopTel;
        station.WorkstationId = config.workstationId;
        station.CodePageReady = config.codePageReady;
        // The station's fields are filled in above, before the hub that works with it is made.
        hub = std::make_unique<DeviceHub>(station, board);
        picking.hub = hub.get();
        picking.textsStored = [this] { sendStoredTexts(); };
        // The hub is both parent and context of the three timers, so neither a timer nor its
        // callback outlives the servers it uses.
        pickingPoll = new QTimer(hub.get());
        // The poll passes true to look first, so an idle hub does not go through the taking of
        // texts every three seconds.
        QObject::connect(pickingPoll, &QTimer::timeout, hub.get(), [this] { sendStoredTexts(true); });
        pickingPoll->start(kPickingPollMs);
        pickingRetry = new QTimer(hub.get());
        pickingRetry->setSingleShot(true);
        QObject::connect(pickingRetry, &QTimer::timeout, hub.get(), [this] { sendStoredTexts(); });
        phoneRetry = new QTimer(hub.get());
        phoneRetry->setSingleShot(true);
        QObject::connect(phoneRetry, &QTimer::timeout, hub.get(), [this] { storePhones(); });
        try {
            phones.clear(*db); // no phone is logged in at a hub that starts
        } catch (const DbError& e) {
            LogLine(QStringLiteral("velmora: device hub: the phone list was not emptied: ") + e.text());
        }
        hub->setProtocol(DeviceKind::Pda, std::make_unique<PdaProtocol>());
        hub->setProtocol(DeviceKind::Picking, std::make_unique<PickingProtocol>(picking));
        hub->setProtocol(DeviceKind::Smp, std::make_unique<SmartPickingProtocol>(picking));
        hub->setProtocol(DeviceKind::Smpo, std::make_unique<SmartOrderProtocol>(config.signUps));
        // Any negative number chooses the default, not just -1.
        hub->setSlowWorkThreads(config.slowWorkThreads < 0 ? DeviceHub::defaultSlowWorkThreads()
                                                           : config.slowWorkThreads);
        for (DeviceKind kind : {DeviceKind::Pda, DeviceKind::Picking, DeviceKind::Smp, DeviceKind::Smpo}) {
            DeviceServer& server = hub->server(kind);
            server.setMaxConnections(config.maxConnections);
            server.setMaxConnectionsPerAddress(config.maxPerAddress);
            server.setIdleTimeoutMs(config.idleTimeoutMs);
            QObject::connect(&server, &DeviceServer::loginPaused, hub.get(),
                             [kind](const QString& address, qint64 pauseMs, int failures) {
                                 // The pause is rounded up to whole seconds: 1500 ms is told as 2
                                 // s, 30000 ms as 30 s.
                                 LogLine(
                                     QStringLiteral("velmora: %1 wrong logins from %2 on the %3 port: its "
                                                    "logins are refused for %4 s")
                                         .arg(failures)
                                         .arg(address, DeviceKindName(kind))
                                         .arg((pauseMs + 999) / 1000));
                             });
            QObject::connect(&server, &DeviceServer::notice, hub.get(),
                             [](const QString& line) { LogLine(QStringLiteral("velmora: ") + line); });
            QObject::connect(&server, &DeviceServer::connectionRefused, hub.get(),
                             [kind](const QString& address, const QString& reason) {
                                 LogLine(
                                     QStringLiteral("velmora: connection from %1 on the %2 port refused: %3 "
                                                    "(told once a minute)")
                                         .arg(address, DeviceKindName(kind), reason));
                             });
            QObject::connect(
                &server, &DeviceServer::requestFailed, hub.get(),
                [&owner](const QString& code, const QString& reason) {
                    LogLine(QStringLiteral("velmora: device request %1 failed: %2").arg(code, reason),
                            LogLevel::Warning);
                    Q_EMIT owner.requestFailed(code, reason);
                });
            // A server without a connection list has nothing to mirror and gets no handler.
            if (GridModel* list = server.connectionList())
                QObject::connect(&server, &DeviceServer::connectionListChanged, hub.get(),
                                 [this, &owner, kind, list] {
                                     // The model belongs to the hub thread, so its rows are copied
                                     // here and the signal carries the copy to setRows().
                                     QList<QStringList> rows;
                                     for (int r = list->firstDataRow(); r <= list->lastDataRow(); ++r)
                                         rows << list->rowCells(r);
                                     Q_EMIT owner.connectionRows(int(kind), rows);
                                     // Only this server's list is also kept in the database.
                                     if (kind == DeviceKind::Smp)
                                         storePhonesSoon();
                                 });
        }
        // A picking system that connects gets what waited for it.
        QObject::connect(&hub->server(DeviceKind::Picking), &DeviceServer::connectionOpened, hub.get(),
                         [this](const QString&) { sendStoredTexts(); });
    }

    // Sends the stored picking texts, in order, to every picking connection. Never inside
    // a transaction (a request's change not yet committed is not taken); while no picking
    // system is connected the texts wait.
    void sendStoredTexts(bool onlyLook = false)
    {
        DeviceServer& picking = hub->server(DeviceKind::Picking);
        // Checked before anything is taken, since texts taken with nobody connected would reach no
        // one.
        if (!picking.isListening() || picking.connectionCount() == 0)
            return;
        if (db->inTransaction()) {
            // A delay of 0 lets the running request return to the event loop first. The timer is
            // single-shot, so repeated calls restart it instead of piling up, and if a transaction
            // is open again by then the send is put off once more.
            pickingRetry->start(0);
            return;
        }
        try {
            if (onlyLook && !PickingTextsWaiting(*db))
                return;
            for (const QString& text : TakePickingTexts(*db))
                picking.sendToAll(text);
            if (pickingFailing)
                LogLine(QStringLiteral("velmora: device hub: stored picking texts are sent again"));
            pickingFailing = false;
        } catch (const DbError& e) {
            // Only the first failure in a row is logged; the flag is cleared by the next
            // successful pass, which logs the recovery. Without it each retry of a long outage
            // would add a line.
            if (!pickingFailing)
                LogLine(QStringLiteral("velmora: device hub: stored picking texts wait: ") + e.text());
            pickingFailing = true;
            pickingRetry->start(kRetryMs);
        }
    }

    // Gathers the list changes of one pass of the event loop into one write: if five phones drop
    // together, the first change schedules the store and the other four find it pending.
    void storePhonesSoon()
    {
        if (phonesPending)
            return;
        phonesPending = true;
        QTimer::singleShot(0, hub.get(), [this] { storePhones(); });
    }
    // The phones' list into the table every station reads; after the request that changed it.
    void storePhones()
    {
        // Cleared before anything else: otherwise the call to storePhonesSoon() below would return
        // at its own check, and neither this store nor a later one would ever be scheduled.
        phonesPending = false;
        if (db->inTransaction()) {
            storePhonesSoon();
            return;
        }
        const GridModel& list = hub->grdsmartconnect();
        std::vector<QStringList> rows;
        for (int r = list.firstDataRow(); r <= list.lastDataRow(); ++r)
            rows.push_back(list.rowCells(r));
        try {
            phones.store(*db, rows);
            Q_EMIT owner.phonesStored();
        } catch (const DbError& e) {
            LogLine(QStringLiteral("velmora: device hub: the phone list was not stored: ") + e.text());
            // The retry reads the list anew, so it stores the state of that moment and not the one
            // that failed.
            phoneRetry->start(kRetryMs);
        }
    }

    // Empties the phone list's table before the hub goes.
    void clearPhones()
    {
        // A failure here is only logged, not retried, because the timers go with the Worker right
        // after.
        try {
            phones.clear(*db);
            Q_EMIT owner.phonesStored();
        } catch (const DbError& e) {
            LogLine(QStringLiteral("velmora: device hub: the phone list was not emptied: ") + e.text());
        }
    }

    // Works on a copy, so the hub's shorter waits do not reach the caller's settings. It is static
    // because the initializer list calls it before the connection exists.
    static DbConfig hubConfig(const Config& config)
    {
        DbConfig c = config.db;
        c.lockTimeoutMs = config.lockTimeoutMs;
        c.statementTimeoutMs = config.statementTimeoutMs;
        return c;
    }

    // Destroyed in reverse: the servers go before the connection they use.
    DeviceHubThread& owner;
    std::unique_ptr<Database> db;
    LoggedDialogs dialogs;
    Station station;
    Board board;
    Picking picking;
    std::unique_ptr<DeviceHub> hub;
    PhoneListMirror phones;
    QTimer* pickingPoll = nullptr; // children of the hub
    QTimer* pickingRetry = nullptr;
    QTimer* phoneRetry = nullptr;
    bool pickingFailing = false;
    // True while a store waits for the next pass of the event loop; a retry after a failure does
    // not set it.
    bool phonesPending = false;
    std::unique_ptr<QTimer> heartbeat; // made, ticking and destroyed on the hub thread
};

// For receivers of boardChanged, whose change arrives as a plain int. A number outside BoardChange
// is ignored.
void DeviceHubThread::applyBoardChange(OrderBoardListener& board, int change, const QString& regdate,
                                       qint64 saleNo)
{
    switch (change) {
    case Add1:
        board.MasterRowAdd1(regdate, saleNo);
        break;
    case Add2:
        board.MasterRowAdd2(regdate, saleNo);
        break;
    case ReLoad1:
        board.MasterRowReLoad1(regdate, saleNo);
        break;
    case ReLoad2:
        board.MasterRowReLoad2(regdate, saleNo);
        break;
    case Delete1:
        board.MasterRowDelete1(regdate, saleNo);
        break;
    case Delete2:
        board.MasterRowDelete2(regdate, saleNo);
        break;
    default:
        break;
    }
}

DeviceHubThread::DeviceHubThread(QObject* parent)
    : QObject(parent), m_pdaList(makeList(this)), m_smartList(makeList(this))
{
    m_thread.setObjectName(QStringLiteral("device hub"));
    // The signal is emitted on the hub thread while the models belong to this object's thread,
    // hence the explicit queueing. The lists therefore lag a little: after a blocking call
    // returns, new rows show only once this thread's event loop has run.
    connect(this, &DeviceHubThread::connectionRows, this, &DeviceHubThread::setRows, Qt::QueuedConnection);
}

DeviceHubThread::~DeviceHubThread()
{
    // Qt aborts the program when a running QThread is destroyed, and the Worker holds a reference
    // to this object, so both must end before the members go.
    stop();
}

// Runs fn on the hub thread and blocks until it returns, which is why callers may capture locals
// by reference. It must not be called from the hub thread itself, for instance from the heartbeat
// or a directly connected slot: that would wait for itself forever. Without a running thread fn is
// skipped silently, so callers preset their results.
void DeviceHubThread::onHub(const std::function<void()>& fn)
{
    if (m_thread.isRunning() && m_anchor)
        QMetaObject::invokeMethod(m_anchor.get(), fn, Qt::BlockingQueuedConnection);
}

bool DeviceHubThread::start(const Config& config)
{
    stop();
    raiseDescriptorLimit();
    m_anchor = std::make_unique<QObject>();
    // Moved before the thread starts. A call posted to it before the event loop runs simply waits,
    // so onHub() can follow start() directly.
    m_anchor->moveToThread(&m_thread);
    m_thread.start();
    bool ok = false;
    onHub([&] {
        // Built inside the call because timers and sockets belong to the thread that creates them.
        m_worker = std::make_unique<Worker>(*this, config);
        if (config.heartbeatMs > 0 && config.heartbeat) {
            m_worker->heartbeat = std::make_unique<QTimer>();
            m_worker->heartbeat->setInterval(config.heartbeatMs);
            QObject::connect(m_worker->heartbeat.get(), &QTimer::timeout, config.heartbeat);
            m_worker->heartbeat->start();
            config.heartbeat(); // alive from the start, not only one interval later
        }
        DeviceHub& hub = *m_worker->hub;
        // A false result leaves the thread and the ports that did open running; ending them is up
        // to the caller, with stop().
        ok = hub.listen(config.ports);
        m_failedPorts = hub.failedPorts();
        m_error = hub.errorString();
        for (DeviceKind kind : {DeviceKind::Pda, DeviceKind::Picking, DeviceKind::Smp, DeviceKind::Smpo}) {
            // State is copied into this object while the caller is blocked, so the getters can
            // answer later without asking the hub thread.
            m_listening[size_t(kind)] = hub.server(kind).isListening();
            m_ports[size_t(kind)] = hub.port(kind);
        }
    });
    return ok;
}

bool DeviceHubThread::isListening() const
{
    // One open port is enough, so this is true after a start() that failed for some of the ports.
    for (bool on : m_listening)
        if (on)
            return true;
    return false;
}

// The Worker and its thread stay, so sendGoodbyes() and runOnHub() still find a hub afterwards.
void DeviceHubThread::stopServing()
{
    onHub([this] {
        if (m_worker)
            m_worker->hub->stopServing();
    });
    m_listening.fill(false);
}

// The caller is blocked while the hub pushes the texts out.
void DeviceHubThread::sendGoodbyes(int msecs)
{
    onHub([this, msecs] {
        if (m_worker)
            m_worker->hub->sendGoodbyes(msecs);
    });
    m_listening.fill(false);
}

// May be called when nothing runs, as start() and the destructor do: onHub() skips its part, and
// quit() and wait() return at once.
void DeviceHubThread::stop()
{
    onHub([this] {
        if (m_worker) {
            m_worker->hub->close();
            // Emptied after the closing, so that dropped connections do not fill the table again:
            // a store they schedule is tied to the hub and goes with it in the reset below.
            m_worker->clearPhones();
        }
        // Destroyed on the thread its timers and sockets belong to, which has to happen before
        // quit() ends the event loop.
        m_worker.reset();
    });
    m_thread.quit();
    m_thread.wait();
    // Only after wait(), when no queued call can be running on the anchor any more; those still
    // pending are dropped with it.
    m_anchor.reset();
    m_listening.fill(false);
}

void DeviceHubThread::sendStoredPickingTexts()
{
    if (!m_thread.isRunning() || !m_anchor)
        return;
    QMetaObject::invokeMethod(
        m_anchor.get(),
        [this] {
            // Looked at when the call runs, not when it is posted, since the Worker may have gone
            // in between.
            if (m_worker)
                m_worker->sendStoredTexts();
        },
        Qt::QueuedConnection);
}

void DeviceHubThread::printFinished(quint64 ticket, bool printed)
{
    if (!m_thread.isRunning() || !m_anchor)
        return;
    // Queueing brings the parked callback back to the hub thread, and a receiver that answers
    // straight from the signal does not re-enter the request that asked for the print.
    QMetaObject::invokeMethod(
        m_anchor.get(),
        [this, ticket, printed] {
            if (m_worker)
                m_worker->picking.printFinished(ticket, printed);
        },
        Qt::QueuedConnection);
}

// fn has the hub and its connection to itself while it runs, and devices wait that long. It must
// not call start(), stop() or another blocking method of this class.
void DeviceHubThread::runOnHub(const std::function<void(DeviceHub&, Database&)>& fn)
{
    onHub([&] {
        if (m_worker)
            fn(*m_worker->hub, *m_worker->db);
    });
}

// Replaces the whole content of the matching list; kinds without a list here are ignored. Rows
// queued before a stop() can still arrive after it.
void DeviceHubThread::setRows(int kind, const QList<QStringList>& rows)
{
    GridModel* list = kind == int(DeviceKind::Pda)   ? m_pdaList
                      : kind == int(DeviceKind::Smp) ? m_smartList
                                                     : nullptr;
    if (list)
        list->setDataRows(std::vector<QStringList>(rows.cbegin(), rows.cend()));
}

} // namespace velmora
