#pragma once
// A staff picking phone that picks by itself: it logs in, takes an order in picking, asks
// for the order's lines in its rack zone, reports each line picked as ordered, and reports
// an order complete once all its lines are picked. Phones of a fleet start on different
// orders.

#include "sim_device.h"

#include <QSet>

namespace velmora::devsim {

class PickingPhone : public QObject
{
    Q_OBJECT
public:
    struct Config
    {
        QString host;
        quint16 port = 0;
        QString password;
        qint64 zoneFrom = 0, zoneTo = 9999;
        int index = 0; // this phone's number in the fleet, from 0
        int replyTimeoutMs = 5000;
        bool waitForOrders = false; // fleet: with no order to pick ask again later instead of
                                    // ending, and connect again after a broken connection
        qint64 maxRequests = -1;
    };

    PickingPhone(Config config, LoadStats* stats, QObject* parent = nullptr);
    void start();
    void stop();

    // Every sent request and reply, when set.
    std::function<void(const QString& line)> print;

Q_SIGNALS:
    void finished();

private:
    enum class Step { Login, Orders, Lines, Line, Complete };
    struct Order
    {
        QString partner, regdate, saleNo;
        QString key() const { return regdate + u'/' + saleNo; }
    };

    void send(Step step, const QString& text);
    void readReplies();
    void answered(const QString& reply);
    void askOrders();
    void nextLine();
    void timedOut();
    void fail(const QString& why, bool connectAgain = true);
    void finish();
    void say(const QString& line)
    {
        if (print)
            print(line);
    }

    Config m_cfg;
    LoadStats* m_stats;
    QTcpSocket m_socket;
    QStringEncoder m_encoder{kWireCodePage};
    QStringDecoder m_decoder{kWireCodePage};
    QString m_buffer;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_sentMs = 0;
    Step m_step = Step::Login;
    bool m_waiting = false;
    bool m_reconnecting = false;
    bool m_done = false;
    qint64 m_requests = 0;
    QString m_staffSrl, m_staffName;
    Order m_order;
    QStringList m_lines;     // reports still to send for m_order
    QSet<QString> m_skipped; // orders with nothing left for this phone
};

} // namespace velmora::devsim
