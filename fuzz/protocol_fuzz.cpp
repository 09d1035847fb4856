/*
 * Runs fuzzer bytes through a device protocol as if one device had connected, sent them and
 * closed. The four entry points differ in the DeviceKind they pass to FuzzProtocol, which cuts the
 * bytes into reads, decodes and frames them, and hands each request to ServeRequest. A single Hub,
 * built on the first input, holds the database, station, actions and protocols; the database is
 * restored before each input, while a Connection is made new for it. Replies and broadcasts end in
 * checkMessage, and the totals of open orders are checked once the last request has been served.
 */
#include "board/order_board_listener.h"
#include "core/code_page.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "link/framing.h"
#include "link/pda_protocol.h"
#include "link/picking_protocol.h"
#include "link/protocol.h"
#include "link/serve_request.h"
#include "link/smart_order_protocol.h"
#include "link/smart_picking_protocol.h"
#include "picking/picking_actions.h"
#include "picking/picking_confirm.h"
#include "picking/picking_notice.h"
#include "picking/picking_outbox.h"
#include "printing/bill_sheet.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdio>

namespace velmora::fuzz {

namespace {

// Answers each dialog with 0 at once, so that a request which raises one doesn't wait for a user.
class SilentDialogs : public MessageDialogs
{
public:
    int ShowMessageDialog(const QString&, int, const QString&) override { return 0; }
};

// VELMORA_FUZZ_TRACE=1 prints each request and what was sent (to replay a finding).
const bool kTrace = qEnvironmentVariableIntValue("VELMORA_FUZZ_TRACE") != 0;

// A text a server sends: one message, ended by its "$".
void checkMessage(const QString& text)
{
    if (kTrace)
        std::fprintf(stderr, "  -> %s\n", qPrintable(text));
    // The "$" is counted in the encoded bytes, since those are what a device splits on. "OK$"
    // passes; "A$B$" holds two and stops the run.
    check(!text.isEmpty(), "an empty message was sent");
    QStringEncoder encoder(kWireCodePage);
    const QByteArray bytes = encoder.encode(text);
    check(bytes.endsWith('$'), "a message sent without its closing $");
    check(bytes.count('$') == 1, "a message with a $ inside would reach the device as two");
}

// What the hub does for the phones and the picking system, on the fuzz centre: the
// confirmation for real, the order sheet composed (not printed) and its lines checked.
class HubActions : public PickingActions, public PickingNotice
{
public:
    // Serves as both interfaces: the protocols call it as PickingActions, and confirmPicking
    // passes the same object to PickingOK as the PickingNotice, so the notices of a confirmation
    // come back here.
    explicit HubActions(Database& db) : m_db(db) {}

    bool confirmPicking(const QString& regdate, const QString& saleNo, const QString& position,
                        const QString& staffSrl) override
    {
        try {
            return PickingOK(m_db, *this, regdate, saleNo, position, staffSrl) !=
                   PickingOutcome::NotConfirmed;
        } catch (const DbError&) {
            return false; // rolled back, as the hub answers it
        }
    }
    void linePicked(const QString&, const QString&, const QString&) override {}
    bool printOrderSheet(const QString& regdate, const QString& saleNo, int recordState,
                         int direction) override
    {
        // As the print path reads the request: the order must name a partner.
        bool ok = false;
        BillRequest r;
        r.regdate = regdate.trimmed();
        r.saleNo = saleNo.trimmed().toLongLong(&ok);
        r.recordState = QString::number(recordState);
        r.direction = QString::number(direction);
        // A sale number that doesn't parse, or is 0, is refused before the database is read.
        if (!ok || r.saleNo == 0)
            return false;
        try {
            // completed() chooses the table: finished orders are looked up in sale_master, the
            // others in sale_master_tmp. An order that isn't there gives an empty member and so
            // false.
            const QString member =
                m_db.QueryValue(r.completed() ? QStringLiteral(R"(SELECT member_srl FROM "sale_master"
                                                  WHERE regdate = :vregdate AND sale_no = :vsaleno)")
                                              : QStringLiteral(R"(SELECT member_srl FROM "sale_master_tmp"
                                                  WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
                                {{"vregdate", r.regdate}, {"vsaleno", r.saleNo}});
            if (member.isEmpty())
                return false;
            r.memberSrl = TextToInt64(member);
            checkSheetLines(ComposeBillSheet(ReadBillSheet(m_db, r), 0, BillPath::Device));
        } catch (const DbError&) {
            return false;
        } catch (const NumberRangeError&) {
            // A sum out of range is an accepted outcome for arbitrary stored numbers, so it is
            // answered as a failed print and doesn't end the run.
            return false;
        }
        return true;
    }
    // As the hub takes them: every stored text is one whole message.
    void pickingTextsStored() override
    {
        for (const QString& text : TakePickingTexts(m_db))
            checkMessage(text);
    }
    void refreshPickingBoard() override {}

private:
    Database& m_db;
};

// Stands in for a live connection: what is sent is checked and dropped. lastReply is set by
// reply() alone, so a broadcast can't be taken for the answer to the request being served.
class Connection : public RequestContext
{
public:
    Connection(Database& db, Station& station) : m_db(db), m_station(station) {}
    ConnectionRecord& connection() override { return record; }
    void reply(const QString& text) override
    {
        checkMessage(text);
        lastReply = text;
    }
    void sendToAll(const QString& text) override { checkMessage(text); }
    void sendToServer(DeviceKind, const QString& text) override { checkMessage(text); }
    void registerLogin(const QString&, const QString&, const QString&) override {}
    Database& db() override { return m_db; }
    Station& station() override { return m_station; }
    OrderBoardListener& board() override { return m_board; }

