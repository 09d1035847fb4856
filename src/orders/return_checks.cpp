/*
 * Turns a return order into the questions the user has to answer before it is booked.
 * ReturnQuestions reads the partner's name and, through historyOf, the pieces delivered and
 * returned per goods item, then walks the lines in order and compares each quantity with what is
 * left to return. The helpers pieces and TopicParticle shape the Korean text. Nothing is written
 * to the database, and the caller decides what an answer leads to.
 */
#include "orders/return_checks.h"

#include "core/database.h"
#include "core/text.h"

#include <QHash>
#include <QSqlQuery>

namespace velmora {

namespace {

struct History
{
    qint64 delivered = 0, returned = 0;
};

// Pieces of each goods item delivered to the partner and returned by it, over the
// completed orders.
QHash<qint64, History> historyOf(Database& db, qint64 memberSrl, const QList<SaleLine>& lines)
{
    Params params{{"vmembersrl", memberSrl}};
    QStringList keys;
    // Keys are bound as :vgoods0, :vgoods1 and so on, numbered by the list built so far, so the IN
    // list and params use the same names.
    for (const SaleLine& line : lines) {
        const QString name = QStringLiteral("vgoods%1").arg(keys.size());
        keys << u':' + name;
        params.insert(name, line.goodsSrl);
    }
    QHash<qint64, History> out;
    // An empty IN list is not valid standard SQL, so an order without lines skips the query.
    if (keys.isEmpty())
        return out;
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT d.goods_srl,
            SUM(CASE WHEN m.sale_type = 1 THEN 0 ELSE d.delivery_quantity END),
            SUM(CASE WHEN m.sale_type = 1 THEN d.delivery_quantity ELSE 0 END)
        FROM "sale_detail" d JOIN "sale_master" m ON m.regdate = d.regdate AND m.sale_no = d.sale_no
        WHERE m.member_srl = :vmembersrl AND d.goods_srl IN ()") +
                                keys.join(u',') + QStringLiteral(") GROUP BY d.goods_srl"),
                            params);
    while (q.next())
        out.insert(q.value(0).toLongLong(), {q.value(1).toLongLong(), q.value(2).toLongLong()});
    return out;
}

QString pieces(qint64 n)
{
    return FormatThousands(n) + QStringLiteral("개");
}

} // namespace

QString TopicParticle(const QString& word)
{
    QString w = word.trimmed();
    // Closing marks are not read aloud: 우유(200ml) is judged by its l and gets 는.
    while (!w.isEmpty() && QStringLiteral(")]}>.").contains(w.back()))
        w.chop(1);
    if (w.isEmpty())
        return QStringLiteral("은(는)");
    const QChar last = w.back();
    const char16_t c = last.unicode();
    // Hangul syllables come in blocks of 28 that differ by final consonant, the first of a block
    // having none: 가 (AC00) gives 0 and 는, 각 (AC01) gives 1 and 은.
    if (c >= 0xAC00 && c <= 0xD7A3)
        return (c - 0xAC00) % 28 != 0 ? QStringLiteral("은") : QStringLiteral("는");
    if (last.isDigit()) // 영 일 이 삼 사 오 육 칠 팔 구
        return QStringLiteral("1101001110").at(c - u'0') == u'1' ? QStringLiteral("은")
                                                                 : QStringLiteral("는");
    const QString lower = w.toLower();
    // units as they are read: 그램 (g, kg, mg) end in a consonant, 리터 and 미터 do not
    if (lower.endsWith(u'g'))
        return QStringLiteral("은");
    if (lower.endsWith(u'l') || lower.endsWith(u'm'))
        return QStringLiteral("는");
    return QStringLiteral("은(는)");
}

QList<ReturnQuestion> ReturnQuestions(Database& db, const SaleOrder& order)
{
    QList<ReturnQuestion> out;
    if (order.saleType != 1 || order.lines.isEmpty())
        return out;
    const QString company =
        db.QueryValue(QStringLiteral(R"(SELECT user_company FROM "member" WHERE member_srl = :vmembersrl)"),
                      {{"vmembersrl", order.memberSrl}})
            .trimmed();
    const QHash<qint64, History> history = historyOf(db, order.memberSrl, order.lines);
    for (qsizetype i = 0; i < order.lines.size(); ++i) {
        const SaleLine& line = order.lines.at(i);
        const QString goods = line.goodsName.trimmed();
        const qint64 quantity = LineQuantity(line).value_or(0);
        if (quantity == 0)
            continue; // returns nothing
        const QString asked = pieces(quantity) + QStringLiteral("를 반품하시겠습니까?");
        // Goods missing from the history give 0 and 0 and so count as never delivered. With 100
        // delivered and 20 returned, 80 pieces pass, while 81 raise a question showing 100개(반품
        // 20개).
        const History h = history.value(line.goodsSrl);
        if (h.delivered <= 0) {
            out.append({i, company + QStringLiteral("에 출고된 적이 없는 ") + goods +
                               QStringLiteral("입니다. ") + asked});
        } else if (quantity > h.delivered - h.returned) {
            QString figures = pieces(h.delivered);
            if (h.returned != 0)
                figures += QStringLiteral("(반품 ") + pieces(h.returned) + u')';
            out.append({i, company + QStringLiteral("에 출고된 ") + goods + TopicParticle(goods) + u' ' +
                               figures + QStringLiteral("입니다. ") + asked});
        }
        // Tested apart from the history, so one line can raise two questions.
        if (line.price == 0)
            out.append({i, company + QStringLiteral("의 ") + goods +
                               QStringLiteral(" 반품 단가가 0원입니다. ") + pieces(quantity) +
                               QStringLiteral("를 0원에 반품하시겠습니까?")});
    }
    return out;
}

} // namespace velmora
