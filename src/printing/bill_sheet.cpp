/*
 * Turns one order into the bytes of a 42-column receipt. ReadBillSheet collects partner, header
 * and lines as plain data, choosing the tables by whether the order is completed and by its
 * direction. ComposeBillSheet then works without a database and returns the byte strings in the
 * order they must be printed. Its text passes through paperLines, which cleans, encodes and wraps
 * it, while the barcode and cut commands are appended directly. A running total links the goods
 * lines to the amounts at the foot, and a sum beyond 64 bits throws instead of printing a wrong
 * figure.
 */
#include "printing/bill_sheet.h"

#include "core/code_page.h"
#include "core/database.h"
#include "core/text.h"
#include "orders/quantity.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace velmora {

namespace {

const QByteArray BarcodeCommand("\x1D\x68\x32\x1D\x6B\x02", 6); // GS h 50, GS k EAN-13
const QByteArray FeedAndCut("\x1B\x64\x04\x1B\x69", 5);         // ESC d 4, ESC i
const QString Dashes = QString(42, u'-');

// Right-aligns a text in n columns by putting blanks before it; the amounts at the foot use it to
// line up their last digits.
QString R(int n, const QString& s)
{
    return PadLeft(s, QStringLiteral(" "), n);
}
QString L(int n, const QString& s)
{
    // Left-aligns: 7 in five columns becomes 7 and four blanks. A text that already fills the
    // width is returned whole, never cut, and the subtraction on the right cannot go negative.
    return s.size() >= n ? s : s + QString(n - s.size(), u' ');
}
QString F(qint64 v)
{
    return FormatThousands(v);
}

QString stamp(const QString& date, const QString& time)
{
    return FormatDateText(date, QStringLiteral("-")) + u' ' + FormatTimeText(time, QStringLiteral(":"));
}

QString rawText(const QSqlQuery& q, int i)
{
    return q.value(i).toString();
}

// Columns of the paper; in code page 949 a byte takes one column, a double-byte
// character two.
constexpr qsizetype kPaperColumns = 42;

// A stored text as the printer may take it: a control character would be a printer
// command in the middle of the sheet (a cut, another code page), so it prints as a blank;
// half a surrogate pair prints as "?", as any character outside the code page does.
QString printable(const QString& s)
{
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        // Stepping over the second half of a valid pair keeps the next turn from taking it for a
        // lone surrogate. Replacements are one for one, so the length of the text does not change.
        if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = u'?';
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out[i] = u' ';
    }
    return out;
}

// The printed lines of one text line, each with its line feed. A line wider than the paper
// first gives up its leading blanks (they only align a number under its heading), then
// goes on in lines of its own that begin with `indent` blanks, so no printer breaks a
// double-byte character or runs a line past the edge.
QList<QByteArray> paperLines(QStringEncoder& encoder, const QString& line, qsizetype indent)
{
    // Cleaning has to come before encoding, since the line feed that ends each printed line is
    // added afterwards and would otherwise be blanked too.
    QString text = printable(line);
    QByteArray bytes = encoder.encode(text);
    if (bytes.size() > kPaperColumns) {
        qsizetype blanks = 0;
        // Only as many blanks go as are needed: a line of 45 bytes with 15 leading blanks loses 3
        // and fits. A blank is one character and one byte, so the same count can be removed from
        // the text and from its encoded form.
        while (blanks < text.size() && text[blanks] == u' ' && bytes.size() - blanks > kPaperColumns)
            ++blanks;
        text.remove(0, blanks);
        bytes.remove(0, blanks);
    }
    if (bytes.size() <= kPaperColumns)
        return {bytes + '\n'};
    QList<QByteArray> out;
    QByteArray current;
    for (qsizetype i = 0; i < text.size();) {
        // Both halves of a surrogate pair are encoded together, because neither half is a
        // character by itself.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray c = encoder.encode(QStringView(text).mid(i, n));
        i += n;
        // The width is checked in encoded bytes before the character is added, so a double-byte
        // character that would start in the last column moves to the next line whole. With 50
        // single-byte characters and an indent of 11, the first line takes 42 and the second has
        // 11 blanks and the other 8. The indent must leave room for at least one double-byte
        // character.
        if (current.size() + c.size() > kPaperColumns) {
            out << current + '\n';
            current = QByteArray(indent, ' ');
        }
        current += c;
    }
    out << current + '\n';
    return out;
}

} // namespace

