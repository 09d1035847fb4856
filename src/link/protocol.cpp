#include "link/protocol.h"

#include "core/text.h"

namespace velmora {

QString errorReplyCode(const QString& prefix, const QString& code)
{
    QString number;
    try {
        number = QString::number(TextToInt(code)).rightJustified(4, u'0');
    } catch (const NumberRangeError&) {
        number = IntTextOr(code, QStringLiteral("0"));
    }
    return prefix + number + QStringLiteral("^NO$");
}

QString Protocol::failureReply(const Request& request) const
{
    const QString prefix = replyPrefix();
    return prefix.isEmpty() ? QString() : errorReplyCode(prefix, request.code());
}

} // namespace velmora
