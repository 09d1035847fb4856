/*
 * Runs four device servers as one unit that shares a station, an order board and a thread pool for
 * slow work. The constructor wires the servers together, so a request on one can send text to the
 * devices of another through the hub. Most calls then fan out over the server array, whose index
 * is the Kind value. At program end the goodbyes go out over connections that stay open after
 * serving has stopped.
 */
#include "link/device_hub.h"

#include "core/grid_model.h"

#include <QThread>
#include <algorithm>

namespace velmora {

namespace {

GridModel* makeConnectionList(QObject* parent)
{
    auto* list = new GridModel(4, 0, 0, parent);
    const QList<int> widths = DeviceHub::connectionListWidths();
    for (int c = 0; c < widths.size(); ++c)
        list->setColumnWidth(c, widths[c]);
    return list;
}

} // namespace

DeviceHub::DeviceHub(Station& station, OrderBoardListener& board, QObject* parent)
    : QObject(parent), m_pool(std::make_unique<QThreadPool>()), m_pdaList(makeConnectionList(this)),
      m_smartList(makeConnectionList(this))
{
    m_pool->setObjectName(QStringLiteral("slow device work"));
    DeviceServer::Options pda;
    pda.connectionList = m_pdaList;
    pda.logoutType = 3;
    pda.logoutNote = QStringLiteral("PDA 출고 접속 종료:");

    DeviceServer::Options smp;
    smp.connectionList = m_smartList;
    smp.logoutType = 4;
    smp.logoutNote = QStringLiteral("스마트폰 접속종료:");
    smp.dropListRowOnFailure = true;

    m_servers[size_t(Kind::Pda)] = new DeviceServer(station, board, pda, this);
    m_servers[size_t(Kind::Picking)] = new DeviceServer(station, board, {}, this);
    m_servers[size_t(Kind::Smp)] = new DeviceServer(station, board, smp, this);
    m_servers[size_t(Kind::Smpo)] = new DeviceServer(station, board, {}, this);
    // A server knows only this callback, not its peers. Capturing the hub is sound because the hub
    // deletes the servers in its own destructor.
    for (DeviceServer* server : m_servers)
        server->setPeerSender(
            [this](DeviceKind kind, const QString& text) { this->server(kind).sendToAll(text); });
    // Comes last because it hands the pool to servers that must already exist.
    setSlowWorkThreads(defaultSlowWorkThreads());
}

DeviceHub::~DeviceHub()
{
    // The servers go first, so work still on the pool finds nobody to report to; then the
    // pool waits for that work.
    for (DeviceServer*& server : m_servers) {
        // Left to the QObject parent, the servers would be deleted only after the member m_pool is
        // gone.
        delete server;
        server = nullptr;
    }
}

int DeviceHub::defaultSlowWorkThreads()
{
    // With 8 cores 7 is cut to 4; with 1 core 0 is raised to 1.
    return std::clamp(QThread::idealThreadCount() - 1, 1, 4);
}

void DeviceHub::setSlowWorkThreads(int threads)
{
    // For 0 the pool keeps its old maximum and the servers get a null pool, which makes them run
    // slow work inside the request.
    if (threads > 0)
        m_pool->setMaxThreadCount(threads);
    for (DeviceServer* server : m_servers)
        server->setSlowWorkPool(threads > 0 ? m_pool.get() : nullptr);
}

int DeviceHub::slowWorkThreads() const
{
    return m_servers[0]->slowWorkPool() ? m_pool->maxThreadCount() : 0;
}

QStringList DeviceHub::connectionListCaptions()
{
    return {QStringLiteral("연결번호"), QStringLiteral("전화번호"), QStringLiteral("직원번호"),
            QStringLiteral("직 원 명")};
}

QList<int> DeviceHub::connectionListWidths()
{
    // Same order as the captions and as the cells registerLogin() fills: key, phone, staff number,
    // name.
    return {60, 110, 0, 185};
}

bool DeviceHub::listen(const Ports& ports)
{
    // The order must match the Kind values, since the loop pairs ports and servers by index.
    const std::array<quint16, 4> numbers{ports.pda, ports.picking, ports.smp, ports.smpo};
    m_error.clear();
    m_failedPorts.clear();
    bool ok = true;
    for (size_t i = 0; i < m_servers.size(); ++i) {
        // A server that already listens reports success and keeps its port, so a repeated call
        // opens just those that are still closed.
        if (!m_servers[i]->listen(numbers[i])) {
            ok = false;
            m_failedPorts.append(numbers[i]);
            if (!m_error.isEmpty())
                m_error += u'\n';
            m_error += QStringLiteral("port %1: %2").arg(numbers[i]).arg(m_servers[i]->errorString());
        }
    }
    return ok;
}

bool DeviceHub::isListening() const
{
    for (const DeviceServer* s : m_servers)
        if (s->isListening())
            return true;
    return false;
}

void DeviceHub::close()
{
    for (DeviceServer* s : m_servers)
        s->close();
}

void DeviceHub::setProtocol(Kind kind, std::unique_ptr<Protocol> protocol)
{
    server(kind).setProtocol(std::move(protocol));
}

void DeviceHub::stopServing()
{
    for (DeviceServer* s : m_servers)
        s->stopServing();
}

void DeviceHub::sendGoodbyes(int msecs)
{
    // Clears the queued requests first, so none of them is answered after the goodbye.
    stopServing();
    const std::pair<Kind, QString> goodbyes[] = {{Kind::Smp, QStringLiteral("SMPS9999^OK$")},
                                                 {Kind::Smpo, QStringLiteral("SMPS9999^OK$")},
                                                 {Kind::Pda, QStringLiteral("OUTPS8888^OK$")}};
    for (const auto& [kind, text] : goodbyes)
        server(kind).sendToAll(text);
    // One deadline for all: a peer that does not read must not hold the others' goodbyes.
    const QDeadlineTimer deadline(msecs);
    // If the phones use 1500 of 2000 ms, the remaining kinds share 500.
    for (const auto& [kind, text] : goodbyes)
        server(kind).flush(deadline);
}

void DeviceHub::writeLogouts()
{
    // The rows stay in the lists, so a second call would log them again.
    for (DeviceServer* s : m_servers)
        s->writeLogouts();
}

} // namespace velmora
