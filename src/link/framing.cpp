/*
 * Cuts text into requests, parts and fields, and decides whether a request may run before login.
 * SplitItems does the cutting for whole texts; parseRequest applies it twice, at "^" and then at
 * "|". RequestFramer follows the same rules for "$" on text that arrives in pieces, so its scan
 * position, item start and open quote carry over between calls.
 */
#include "link/framing.h"

#include "core/text.h"

namespace velmora {

namespace {

bool isSkipped(QChar c)
{
    return c == u' ' || c == u'\r' || c == u'\n';
}
bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}
bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

} // namespace

// Dropping empty items shifts later ones down: "a||b" cut at "|" gives "a", "b", so b sits at
// index 1. Blanks after an item stay: "a |b" gives "a " and "b".
QStringList SplitItems(const QString& separators, const QString& text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && isSkipped(text[i]))
            ++i;
        if (i >= n)
            break;
        const qsizetype start = i;
        QChar quote;
        while (i < n) {
            const QChar c = text[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (separators.contains(c) || isLineEnd(c)) {
                break;
            } else if (isQuote(c)) {
                quote = c;
            }
            ++i;
        }
        if (i > start)
            items.append(text.mid(start, i - start));
        ++i; // past the stopping character
    }
    return items;
}

// Quotes survive the first cut, so a quoted "|" is still protected in the second. A leading "^"
// adds no empty part: in "^a|b" the header is a, b.
Request parseRequest(const QString& text)
{
    Request r;
    r.text = text;
    const QStringList parts = SplitItems(QStringLiteral("^"), text);
    r.parts.reserve(parts.size() + 1);
    for (const QString& part : parts)
        r.parts.append(SplitItems(QStringLiteral("|"), part));
    if (r.parts.isEmpty())
        r.parts.append(QStringList());
    return r;
}

bool Protocol::identityMatches(const QString& headerField, const QString& identity) const
{
    const QString field = headerField.trimmed();
    const QString id = identity.trimmed();
    if (field == id)
        return true;
    // Numbers (staff numbers) are read the way the protocols read them: " 5" and "5"
    // name the same staff member. Other identities must match as they stand.
    const bool digitsOnly = !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) {
        return c.isDigit() && c.unicode() < 128;
    });
    // The fallback is an empty text, which cannot equal id because digitsOnly requires id to be
    // non-empty.
    return digitsOnly && IntTextOr(field, QString()) == id;
}

bool passesLoginGate(const Protocol& protocol, const Request& request, const ConnectionRecord& connection)
{
    if (!protocol.hasLoginGate())
        return true;
    const QString code = request.code();
    if (protocol.isOpenRequest(code))
        return true;
    if (connection.identity.isEmpty())
        return false;
    const int f = protocol.identityField(code);
    if (f < 0)
        return true;
    // value() gives an empty text when the header is too short for index f.
    return protocol.identityMatches(request.header().value(f), connection.identity);
}

QStringList RequestFramer::feed(const QString& text)
{
    QStringList done;
    m_pending += text;
    const qsizetype n = m_pending.size();
    qsizetype i = m_scan;
    while (i < n) {
        const QChar c = m_pending[i];
        if (m_itemStart < 0) {
            if (isSkipped(c)) {
                ++i;
                continue;
            }
            m_itemStart = i;
        }
        if (!m_quote.isNull()) {
            if (c == m_quote)
                m_quote = QChar();
        } else if (c == u'$' || isLineEnd(c)) {
            if (i > m_itemStart)
                done.append(m_pending.mid(m_itemStart, i - m_itemStart));
            m_itemStart = -1;
        } else if (isQuote(c)) {
            m_quote = c;
        }
        ++i;
    }
    if (m_itemStart < 0) {
        m_pending.clear();
        m_scan = 0;
    } else {
        // Keeps the unfinished item alone. After "a$ b" the buffer is "b" with m_scan 1, so
        // feeding "c$" resumes at c and yields "bc". Scanning b again could toggle m_quote twice.
        m_pending.remove(0, m_itemStart);
        m_scan = i - m_itemStart;
        m_itemStart = 0;
    }
    return done;
}

QString RequestFramer::takeTail()
{
    QString tail = m_itemStart < 0 ? QString() : m_pending.mid(m_itemStart);
    // Also forgets an open quote, which would otherwise swallow the next "$".
    clear();
    return tail;
}

void RequestFramer::clear()
{
    m_pending.clear();
    m_scan = 0;
    m_itemStart = -1;
    m_quote = QChar();
}

} // namespace velmora
