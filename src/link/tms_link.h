#pragma once
// A client station's link to the central TMS server: it only connects, and connects again
// ten seconds after every loss; the main window's lamp shows whether it is up.
//
// The server is the 'outserverip' row of "Tsystem_setup": address in setup_key1, port in
// setup_key2. Without both the link is never armed.

#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;

namespace velmora {

class Database;

struct TmsEndpoint
{
    QString address;
    quint16 port = 0;
    bool isSet() const { return !address.isEmpty() && port != 0; }
};

// The first 'outserverip' row's address and port; empty when there is none, when the port
// is no port number, or when the database cannot be read.
TmsEndpoint ReadTmsEndpoint(Database& db);

class TmsLink : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRetryMs = 10'000;

    enum class State { Idle, Waiting, Connecting, Connected };

    explicit TmsLink(QObject* parent = nullptr, int retryMs = kRetryMs);
    ~TmsLink() override;

    // Starts the retry timer (TMSTimer); the first attempt follows one interval later.
    // False, and nothing armed, when the endpoint is not set.
    bool arm(const TmsEndpoint& endpoint);
    // Stops the timer and drops the connection (the main window closes).
    void stop();

    State state() const { return m_state; }
    bool isConnected() const { return m_state == State::Connected; }
    const TmsEndpoint& endpoint() const { return m_endpoint; }
    QTimer& TMSTimer() { return *m_timer; }

    // --- handlers ---
    void TMSTimerTimer();
    void TMSClientSocketConnect();
    void TMSClientSocketDisconnect();
    void TMSClientSocketError();

Q_SIGNALS:
    // The lamp: true when the link came up, false when it went down or an attempt failed.
    void connectedChanged(bool connected);

private:
    void retryLater();

    TmsEndpoint m_endpoint;
    QTcpSocket* m_socket; // child
    QTimer* m_timer;      // child
    State m_state = State::Idle;
};

} // namespace velmora
