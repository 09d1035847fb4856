/*
 * Runs a request, or the rest of one after its slow work, under one guard that turns an exception
 * into a rollback, a failure reply and a returned reason. The order is fixed: connection, login
 * gate, field check, handler, so a refused or cut request never reaches the handler.
 */
#include "link/serve_request.h"

#include "core/database.h"
#include "link/framing.h"

namespace velmora {

namespace {

void answerFailure(Protocol& protocol, const Request& request, RequestContext& context)
{
    // Rolled back before the reply is built, so the device hears of the failure only once the open
    // work is undone.
    context.db().RollbackWork();
    QString reply;
    try {
        reply = protocol.failureReply(request);
    } catch (...) {
        // A failure reply that cannot be built is dropped: the device gets nothing, the caller
        // still gets the reason.
        reply.clear();
    }
    if (!reply.isEmpty())
        context.reply(reply);
}

template <class Fn>
std::optional<QString> guarded(Protocol& protocol, const Request& request, RequestContext& context, Fn&& fn)
{
    QString reason;
    try {
        fn();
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

} // namespace

std::optional<QString> ServeRequest(Protocol& protocol, const Request& request, RequestContext& context,
                                    bool checkConnection)
{
    return guarded(protocol, request, context, [&] {
        if (checkConnection)
            context.db().EnsureConnected();
        if (!passesLoginGate(protocol, request, context.connection())) {
            const QString prefix = protocol.replyPrefix();
            if (!prefix.isEmpty())
                context.reply(errorReplyCode(prefix, request.code()));
            // Leaves only the lambda: guarded() then returns nothing, as for a served request.
            return;
        }
        requireFields(protocol, request);
        protocol.handle(request, context);
    });
}

std::optional<QString> ServeRequestRest(Protocol& protocol, const Request& request, RequestContext& context,
                                        const std::function<void(RequestContext&)>& then)
{
    return guarded(protocol, request, context, [&] { then(context); });
}

} // namespace velmora
