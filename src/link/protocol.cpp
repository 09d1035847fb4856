/*
 * Checks requests for missing fields, builds reply rows and error codes, and limits password
 * attempts. mayTryLogin() belongs before a password check, loginFailed() or loginSucceeded() after
 * it, so that the throttle judges the next attempt of the same peer address by the result. Without
 * a throttle the two reports do nothing.
 */
#include "link/protocol.h"

#include "core/text.h"
#include "core/wire_text.h"

namespace velmora {

void requireFields(const Protocol& protocol, const Request& request)
{
    const QString code = request.code();
    // Part 0 is measured as the header; all later parts share the one body length.
    for (qsizetype p = 0; p < request.parts.size(); ++p)
        if (request.parts[p].size() < protocol.fieldsRead(code, p == 0 ? 0 : 1))
            throw MissingFieldError("request part with missing fields");
}

QString wireRow(const QStringList& fields)
{
    QString row;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += u'|';
        row += WireField(fields[i]);
    }
    return row;
}

QString errorReplyCode(const QString& prefix, const QString& code)
{
    QString number;
    try {
        // "OUTPS0012" gives 12, padded to "0012"; a number longer than four digits is not cut.
        number = QString::number(TextToInt(code)).rightJustified(4, u'0');
    } catch (const NumberRangeError&) {
        number = IntTextOr(code, QStringLiteral("0"));
    }
    return prefix + number + QStringLiteral("^NO$");
}

bool RequestContext::mayTryLogin(int attemptInRequest)
{
    // Attempts 0, 1 and 2 pass on to the throttle; 3 is refused without asking it.
    if (attemptInRequest >= kLoginsPerRequest)
        return false;
    LoginThrottle* throttle = loginThrottle();
    return !throttle || throttle->verdict(connection().address) == LoginThrottle::Verdict::Check;
}

void RequestContext::loginFailed()
{
    // failed() yields a value only when this failure starts a pause.
    if (LoginThrottle* throttle = loginThrottle())
        if (const auto pause = throttle->failed(connection().address))
            loginPaused(*pause);
}

void RequestContext::loginSucceeded()
{
    if (LoginThrottle* throttle = loginThrottle())
        throttle->succeeded(connection().address);
}

QString Protocol::failureReply(const Request& request) const
{
    const QString prefix = replyPrefix();
    return prefix.isEmpty() ? QString() : errorReplyCode(prefix, request.code());
}

QString DeviceKindName(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Pda:
        return QStringLiteral("PDA");
    case DeviceKind::Picking:
        return QStringLiteral("picking system");
    case DeviceKind::Smp:
        return QStringLiteral("phone");
    case DeviceKind::Smpo:
        return QStringLiteral("ordering app");
    }
    return {};
}

} // namespace velmora