QString OrderCode(const QString& regdate, qint64 saleNo)
{
    // Sale number 42 is written as 00042 after the date. The log messages, the barcode and the
    // printed order number share this form.
    return regdate + PadLeft(QString::number(saleNo), QStringLiteral("0"), 5);
}

BillSheet ReadBillSheet(Database& db, const BillRequest& request)
{
    BillSheet sheet;
    sheet.request = request;
    db.EnsureConnected();

    QSqlQuery p = db.select(QStringLiteral(R"(SELECT user_company, user_tel, user_sido, user_gugun, user_dong,
                                                     user_ri, user_bunji, user_apt, total_tab, last_pay_price,
                                                     last_pay_date
                                              FROM "member" WHERE member_srl = :vmembersrl)"),
                            {{"vmembersrl", request.memberSrl}});
    // A missing partner row is no error: the partner keeps its initial values and the order is
    // still read.
    if (p.next()) {
        BillPartner& m = sheet.partner;
        m.company = rawText(p, 0);
        m.tel = rawText(p, 1);
        m.sido = rawText(p, 2);
        m.gugun = rawText(p, 3);
        m.dong = rawText(p, 4);
        m.ri = rawText(p, 5);
        m.bunji = rawText(p, 6);
        m.apt = rawText(p, 7);
        // A blank balance becomes 0 because ComposeBillSheet uses this text twice, printed with
        // separators and read as a number for the sum.
        m.totalTab = rawText(p, 8).trimmed().isEmpty() ? QStringLiteral("0") : rawText(p, 8).trimmed();
        m.lastPayPrice = TextToInt64(rawText(p, 9));
        m.lastPayDate = rawText(p, 10).trimmed();
    }

    // The same two parameters serve the header and the lines. In the purchase tables the number is
    // matched against buy_no, though it is still bound as :vsaleno.
    const Params key{{"vregdate", request.regdate}, {"vsaleno", request.saleNo}};
    QString headerSql, linesSql;
    if (!request.completed()) {
        // The two empty literals hold the places of delivery date and time, so the header can be
        // read by the same five positions for each kind of order.
        headerSql = QStringLiteral(R"(SELECT regdate, regtime, sale_type, '', '' FROM "sale_master_tmp"
                                      WHERE regdate = :vregdate AND sale_no = :vsaleno)");
        // An open order shows the ordered quantity and price; the completed ones below take the
        // delivery columns in the same positions.
        linesSql = QStringLiteral(R"(SELECT goods_name, order_quantity, order_price, box_in_ea, ball_in_ea
                                     FROM "sale_detail_tmp" WHERE regdate = :vregdate AND sale_no = :vsaleno
                                     ORDER BY detail_no, goods_name)");
    } else if (request.direction == u"IN") {
        headerSql = QStringLiteral(R"(SELECT regdate, regtime, buy_type, '', '' FROM "buy_master"
                                      WHERE regdate = :vregdate AND buy_no = :vsaleno)");
        linesSql =
            QStringLiteral(R"(SELECT goods_name, delivery_quantity, delivery_price, box_in_ea, ball_in_ea
                                     FROM "buy_detail" WHERE regdate = :vregdate AND buy_no = :vsaleno
                                     ORDER BY detail_no, goods_name)");
    } else {
        headerSql = QStringLiteral(R"(SELECT regdate, regtime, sale_type, delivery_date, delivery_time,
                                             discount_price
                                      FROM "sale_master" WHERE regdate = :vregdate AND sale_no = :vsaleno)");
        linesSql =
            QStringLiteral(R"(SELECT goods_name, delivery_quantity, delivery_price, box_in_ea, ball_in_ea
                                     FROM "sale_detail" WHERE regdate = :vregdate AND sale_no = :vsaleno
                                     ORDER BY detail_no, goods_name)");
    }
    QSqlQuery h = db.select(headerSql, key);
    // Without a header row the dates and the type stay as initialised, and reading goes on with
    // the lines.
    if (h.next()) {
        sheet.header = {rawText(h, 0).trimmed(), rawText(h, 1).trimmed(), rawText(h, 2).trimmed(),
                        rawText(h, 3).trimmed(), rawText(h, 4).trimmed()};
        // Only the query on sale_master returns a sixth column. A negative discount is raised to
        // 0, so it cannot increase the amount later.
        if (h.record().count() > 5)
            sheet.header.discount = std::max(TextToInt64(rawText(h, 5)), qint64(0));
    }
    // The order of these rows matters, as the sheet numbers its goods lines by position. Lines
    // with equal detail_no are sorted by name.
    QSqlQuery l = db.select(linesSql, key);
    while (l.next())
        sheet.lines.push_back({rawText(l, 0), TextToInt64(rawText(l, 1)), TextToInt64(rawText(l, 2)),
                               TextToInt64(rawText(l, 3)), TextToInt64(rawText(l, 4))});
    return sheet;
}

