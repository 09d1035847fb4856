#pragma once
// The four device servers of a server station, their connection lists and the goodbye
// messages sent when the program ends.

#include "link/device_server.h"

#include <QObject>
#include <QThreadPool>
#include <array>
#include <memory>

namespace velmora {

class GridModel;

class DeviceHub : public QObject
{
    Q_OBJECT
public:
    using Kind = DeviceKind;

    DeviceHub(Station& station, OrderBoardListener& board, QObject* parent = nullptr);
    ~DeviceHub() override;

    struct Ports
    {
        quint16 pda = 5201, picking = 5301, smp = 5401, smpo = 5501;
    };
    // Opens all four ports (0 = any free port). False when one could not be opened
    // (errorString() and failedPorts() tell which); the others keep listening.
    bool listen(const Ports& ports);
    QList<quint16> failedPorts() const { return m_failedPorts; }
    bool isListening() const;
    QString errorString() const { return m_error; }
    // Stops listening and drops every connection.
    void close();
    // Stops accepting connections and handling requests; the open connections stay for
    // the goodbyes.
    void stopServing();
    // "SMPS9999^OK$" to the phones and the ordering apps, "OUTPS8888^OK$" to the PDAs,
    // pushed onto the wire at once because the program ends right after; waits at most
    // `msecs` in all for slow readers. Stops serving first.
    void sendGoodbyes(int msecs = 2000);
    // The logout row of every logged-in PDA and phone (velmora-hub before its goodbyes).
    void writeLogouts();

    GridModel& grdpdaconnect() { return *m_pdaList; }
    GridModel& grdsmartconnect() { return *m_smartList; }

    DeviceServer& server(Kind kind) { return *m_servers[size_t(kind)]; }
    quint16 port(Kind kind) const { return m_servers[size_t(kind)]->port(); }
    void setProtocol(Kind kind, std::unique_ptr<Protocol> protocol);

    // Threads for the requests' slow work (password hashes): by default one fewer than the
    // processor's cores, at least one and at most four, so the thread that serves the
    // devices keeps a core. 0: the slow work runs on that thread, as part of its request.
    static int defaultSlowWorkThreads();
    void setSlowWorkThreads(int threads);
    int slowWorkThreads() const;

    // Captions and widths of the connection lists' four columns (the staff number column
    // is hidden).
    static QStringList connectionListCaptions();
    static QList<int> connectionListWidths();

private:
    std::unique_ptr<QThreadPool> m_pool; // outlives the servers (see the destructor)
    GridModel* m_pdaList;
    GridModel* m_smartList;
    std::array<DeviceServer*, 4> m_servers{};
    QString m_error;
    QList<quint16> m_failedPorts;
};

} // namespace velmora
