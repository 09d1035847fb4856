#include "link/smart_picking_protocol.h"

#include "core/database.h"
#include "core/staff_password.h"
#include "core/text.h"
#include "core/wire_text.h"
#include "link/device_order.h"
#include "picking/picking_actions.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <tuple>

namespace velmora {

namespace {

std::optional<qint64> phoneInteger(const QString& text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Empty texts never go on the wire: the receiver drops empty fields and the rest shift.
QString wireText(const QString& s)
{
    const QString t = WireField(s).trimmed();
    return t.isEmpty() ? QStringLiteral("x") : t;
}

// The order a request's header names: partner, order date, order number (fields 1 to 3).
struct OrderRef
{
    QString partner, regdate, saleNo;
};

OrderRef orderOf(const Request& r)
{
    // Echoed in replies and in the picking system's message: a quoted separator stays out.
    return {WireField(r.header().value(1).trimmed()), WireField(r.header().value(2).trimmed()),
            WireField(r.header().value(3).trimmed())};
}

// ---- login ----

void phoneLoggedIn(const StaffMatch& staff, RequestContext& ctx)
{
    Database& db = ctx.db();
    const QString srl = QString::number(staff.srl);
    const QString name = staff.name.isEmpty() ? QStringLiteral("없음") : staff.name;
    ctx.connection().identity = srl;
    ctx.registerLogin(staff.hp, srl, name);
    try {
        Transaction tx(db);
        const ServerStamp now = db.ServerDateTime();
        db.ExecCommand(
            QStringLiteral(
                R"(INSERT INTO "TLogin_Log" (regdate, regtime, officeman_srl, man_name, login_type, login_note, login_ip)
            VALUES (:vregdate, :vregtime, :vofficemansrl, :vmanname, 4, :vnote, '0'))"),
            {{"vregdate", now.date},
             {"vregtime", now.time},
             {"vofficemansrl", staff.srl},
             {"vmanname", name},
             {"vnote", QString(QStringLiteral("스마트폰 접속 : ") + textValue(staff.hp))}});
        tx.commit();
    } catch (const DbError&) {
        // the login stands without its log row
    }
    ctx.reply(QStringLiteral("SMPS0001^OK|") + srl + u'|' + WireField(name) + u'$');
}

void phoneLoginChecked(const StaffLoginPlan& plan, const StaffLoginCheck& check, RequestContext& ctx)
{
    const std::optional<StaffMatch> staff = FinishStaffLogin(ctx.db(), plan, check);
    if (!staff) {
        ctx.loginFailed();
        ctx.reply(QStringLiteral("SMPS0001^NO$"));
        return;
    }
    ctx.loginSucceeded();
    phoneLoggedIn(*staff, ctx);
}

// Each body part is one login, answered in turn; a part whose check needs the salted hash
// goes on once the hash is checked.
void phoneLogin(const Request& r, int from, RequestContext& ctx)
{
    const QString no = QStringLiteral("SMPS0001^NO$");
    for (int part = from; part <= r.bodyCount(); ++part) {
        const QString password = r.field(part, 0).trimmed();
        // Only passwords with a non-zero number in them are tried; the rest cost nothing.
        const QString digits = IntTextOr(password, QString());
        if (!std::any_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'1' && c <= u'9'; })) {
            ctx.reply(no);
            continue;
        }
        if (!ctx.mayTryLogin(part - 1)) {
            ctx.reply(no);
            continue;
        }
        const StaffLoginPlan plan = PlanStaffLogin(ctx.db(), password);
        if (const std::optional<StaffLoginCheck> quick = QuickStaffLogin(plan)) {
            phoneLoginChecked(plan, *quick, ctx);
            continue;
        }
        ctx.slow<StaffLoginCheck>([plan] { return CheckStaffLogin(plan); },
                                  [r, part, plan](StaffLoginCheck check, RequestContext& c) {
                                      phoneLoginChecked(plan, check, c);
                                      phoneLogin(r, part + 1, c);
                                  });
        return;
    }
}

// ---- lists ----

void ordersInPicking(RequestContext& ctx)
{
    QSqlQuery q = ctx.db().select(
        QStringLiteral(
            R"(SELECT m.delivery_no, m.member_srl, p.user_company, p.user_tel, m.regdate, m.sale_no,
            (SELECT COUNT(*) FROM "sale_detail_tmp" d
              WHERE d.regdate = m.regdate AND d.sale_no = m.sale_no AND d.delivery_state = 2),
            (SELECT COUNT(*) FROM "sale_detail_tmp" d WHERE d.regdate = m.regdate AND d.sale_no = m.sale_no)
        FROM "sale_master_tmp" m LEFT JOIN "member" p ON p.member_srl = m.member_srl
        WHERE m.delivery_state = 2 AND m.sale_type = 0
        ORDER BY m.delivery_no, m.regdate, m.regtime, m.sale_no LIMIT :vlimit)"),
        {{"vlimit", SmartPickingProtocol::kOrdersListed}});
    QStringList rows;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < 8; ++i)
            fields << wireText(q.value(i).toString());
        rows << fields.join(u'|');
    }
    ctx.reply(QStringLiteral("SMPS0004^") + rows.join(u'^') + u'$');
}

