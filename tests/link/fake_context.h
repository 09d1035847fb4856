#pragma once
// Drives a protocol handler without sockets: a request context that records replies,
// logins and board calls, and a runner with the server's failure guard.

#include "board/order_board_listener.h"
#include "core/database.h"
#include "core/station.h"
#include "link/protocol.h"
#include "support/scripted_dialogs.h"

#include <QStringList>

namespace velmora::test {

class RecordingBoard : public OrderBoardListener
{
public:
    void MasterRowAdd1(const QString& d, qint64 n) override
    {
        calls << QStringLiteral("Add1 %1 %2").arg(d).arg(n);
    }
    void MasterRowAdd2(const QString& d, qint64 n) override
    {
        calls << QStringLiteral("Add2 %1 %2").arg(d).arg(n);
    }
    void MasterRowReLoad1(const QString& d, qint64 n) override
    {
        calls << QStringLiteral("ReLoad1 %1 %2").arg(d).arg(n);
    }
    void MasterRowReLoad2(const QString& d, qint64 n) override
    {
        calls << QStringLiteral("ReLoad2 %1 %2").arg(d).arg(n);
    }
    void MasterRowDelete1(const QString& d, qint64 n) override
    {
        calls << QStringLiteral("Delete1 %1 %2").arg(d).arg(n);
    }
    void MasterRowDelete2(const QString& d, qint64 n) override
    {
        calls << QStringLiteral("Delete2 %1 %2").arg(d).arg(n);
    }
    QStringList calls;
};

struct LoginCall
{
    QString mobile, staffSrl, staffName;
};

class FakeContext : public RequestContext
{
public:
    explicit FakeContext(Database& db) : m_db(db), m_station(db, dialogs) {}

    ConnectionRecord& connection() override { return record; }
    void reply(const QString& text) override { replies << text; }
    void sendToAll(const QString& text) override { broadcasts << text; }
    void sendToServer(DeviceKind kind, const QString& text) override { peerSends.append({kind, text}); }
    void registerLogin(const QString& mobile, const QString& staffSrl, const QString& staffName) override
    {
        logins.append({mobile, staffSrl, staffName});
    }
    Database& db() override { return m_db; }
    Station& station() override { return m_station; }
    OrderBoardListener& board() override { return boardCalls; }

    // The replies since the last call, and forget them.
    QStringList take()
    {
        QStringList r = replies;
        replies.clear();
        return r;
    }

    ScriptedDialogs dialogs;
    ConnectionRecord record{QStringLiteral("17"), {}, QHostAddress(QHostAddress::LocalHost)};
    // Each context is a peer of its own: a throttle of its own.
    LoginThrottle throttle;
    QStringList replies, broadcasts;
    QList<std::pair<DeviceKind, QString>> peerSends;
    QList<LoginCall> logins;
    RecordingBoard boardCalls;

protected:
    LoginThrottle* loginThrottle() override { return &throttle; }

private:
    Database& m_db;
    Station m_station;
};

// Cuts wire text into parts and fields as the servers do: blanks before an item are
// skipped and empty items dropped (no quotes here; the framing has its own tests).
inline Request wireRequest(const QString& text)
{
    auto split = [](const QString& s, QChar sep) {
        QStringList items;
        for (const QString& item : s.split(sep)) {
            qsizetype i = 0;
            while (i < item.size() && (item[i] == u' ' || item[i] == u'\r' || item[i] == u'\n'))
                ++i;
            if (i < item.size())
                items << item.mid(i);
        }
        return items;
    };
    Request r;
    r.text = text;
    QString body = text;
    if (body.endsWith(u'$'))
        body.chop(1);
    for (const QString& part : split(body, u'^'))
        r.parts << split(part, u'|');
    if (r.parts.isEmpty())
        r.parts << QStringList();
    return r;
}

// Runs one request under the failure guard of the servers: a failure rolls back and
// answers with the protocol's failure reply. Returns the replies it produced.
inline QStringList run(Protocol& protocol, FakeContext& ctx, const QString& text)
{
    const Request r = wireRequest(text);
    try {
        requireFields(protocol, r);
        protocol.handle(r, ctx);
    } catch (const std::exception&) {
        ctx.db().RollbackWork();
        const QString failure = protocol.failureReply(r);
        if (!failure.isEmpty())
            ctx.reply(failure);
    }
    return ctx.take();
}

} // namespace velmora::test