    ConnectionRecord record{QStringLiteral("17"), {}, {}};
    QString lastReply;

private:
    Database& m_db;
    Station& m_station;
    NullOrderBoard m_board;
};

struct Hub
{
    Hub() : station(centre.db(), dialogs), actions(centre.db())
    {
        station.StationMode = QStringLiteral("S");
        station.ShopTel = QStringLiteral("031-555-0100");
    }

    // Smpo leaves the switch by break and gets the ordering app's protocol from the return below
    // it, which also keeps a return on each path.
    Protocol& protocol(DeviceKind kind)
    {
        switch (kind) {
        case DeviceKind::Pda:
            return pda;
        case DeviceKind::Picking:
            return picking;
        case DeviceKind::Smp:
            return phones;
        case DeviceKind::Smpo:
            break;
        }
        return app;
    }

    // The order of these members matters, as they are constructed from top to bottom: station
    // needs centre and dialogs, actions needs centre, and picking and phones keep to the end
    // because they are given actions.
    FuzzDatabase centre;
    SilentDialogs dialogs;
    Station station;
    HubActions actions;
    PdaProtocol pda;
    PickingProtocol picking{actions};
    SmartPickingProtocol phones{actions};
    // Every input may sign up; the limits have tests of their own.
    SmartOrderProtocol app{
        SignUpLimits::Policy{.perAddress = 1 << 30, .hubWide = 1 << 30, .maxWaiting = 1 << 30}};
};

// The identity the connection starts with, chosen by bits 0-1 of the input's first byte. 1 and 2
// give a telephone number for Smpo and a staff number for the other kinds; 0 and 3 give an empty
// identity, so such a connection starts without a login.
QString identity(DeviceKind kind, unsigned who)
{
    if (who == 1)
        return kind == DeviceKind::Smpo ? QStringLiteral("01012345678") : QStringLiteral("5");
    if (who == 2)
        return kind == DeviceKind::Smpo ? QStringLiteral("0311112222") : QStringLiteral("6");
    return {};
}

int FuzzProtocol(DeviceKind kind, const uint8_t* data, size_t size)
{
    // The static initialiser runs once, so startQt() is called a single time and before the Hub
    // opens its database.
    static Hub* hub = [] {
        startQt();
        return new Hub; // lives for the run
    }();
    if (size == 0)
        return 0;
    hub->centre.restore();
    Database& db = hub->centre.db();
    Protocol& protocol = hub->protocol(kind);

    Connection connection(db, hub->station);
    connection.record.identity = identity(kind, data[0] & 3u);
    const bool oneRead = (data[0] & 0x80u) != 0;
    // Seeds the read lengths, each 1 to 251 bytes. A first byte of 4 gives step 5 and a first read
    // of 6 bytes; with 32-bit unsigned the next step is 1222621274, which leaves 23 modulo 251, so
    // 24 bytes follow. The same input is cut the same way on each run, which a replay depends on.
    unsigned step = data[0] | 1u;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    // Decoder and framer live across the reads: a double-byte character or a request cut by a read
    // boundary is completed by the next read.
    QStringDecoder decoder(kWireCodePage);
    RequestFramer framer;
    __int128 pdaDiscounts = 0; // line discounts of the PDA orders that were taken
    auto serve = [&](const QStringList& requests, bool firstOfRead) {
        bool first = firstOfRead;
        for (const QString& text : requests) {
            const Request request = parseRequest(text);
            if (kTrace)
                std::fprintf(stderr, "%s\n", qPrintable(text));
            // Cleared first, so that a request without a reply isn't judged by the answer to the
            // one before it.
            connection.lastReply.clear();
            ServeRequest(protocol, request, connection, first);
            first = false;
            check(!db.inTransaction(), "a request left its transaction open");
            // Adds up field 9 of each body part of an order answered with OK, for checkOpenOrders
            // to allow for. A refused order adds nothing. The 128-bit sum leaves room for many
            // 64-bit values.
            if (kind == DeviceKind::Pda && request.code() == u"OUTPS0005" &&
                connection.lastReply.endsWith(u"^OK$"))
                for (int p = 1; p <= request.bodyCount(); ++p)
                    pdaDiscounts += TextToInt64(request.field(p, 9).trimmed());
        }
    };
    qsizetype at = 0;
    while (at < bytes.size()) {
        // The last piece may reach past the end: mid() cuts it short, and at then passes the size
        // and ends the loop.
        const qsizetype n = oneRead ? bytes.size() : 1 + qsizetype(step % 251);
        serve(framer.feed(decoder.decode(bytes.mid(at, n))), true);
        at += n;
        step = step * 1103515245u + 12345u;
    }
    // The device closes: its unfinished last request is still carried out.
    if (framer.hasTail())
        serve({framer.takeTail()}, true);
    hub->centre.checkOpenOrders(pdaDiscounts);
    return 0;
}

} // namespace

int FuzzPda(const uint8_t* data, size_t size)
{
    return FuzzProtocol(DeviceKind::Pda, data, size);
}

// Here bits 0-1 of the first byte choose between telephone numbers; the other three targets start
// as staff 5 or 6.
int FuzzOrderingApp(const uint8_t* data, size_t size)
{
    return FuzzProtocol(DeviceKind::Smpo, data, size);
}

int FuzzPickingPhones(const uint8_t* data, size_t size)
{
    return FuzzProtocol(DeviceKind::Smp, data, size);
}

int FuzzPickingSystem(const uint8_t* data, size_t size)
{
    return FuzzProtocol(DeviceKind::Picking, data, size);
}

} // namespace velmora::fuzz
