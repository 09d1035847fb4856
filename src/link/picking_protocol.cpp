#include "link/picking_protocol.h"

#include "board/order_board_listener.h"
#include "core/database.h"
#include "core/text.h"
#include "picking/picking_notice.h"

#include <QSqlQuery>

namespace velmora {

namespace {

constexpr qint64 kTakenByPda = 3;

// The picking system gave the order back: list it again as waiting, or show what became
// of it when it has moved on meanwhile (sent again, confirmed elsewhere).
void orderReturned(const Request& r, RequestContext& ctx)
{
    const QString regdate = r.field(0, 2).trimmed();
    const qint64 saleNo = TextToInt64(r.field(0, 3));
    if (regdate.isEmpty() || saleNo == 0)
        return;
    Database& db = ctx.db();
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT delivery_state, order_type FROM "sale_master_tmp"
                                              WHERE regdate = :vregdate AND sale_no = :vsaleno)"),
                            {{"vregdate", regdate}, {"vsaleno", saleNo}});
    if (!q.next())
        return;
    const qint64 state = q.value(0).toLongLong();
    const qint64 orderType = q.value(1).toLongLong();
    q.finish();
    if (orderType == kTakenByPda)
        return; // PDA orders are never on the first list
    if (state <= 1)
        ctx.board().MasterRowAdd1(regdate, saleNo); // the board adds a listed order only once
    else
        ctx.board().MasterRowReLoad1(regdate, saleNo);
}

} // namespace

int PickingProtocol::fieldsRead(const QString& code, int part) const
{
    // The returned order is named by header fields 2 and 3.
    return code == u"STL0023" && part == 0 ? 4 : 0;
}

void PickingProtocol::handle(const Request& request, RequestContext& context)
{
    const QString code = request.code();
    for (int part = 1; part <= request.bodyCount(); ++part) {
        if (code == u"STL0001") {
            context.reply(QStringLiteral("STS0001^OK$"));
        } else if (code == u"STL0003" || code == u"STL0010") {
            m_notice.refreshPickingBoard();
        } else if (code == u"STL0023") {
            orderReturned(request, context);
            m_notice.refreshPickingBoard();
        }
    }
}

} // namespace velmora