// Cases, inner packs and pieces of `n` pieces.
struct PackSplit
{
    qint64 cases = 0, packs = 0, pieces = 0;
};

PackSplit splitQuantity(qint64 n, qint64 box, qint64 ball)
{
    PackSplit s;
    s.cases = box > 0 && n >= box ? n / box : 0;
    qint64 rest = n - s.cases * box;
    s.packs = ball > 0 && rest >= ball ? rest / ball : 0;
    s.pieces = rest - s.packs * ball;
    return s;
}

void orderLines(const Request& r, int part, RequestContext& ctx)
{
    Database& db = ctx.db();
    const QString partnerText = WireField(r.field(part, 0).trimmed());
    const qint64 first = TextToInt(r.field(part, 1));
    const qint64 last = TextToInt(r.field(part, 2));
    const std::optional<qint64> partner = phoneInteger(partnerText);
    QString regdate;
    qint64 saleNo = 0;
    if (partner) {
        // A partner has one order in picking at most; should two ever be there, the
        // first in the sequence is served first.
        QSqlQuery m = db.select(QStringLiteral(R"(SELECT regdate, sale_no FROM "sale_master_tmp"
            WHERE delivery_state = 2 AND member_srl = :vmembersrl ORDER BY delivery_no, regdate, sale_no LIMIT 1)"),
                                {{"vmembersrl", *partner}});
        if (m.next()) {
            regdate = m.value(0).toString();
            saleNo = m.value(1).toLongLong();
        }
    }
    if (saleNo == 0) {
        ctx.reply(QStringLiteral("SMPS0002|0|0|") + partnerText + QStringLiteral("^NO$"));
        return;
    }

    struct Line
    {
        qint64 rackCol = 0, goods = 0;
        QString text;
    };
    QList<Line> lines;
    QSqlQuery q = db.select(
        QStringLiteral(R"(SELECT d.goods_srl, d.goods_name, d.order_quantity, d.box_in_ea, d.ball_in_ea,
            d.delivery_price, g.rack_col, g.rack_row, d.delivery_state
        FROM "sale_detail_tmp" d JOIN "goods" g ON g.goods_srl = d.goods_srl
        WHERE d.regdate = :vregdate AND d.sale_no = :vsaleno AND d.delivery_state < 2)"),
        {{"vregdate", regdate}, {"vsaleno", saleNo}});
    while (q.next()) {
        // Rack columns are stored as text; the zone is a range of numbers.
        qint64 col = 0;
        try {
            col = TextToInt64(q.value(6).toString());
        } catch (const NumberRangeError&) {
            continue;
        }
        if (col < first || col > last)
            continue;
        const qint64 box = q.value(3).toLongLong();
        const qint64 ball = q.value(4).toLongLong();
        const PackSplit s = splitQuantity(q.value(2).toLongLong(), box, ball);
        const QStringList fields{q.value(0).toString(),     wireText(q.value(1).toString()),
                                 QString::number(s.cases),  QString::number(s.packs),
                                 QString::number(s.pieces), QString::number(box),
                                 QString::number(ball),     QString::number(q.value(5).toLongLong()),
                                 QString::number(col),      wireText(q.value(7).toString()),
                                 q.value(8).toString()};
        lines.append({col, q.value(0).toLongLong(), fields.join(u'|')});
    }
    std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return std::tie(a.rackCol, a.goods) < std::tie(b.rackCol, b.goods);
    });
    QStringList texts;
    for (const Line& l : std::as_const(lines))
        texts << l.text;
    ctx.reply(QStringLiteral("SMPS0002|") + regdate + u'|' + QString::number(saleNo) + u'|' + partnerText +
              u'^' + texts.join(u'^') + u'$');
}

// ---- a picked line ----