QList<QByteArray> ComposeBillSheet(const BillSheet& sheet, int extraLines, BillPath path)
{
    const BillRequest& rq = sheet.request;
    const BillPartner& m = sheet.partner;
    const BillHeader& h = sheet.header;
    const bool isReturn = h.type == u"1";
    QStringEncoder encoder = wireEncoder();
    QList<QByteArray> out;
    // Continued lines of a labelled field start under its value ("상    호 : " is 11 columns).
    constexpr qsizetype kUnderValue = 11;
    // Ordinary text goes out through this helper. Commands must bypass it, because their control
    // bytes would be replaced by blanks.
    auto line = [&](const QString& s, qsizetype indent = 0) { out << paperLines(encoder, s, indent); };

    if (isReturn)
        line(QStringLiteral("             *  반품확인서  *"));
    else if (rq.purchase())
        line(QStringLiteral("             *    입  고    *"));
    else
        line(QStringLiteral("             *    주문서    *"));
    line(QStringLiteral("             ----------------"));
    // An open order has one date line. A completed one shows when it was received, and with
    // direction OUT also when it was delivered.
    if (!rq.completed()) {
        line(QStringLiteral("주문일자 : ") + stamp(h.regdate, h.regtime), kUnderValue);
    } else {
        line(QStringLiteral("접수일자 : ") + stamp(h.regdate, h.regtime), kUnderValue);
        if (rq.direction == u"OUT")
            line(QStringLiteral("처리일자 : ") + stamp(h.deliveryDate, h.deliveryTime), kUnderValue);
    }
    line(QStringLiteral("상    호 : ") + m.company, kUnderValue);
    line(QStringLiteral("전화번호 : ") + m.tel, kUnderValue);
    line(QStringLiteral("주    소 : ") + m.sido + u' ' + m.gugun + u' ' + m.dong + u' ' + m.ri, kUnderValue);
    line(QStringLiteral("상세주소 : ") + m.bunji + u' ' + m.apt, kUnderValue);
    line(Dashes);
    line(QStringLiteral("번 호 품 명"));
    line(QStringLiteral("      수 량             단  가     금  액 "));
    line(Dashes);

    qint64 total = 0;
    int sinceCut = 1;
    int n = 0;
    for (const BillLine& g : sheet.lines) {
        // The counter starts at 1 and reaches 51 after 50 goods lines, so the paper is cut before
        // the 51st, the 101st and so on. Testing at the top of the loop means that exactly 50
        // goods cause no extra cut. It counts goods, not printed lines, and the item number runs
        // on across the cuts.
        if (sinceCut == 51) {
            out << FeedAndCut;
            sinceCut = 1;
        }
        ++n;
        // Quantity times price, for instance 30 at 1,200 for 36,000; the product and the running
        // total are each checked for overflow.
        const qint64 amount = mulOrThrow(g.quantity, g.price, "sheet amount out of range");
        total = addOrThrow(total, amount, "sheet sum out of range");
        const QuantitySplit s = SplitQuantity(g.quantity, g.boxInEa, g.ballInEa);
        // Five columns of number and one blank put the name at column 6, hence the indent of 6 for
        // a name that wraps.
        line(L(5, QString::number(n)) + u' ' + g.goodsName, 6); // continued under the name
        // The widths add up to exactly 42 columns: 6 blanks, 3 + 2 for cases, 3 + 2 for packs, 4 +
        // 2 for pieces, 8 for the price, a blank and 11 for the amount. Widening one field means
        // narrowing another, or the line loses leading blanks in paperLines.
        line(QStringLiteral("      ") + R(3, QString::number(s.cases)) + QStringLiteral("B,") +
             R(3, QString::number(s.packs)) + QStringLiteral("A,") + R(4, QString::number(s.pieces)) +
             QStringLiteral("E ") + R(8, F(g.price)) + u' ' + R(11, F(amount)));
        ++sinceCut;
    }
    line(Dashes);

    const qint64 receivable = TextToInt64(m.totalTab);
    const QString receivableText = FormatThousands(m.totalTab);
    if (!rq.completed()) {
        if (isReturn) {
            // The total of a return is kept as a positive number; the minus sign is put before it
            // as text, and the sum below subtracts it. A balance of 100,000 and a return of 30,000
            // give 70,000.
            line(QStringLiteral("                반품금액 : ") + R(15, QStringLiteral("-") + F(total)));
            line(QStringLiteral("              현재미수액 : ") + R(15, receivableText));
            line(Dashes);
            line(QStringLiteral("                미수합계 : ") + R(15, F(addOrThrow(receivable, -total, "sheet sum out of range"))));
        } else {
            // For an open order the total is added to the balance: 100,000 and an order of 30,000
            // give 130,000.
            line(QStringLiteral("                주문금액 : ") + R(15, F(total)));
            line(QStringLiteral("              현재미수액 : ") + R(15, receivableText));
            line(Dashes);
            line(QStringLiteral("                미수합계 : ") + R(15, F(addOrThrow(receivable, total, "sheet sum out of range"))));
        }
    } else {
        // The sheet shows the amount that was booked: the lines less the order's discount.
        const qint64 discount = rq.direction == u"IN" ? 0 : std::min(h.discount, std::max(total, qint64(0)));
        // A purchase has no discount, and for a sale it is capped at the sum of the lines. Lines
        // of 10,000 with a discount of 12,000 print a discount of 10,000 and an amount of 0.
        if (discount > 0) {
            line(QStringLiteral("                할인금액 : ") + R(15, QStringLiteral("-") + F(discount)));
            total -= discount;
        }
        if (isReturn)
            line(QStringLiteral("                반품금액 : ") + R(15, QStringLiteral("-") + F(total)));
        else if (rq.direction == u"IN")
            line(QStringLiteral("                입고금액 : ") + R(15, F(total)));
        else
            line(QStringLiteral("                주문금액 : ") + R(15, F(total)));
        line(Dashes);
        // The balance is printed as read from the partner; unlike for an open order, this order's
        // total is not added to it.
        line(QStringLiteral("                미수잔액 : ") + R(15, receivableText));
    }
    line(Dashes);

    // The block is left out when the last payment is zero or negative. The two labels differ only
    // in wording, the first being used on the device layer for an open order, and they are equally
    // wide, so the amount stays in place.
    if (m.lastPayPrice > 0) {
        const QString label = path == BillPath::Device && !rq.completed() ? QStringLiteral("    최종입금(")
                                                                          : QStringLiteral("    최종결제(");
        line(label + m.lastPayDate + QStringLiteral(") : ") + R(15, F(m.lastPayPrice)));
        line(Dashes);
    }

    const QString code = OrderCode(rq.regdate, rq.saleNo);
    // The command bytes are joined on after the code has been cleaned and encoded, so they reach
    // the printer unchanged.
    out << BarcodeCommand + QByteArray(encoder.encode(printable(code))) + '\n';
    line(QStringLiteral("주문번호:") + code);
    // Each turn feeds one line holding a single blank, which moves the paper on before the final
    // cut; a count of 0 or less adds nothing.
    for (int i = 0; i < extraLines; ++i)
        line(QStringLiteral(" "));
    out << FeedAndCut;
    return out;
}

} // namespace velmora
