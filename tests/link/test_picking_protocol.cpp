/*
 * Checks the picking protocol at two levels. The first two tests pass request texts straight to a
 * PickingProtocol with a fake context and compare the returned replies, the recorded board calls
 * and the number of refreshes asked of the notice. The last test runs the protocol in a real hub
 * with two connected clients, where a text stored in the database travels through the desk's
 * callback to both of them.
 */
#include "link/fake_context.h"
#include "link/link_fixture.h"
#include "link/picking_protocol.h"
#include "picking/picking_desk.h"
#include "picking/picking_outbox.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// Stands in for the desk, so a test can count board refreshes without a station or a hub. Stored
// texts are ignored here; overTheWire covers them with a real desk.
class CountingNotice : public PickingNotice
{
public:
    void pickingTextsStored() override {}
    void refreshPickingBoard() override { ++refreshes; }
    int refreshes = 0;
};

// The date is fixed at 20240105, so a request must carry that date as well as the sale number to
// find the row.
void addOrder(Database& db, qint64 saleNo, qint64 state, qint64 orderType)
{
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, sale_no, member_srl, delivery_state,
                                     order_type) VALUES ('20240105', :vn, 1, :vstate, :vtype))"),
        {{"vn", saleNo}, {"vstate", state}, {"vtype", orderType}});
}

} // namespace

class TestPickingProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void requests()
    {
        TestDatabase t;
        FakeContext ctx(t.db());
        CountingNotice notice;
        PickingProtocol protocol(notice);
        QVERIFY(!protocol.hasLoginGate());

        QCOMPARE(run(protocol, ctx, QStringLiteral("STL0001^x$")), QStringList{"STS0001^OK$"});
        // Each body part gets its own answer: a and b give two replies in one list.
        QCOMPARE(run(protocol, ctx, QStringLiteral("STL0001^a^b$")),
                 (QStringList{"STS0001^OK$", "STS0001^OK$"}));
        // No body part, no action.
        QVERIFY(run(protocol, ctx, QStringLiteral("STL0001$")).isEmpty());
        QVERIFY(run(protocol, ctx, QStringLiteral("STL0003|9$")).isEmpty());
        QCOMPARE(notice.refreshes, 0);
        QVERIFY(run(protocol, ctx, QStringLiteral("STL0003^x$")).isEmpty());
        QVERIFY(run(protocol, ctx, QStringLiteral("STL0010^x^y$")).isEmpty());
        // The count runs on across requests: one body part of STL0003 and two of STL0010 make 3.
        QCOMPARE(notice.refreshes, 3);
        QVERIFY(run(protocol, ctx, QStringLiteral("STL0013^x$")).isEmpty());
        QVERIFY(run(protocol, ctx, QStringLiteral("STL9999^x$")).isEmpty());
        QCOMPARE(notice.refreshes, 3);
        QVERIFY(ctx.broadcasts.isEmpty());
    }

    void orderGivenBack()
    {
        TestDatabase t;
        FakeContext ctx(t.db());
        CountingNotice notice;
        PickingProtocol protocol(notice);
        addOrder(t.db(), 1, 1, 2); // waiting
        addOrder(t.db(), 2, 2, 4); // sent again meanwhile
        addOrder(t.db(), 3, 1, 3); // a PDA order never joins the first list

        for (const char* text :
             {"STL0023|1|20240105|1^OK$", "STL0023|1|20240105|2^OK$", "STL0023|1|20240105|3^OK$",
              "STL0023|1|20240105|9^OK$", "STL0023|1|20240105|1$"})
            QVERIFY(run(protocol, ctx, QString::fromUtf8(text)).isEmpty());
        // Only orders 1 and 2 reach the board: the waiting one is added, the one in state 2 is
        // reloaded. Order 3 is kept out by its type and order 9 has no row.
        QCOMPARE(ctx.boardCalls.calls, (QStringList{"Add1 20240105 1", "ReLoad1 20240105 2"}));
        // Orders 1, 2, 3 and 9 each cause a refresh, even where the board is not called. The fifth
        // text has no body part and adds none, hence 4.
        QCOMPARE(notice.refreshes, 4);
        // A header without the order number names no order: nothing is done at all.
        QVERIFY(run(protocol, ctx, QStringLiteral("STL0023|1|20240105^OK$")).isEmpty());
        QCOMPARE(notice.refreshes, 4);

        // A failing request is answered with nothing.
        t.db().ExecCommand(QStringLiteral(R"(DROP TABLE "sale_master_tmp")"));
        QVERIFY(run(protocol, ctx, QStringLiteral("STL0023|1|20240105|1^OK$")).isEmpty());
    }

    void overTheWire()
    {
        HubFixture f;
        PickingDesk desk(f.station, f.board);
        // The callback takes the stored texts from the database and sends each to every picking
        // connection, so a text must be stored before the desk is notified.
        desk.setTextsStored([&] {
            for (const QString& text : TakePickingTexts(f.t.db()))
                f.hub.server(DeviceHub::Kind::Picking).sendToAll(text);
        });
        f.hub.setProtocol(DeviceHub::Kind::Picking, std::make_unique<PickingProtocol>(desk));
        auto a = f.client(DeviceHub::Kind::Picking);
        auto b = f.client(DeviceHub::Kind::Picking);
        // No login needed; the answer goes to the asker only.
        a->send(QStringLiteral("STL0001^x$"));
        QVERIFY(a->waitForReplies(1));
        QCOMPARE(a->replies(), QStringList{"STS0001^OK$"});
        QVERIFY(b->staysAt(0));
        // What the desk tells the picking system reaches every connection, Hangul intact.
        QVERIFY(
            QTest::qWaitFor([&] { return f.hub.server(DeviceHub::Kind::Picking).connectionCount() == 2; }));
        StorePickingText(f.t.db(), QStringLiteral("STS0002|1^1|똠방각하|20240105|1|0|2$"));
        desk.pickingTextsStored();
        QVERIFY(a->waitForReplies(2));
        QVERIFY(b->waitForReplies(1));
        QCOMPARE(a->replies(), (QStringList{"STS0001^OK$", "STS0002|1^1|똠방각하|20240105|1|0|2$"}));
        QCOMPARE(b->replies(), QStringList{"STS0002|1^1|똠방각하|20240105|1|0|2$"});
    }
};

QTEST_GUILESS_MAIN(TestPickingProtocol)
#include "test_picking_protocol.moc"