// Returns false, and changes nothing, when the line is not one still to pick of an order
// in picking of that partner, or when the counts cannot be taken.
bool pickLine(const Request& r, int part, RequestContext& ctx)
{
    const OrderRef order = orderOf(r);
    const QString goodsText = r.field(part, 0).trimmed();
    const std::optional<qint64> partner = phoneInteger(order.partner);
    const std::optional<qint64> saleNo = phoneInteger(order.saleNo);
    const std::optional<qint64> goods = phoneInteger(goodsText);
    if (!partner || !saleNo || !goods || order.regdate.isEmpty())
        return false;
    // ordered cases, packs, pieces; picked cases, packs, pieces. A count or price beyond
    // 32 bits fails the request (NumberRangeError) before anything is read or written.
    std::array<qint64, 7> n{};
    for (int i = 1; i <= 6; ++i) {
        n[size_t(i)] = TextToInt(r.field(part, i));
        if (n[size_t(i)] < 0)
            return false;
    }
    const qint64 price = TextToInt(r.field(part, 9));
    if (price < 0)
        return false;

    Database& db = ctx.db();
    Transaction tx(db);
    // The order row is held until commit: a picking cancel or a confirmation of the same
    // order waits for this line, and then sees it picked.
    const QString lock = db.dialect() == Dialect::PostgreSQL ? QStringLiteral(" FOR UPDATE OF m") : QString();
    const Params key{{"vregdate", order.regdate}, {"vsaleno", *saleNo}, {"vgoodssrl", *goods}};
    Params lineKey = key;
    lineKey.insert(QStringLiteral("vmembersrl"), *partner);
    QSqlQuery line = db.select(QStringLiteral(R"(SELECT d.box_in_ea, d.ball_in_ea FROM "sale_detail_tmp" d
        JOIN "sale_master_tmp" m ON m.regdate = d.regdate AND m.sale_no = d.sale_no
        WHERE d.regdate = :vregdate AND d.sale_no = :vsaleno AND d.goods_srl = :vgoodssrl AND d.delivery_state < 2
            AND m.member_srl = :vmembersrl AND m.delivery_state = 2)") +
                                   lock,
                               lineKey);
    if (!line.next())
        return false;
    // Pack sizes are the line's own, as the phone was shown them.
    const qint64 box = line.value(0).toLongLong();
    const qint64 ball = line.value(1).toLongLong();
    line.finish();
    if ((n[4] > 0 && box <= 0) || (n[5] > 0 && ball <= 0))
        return false; // cases or packs of a line that has none: the count cannot be right
    const qint64 quantity = checkedAdd(checkedAdd(n[6], checkedMul(n[5], ball)), checkedMul(n[4], box));

    QString note = QStringLiteral("품목번호:") + goodsText + u'\r';
    const std::pair<QString, int> changes[] = {
        {QStringLiteral("낱개수량:"), 3}, {QStringLiteral("볼 수량:"), 2}, {QStringLiteral("박스수량:"), 1}};
    bool changed = false;
    for (const auto& [label, i] : changes) {
        const qint64 ordered = n[size_t(i)], picked = n[size_t(i + 3)];
        if (ordered != picked) {
            note += label + QString::number(ordered) + QStringLiteral("에서 ") + QString::number(picked) +
                    QStringLiteral("로 수정") + u'\r';
            changed = true;
        }
    }
    note += QStringLiteral("피킹 완료");

    Params update = key;
    update.insert(QStringLiteral("vprice"), price);
    update.insert(QStringLiteral("vquantity"), quantity);
    update.insert(QStringLiteral("vofficemansrl"), TextToInt64(ctx.connection().identity));
    update.insert(QStringLiteral("vmanname"), textValue(r.field(0, 5).trimmed()));
    update.insert(QStringLiteral("vbox"), box);
    update.insert(QStringLiteral("vball"), ball);
    const int rows = db.ExecCommand(
        QStringLiteral(
            R"(UPDATE "sale_detail_tmp" SET delivery_price = :vprice, delivery_quantity = :vquantity,
            delivery_state = 2, officeman_srl = :vofficemansrl, man_name = :vmanname
        WHERE regdate = :vregdate AND sale_no = :vsaleno AND goods_srl = :vgoodssrl AND delivery_state < 2
            AND box_in_ea = :vbox AND ball_in_ea = :vball)"),
        update);
    if (rows != 1)
        return false;
    if (changed) {
        const ServerStamp now = db.ServerDateTime();
        db.ExecCommand(
            QStringLiteral(
                R"(INSERT INTO "Tsystem_log" (Tsystem_log_srl, table_name, table_regdate, table_regtime, table_srl,
            regdate, regtime, job_gubun, job_title, job_note, officeman_srl, man_name)
            VALUES (:vsrl, 'sale_master_tmp', :vtableregdate, '', :vtablesrl, :vregdate, :vregtime, 'u', :vtitle,
            :vnote, 0, :vmanname))"),
            {{"vsrl", db.NextSerial(QStringLiteral("Tsystem_log"), QStringLiteral("Tsystem_log_srl"))},
             {"vtableregdate", order.regdate},
             {"vtablesrl", *saleNo},
             {"vregdate", now.date},
             {"vregtime", now.time},
             {"vtitle", QStringLiteral("피킹 수정")},
             {"vnote", note},
             {"vmanname", QStringLiteral("스마트폰 피킹")}});
    }
    tx.commit();
    return true;
}

} // namespace

