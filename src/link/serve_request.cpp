#include "link/serve_request.h"

#include "core/database.h"
#include "link/framing.h"

namespace velmora {

namespace {

void answerFailure(Protocol& protocol, const Request& request, RequestContext& context)
{
    context.db().RollbackWork();
    QString reply;
    try {
        reply = protocol.failureReply(request);
    } catch (...) {
        reply.clear();
    }
    if (!reply.isEmpty())
        context.reply(reply);
}

} // namespace

std::optional<QString> ServeRequest(Protocol& protocol, const Request& request, RequestContext& context,
                                    bool checkConnection)
{
    QString reason;
    try {
        if (checkConnection)
            context.db().EnsureConnected();
        if (!passesLoginGate(protocol, request, context.connection())) {
            const QString prefix = protocol.replyPrefix();
            if (!prefix.isEmpty())
                context.reply(errorReplyCode(prefix, request.code()));
            return std::nullopt;
        }
        requireFields(protocol, request);
        protocol.handle(request, context);
        return std::nullopt;
    } catch (const DbError& e) {
        reason = e.text();
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
        reason = QStringLiteral("unknown failure");
    }
    answerFailure(protocol, request, context);
    return reason;
}

} // namespace velmora
