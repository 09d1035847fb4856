/*
 * Checks the form of a typed server address, or of a comma-separated list, without looking any
 * name up. Spaces around an address are ignored.
 */
#include "core/server_address.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace velmora {

namespace {

bool isIpv4(const QStringList& parts)
{
    if (parts.size() != 4)
        return false;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || p.isEmpty() || p.size() > 3 || v < 0 || v > 255)
            return false;
    }
    return true;
}

} // namespace

bool IsValidServerAddress(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 253)
        return false;
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
    const QStringList labels = t.split(u'.');
    // Only digits and dots can mean nothing but an IPv4 address.
    if (digitsAndDots.match(t).hasMatch())
        return isIpv4(labels);
    // One to 63 characters with no hyphen at either end: "db-1" passes, "-db" does not. The empty
    // label in "a..b" or after a final dot fails too.
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    for (const QString& l : labels)
        if (!label.match(l).hasMatch())
            return false;
    return true;
}

bool IsValidServerAddressList(const QString& text)
{
    const QStringList addresses = text.split(u',');
    // Splitting keeps empty entries, so an empty text and "db1," are both refused.
    return std::all_of(addresses.begin(), addresses.end(), IsValidServerAddress);
}

} // namespace velmora
