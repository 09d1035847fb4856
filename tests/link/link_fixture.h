#pragma once
// A live device hub on loopback with a small test protocol, and a CP949 test client.

#include "board/order_board_listener.h"
#include "core/code_page.h"
#include "core/database.h"
#include "core/grid_model.h"
#include "core/station.h"
#include "link/device_hub.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QElapsedTimer>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <stdexcept>

namespace velmora::test {

// Speaks a protocol shaped like the device protocols, with codes <request prefix>NNNN:
// 0000 link test (one "OK" per body part), 0001 login (body: staff number, mobile, name),
// 0007 gated lookup, 0020 always fails, 0030 tells the picking server body field 0, 0050 two rows in one
// transaction (body field 0 "FAIL" throws between them), 0099 echo of the parsed parts (open).
class LinkTestProtocol : public Protocol
{
public:
    LinkTestProtocol(QString requestPrefix, QString replyPrefix, int identityField = 1, bool loginGate = true)
        : m_req(std::move(requestPrefix)), m_rep(std::move(replyPrefix)), m_identityField(identityField),
          m_gate(loginGate)
    {
    }

    bool hasLoginGate() const override { return m_gate; }

    QString replyPrefix() const override { return m_rep; }
    bool isOpenRequest(const QString& code) const override
    {
        return code == m_req + u"0000" || code == m_req + u"0001" || code == m_req + u"0099";
    }
    int identityField(const QString&) const override { return m_identityField; }

    void handle(const Request& r, RequestContext& ctx) override
    {
        ++handled[r.code()];
        const QString number = r.code().mid(m_req.size());
        if (number == u"0000") {
            for (int p = 1; p <= r.bodyCount(); ++p)
                ctx.reply(m_rep + QStringLiteral("0000^OK$"));
        } else if (number == u"0001") {
            // Also the picking system's link test ("STL0001^x"): missing fields read empty.
            const QStringList body = r.parts.value(1);
            ctx.connection().identity = body.value(0);
            ctx.registerLogin(body.value(1), body.value(0), body.value(2));
            ctx.reply(m_rep + QStringLiteral("0001^OK$"));
        } else if (number == u"0007") {
            ctx.reply(m_rep + QStringLiteral("0007^OK$"));
        } else if (number == u"0020") {
            throw DbError(QStringLiteral("lookup failed"));
        } else if (number == u"0030") {
            ctx.sendToServer(DeviceKind::Picking, QStringLiteral("STS0013^") + r.field(1, 0) + u'$');
            ctx.reply(m_rep + QStringLiteral("0030^OK$"));
        } else if (number == u"0050") {
            Database& db = ctx.db();
            Transaction tx(db);
            const QString marker = r.field(1, 1);
            insertMarker(db, marker + u"/1");
            if (r.field(1, 0) == u"FAIL")
                throw std::runtime_error("failed half way");
            insertMarker(db, marker + u"/2");
            tx.commit();
            ctx.reply(m_rep + QStringLiteral("0050^OK$"));
        } else if (number == u"0099") {
            QStringList parts;
            for (const QStringList& fields : r.parts)
                parts.append(u'[' + fields.join(u"][") + u']');
            ctx.reply(m_rep + QStringLiteral("0099^") + parts.join(u'/') + u'$');
        }
    }

    static void insertMarker(Database& db, const QString& note)
    {
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "TLogin_Log" (regdate, regtime, officeman_srl, man_name,
                                         login_type, login_note, login_ip)
                                         VALUES ('20240101', '000000', 0, '', 99, :vnote, '0'))"),
                       {{"vnote", note}});
    }

    QHash<QString, int> handled;

private:
    QString m_req, m_rep;
    int m_identityField;
    bool m_gate;
};

// A device on the other end of a loopback connection; text in CP949.
class TestClient
{
public:
    bool connectTo(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(5000);
    }
    void sendRaw(const QByteArray& bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    void send(const QString& text) { sendRaw(QStringEncoder(kWireCodePage).encode(text)); }

    // Replies received so far, each with its "$".
    QStringList replies()
    {
        m_text += m_decoder.decode(socket.readAll());
        QStringList out;
        qsizetype from = 0;
        for (qsizetype i = m_text.indexOf(u'$'); i >= 0; i = m_text.indexOf(u'$', from)) {
            out.append(m_text.mid(from, i + 1 - from));
            from = i + 1;
        }
        m_replies += out;
        m_text.remove(0, from);
        return m_replies;
    }
    bool waitForReplies(int n, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return replies().size() >= n; }, ms);
    }
    // No reply arrives within `ms` beyond the `n` already there.
    bool staysAt(int n, int ms = 150)
    {
        QTest::qWait(ms);
        return replies().size() == n;
    }
    bool waitForClosed(int ms = 5000)
    {
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, ms);
    }

    QTcpSocket socket;

private:
    QStringDecoder m_decoder{kWireCodePage};
    QString m_text;
    QStringList m_replies;
};

// A migrated database, a station and a listening hub on free ports. The PDA server speaks
// OUTPS/OUTS, the phone server SMPL/SMPS (identity in header field 4), the order app
// SMPOL/SMPOS; the picking server has no protocol unless a test sets one.
inline std::unique_ptr<TestClient> ConnectedClient(quint16 port)
{
    auto c = std::make_unique<TestClient>();
    if (!c->connectTo(port))
        throw std::runtime_error("cannot connect to the test hub");
    return c;
}

struct HubFixture
{
    HubFixture() : station(t.db(), dialogs), hub(station, board)
    {
        auto pda = std::make_unique<LinkTestProtocol>(QStringLiteral("OUTPS"), QStringLiteral("OUTS"));
        auto smp = std::make_unique<LinkTestProtocol>(QStringLiteral("SMPL"), QStringLiteral("SMPS"), 4);
        auto smpo = std::make_unique<LinkTestProtocol>(QStringLiteral("SMPOL"), QStringLiteral("SMPOS"));
        pdaProtocol = pda.get();
        smpProtocol = smp.get();
        hub.setProtocol(DeviceHub::Kind::Pda, std::move(pda));
        hub.setProtocol(DeviceHub::Kind::Smp, std::move(smp));
        hub.setProtocol(DeviceHub::Kind::Smpo, std::move(smpo));
        if (!hub.listen({0, 0, 0, 0}))
            throw std::runtime_error(hub.errorString().toStdString());
    }

    std::unique_ptr<TestClient> client(DeviceHub::Kind kind) { return ConnectedClient(hub.port(kind)); }

    qint64 count(const QString& sql, const Params& params = {})
    {
        return t.db().QueryValue(sql, params, QStringLiteral("0")).toLongLong();
    }

    TestDatabase t;
    ScriptedDialogs dialogs;
    Station station;
    NullOrderBoard board;
    DeviceHub hub;
    LinkTestProtocol* pdaProtocol = nullptr;
    LinkTestProtocol* smpProtocol = nullptr;
};

} // namespace velmora::test
