#pragma once
// Cutting device wire text into requests ("$"), parts ("^") and fields ("|").
// Works on decoded text, so the trail byte of a double-byte Korean character can never
// be taken for a separator.

#include "link/protocol.h"

#include <QString>
#include <QStringList>

namespace velmora {

// Items of `text` cut at any character of `separators`. Blanks, CR and LF before an item
// are skipped; CR and LF also end an item; a quote (' or ") opens a stretch that only the
// same quote (or the end of the text) closes; quotes stay in the item; empty items are
// not added.
QStringList SplitItems(const QString& separators, const QString& text);

// A request text cut into parts and fields. There is always a header part (maybe empty),
// so Request::header() is safe on any input.
Request parseRequest(const QString& text);

// Whether the login gate lets the request through on this connection.
bool passesLoginGate(const Protocol& protocol, const Request& request, const ConnectionRecord& connection);

// Incremental "$" splitting of a connection's received text. Complete requests come out
// as soon as their end arrives; the unfinished rest stays until more text comes or the
// caller takes it. Feeding a text in any pieces and taking the tail at the end yields
// exactly SplitItems("$", text).
class RequestFramer
{
public:
    // Appends received text; returns the requests it completed, in order.
    QStringList feed(const QString& text);
    // The unfinished request (empty when none); the framer starts afresh.
    QString takeTail();
    // Length of the unfinished request.
    qsizetype tailSize() const { return m_itemStart < 0 ? 0 : m_pending.size() - m_itemStart; }
    bool hasTail() const { return m_itemStart >= 0; }
    void clear();

private:
    QString m_pending;
    qsizetype m_scan = 0;
    qsizetype m_itemStart = -1; // -1: between requests
    QChar m_quote;              // null outside a quoted stretch
};

} // namespace velmora
