#include "link/protocol.h"

#include "core/text.h"

namespace velmora {

QString errorReplyCode(const QString& prefix, const QString& code)
{
    QString digits;
    try {
        const int n = TextToInt(code);
        digits = QString::number(n < 0 ? -qint64(n) : qint64(n));
        digits = (n < 0 ? QStringLiteral("-") : QString()) + digits.rightJustified(4, u'0');
    } catch (const NumberRangeError&) {
        // Too long for a number: answer with the digits as they came rather than fail
        // inside the failure reply itself.
        digits = IntTextOr(code, QStringLiteral("0"));
    }
    return prefix + digits + QStringLiteral("^NO$");
}

QString Protocol::failureReply(const Request& request) const
{
    const QString prefix = replyPrefix();
    return prefix.isEmpty() ? QString() : errorReplyCode(prefix, request.code());
}

bool Protocol::identityMatches(const QString& headerField, const QString& identity) const
{
    return headerField.trimmed() == identity.trimmed();
}

} // namespace velmora