bool SmartPickingProtocol::isOpenRequest(const QString& code) const
{
    return code == u"SMPL0000" || code == u"SMPL0001";
}

int SmartPickingProtocol::identityField(const QString& code) const
{
    return code == u"SMPL0003" || code == u"SMPL0010" ? 4 : -1;
}

QString SmartPickingProtocol::failureReply(const Request& request) const
{
    if (request.code() == u"SMPL0010") {
        const OrderRef o = orderOf(request);
        return QStringLiteral("SMPS0010|") + o.partner + u'|' + o.regdate + u'|' + o.saleNo +
               QStringLiteral("^NO$");
    }
    return Protocol::failureReply(request);
}

int SmartPickingProtocol::fieldsRead(const QString& code, int part) const
{
    // code -> {header fields, fields of each body part}
    static const QHash<QString, std::pair<int, int>> read{{QStringLiteral("SMPL0001"), {1, 1}},
                                                          {QStringLiteral("SMPL0002"), {1, 3}},
                                                          {QStringLiteral("SMPL0003"), {6, 10}},
                                                          {QStringLiteral("SMPL0010"), {5, 0}},
                                                          {QStringLiteral("SMPL0020"), {4, 2}}};
    const auto it = read.constFind(code);
    return it == read.cend() ? 0 : part == 0 ? it->first : it->second;
}

void SmartPickingProtocol::handle(const Request& request, RequestContext& context)
{
    const QString code = request.code();
    if (code == u"SMPL0001") {
        phoneLogin(request, 1, context);
        return;
    }
    // Every request acts once per body part; a header alone does nothing.
    for (int part = 1; part <= request.bodyCount(); ++part) {
        if (code == u"SMPL0000") {
            context.reply(QStringLiteral("SMPS0000^OK$"));
        } else if (code == u"SMPL0002") {
            orderLines(request, part, context);
        } else if (code == u"SMPL0003") {
            if (!pickLine(request, part, context)) {
                context.reply(QStringLiteral("SMPS0003^NO$"));
                continue;
            }
            const OrderRef o = orderOf(request);
            context.reply(QStringLiteral("SMPS0003^OK$"));
            m_actions.linePicked(o.partner, o.regdate, o.saleNo);
            context.sendToServer(DeviceKind::Picking, QStringLiteral("STS0013|") + o.partner + u'|' +
                                                          o.regdate + u'|' + o.saleNo +
                                                          QStringLiteral("^OK|") +
                                                          WireField(request.field(part, 0).trimmed()) + u'$');
        } else if (code == u"SMPL0004") {
            ordersInPicking(context);
        } else if (code == u"SMPL0010") {
            // The phone hears "OK" only when the order is confirmed, now or before. A
            // confirmation that could not be done is a failed request: the server answers
            // "^NO$" and takes the phone off the connection list, as for any failure.
            const OrderRef o = orderOf(request);
            if (!m_actions.confirmPicking(o.regdate, o.saleNo, QStringLiteral("0"),
                                          context.connection().identity))
                throw std::runtime_error("picking confirmation failed");
            context.reply(QStringLiteral("SMPS0010|") + o.partner + u'|' + o.regdate + u'|' + o.saleNo +
                          QStringLiteral("^OK$"));
        } else if (code == u"SMPL0020") {
            const OrderRef o = orderOf(request);
            const int recordState = TextToInt(request.field(part, 0));
            const int direction = TextToInt(request.field(part, 1));
            // The printer may be slow or stuck: only this phone waits for it.
            const QString no = QStringLiteral("SMPS0020^NO$");
            auto reply = context.deferReply(no);
            m_actions.printOrderSheetLater(
                o.regdate, o.saleNo, recordState, direction,
                [reply, no](bool printed) { reply(printed ? QStringLiteral("SMPS0020^OK$") : no); });
        } else if (code == u"SMPL0030") {
            context.reply(QStringLiteral("SMPS0030^OK$"));
        }
    }
}

} // namespace velmora
