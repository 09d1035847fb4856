#pragma once
// The PDA protocol ("OUTPS" requests, "OUTS" replies): staff login, partner and goods
// lookups, the goods-record update, order taking and the outbound check of delivered
// orders.

#include "link/protocol.h"

namespace velmora {

class PdaProtocol : public Protocol
{
public:
    static constexpr quint16 kPort = 5201;

    QString replyPrefix() const override { return QStringLiteral("OUTS"); }
    bool isOpenRequest(const QString& code) const override;
    bool checksPasswords(const QString& code) const override { return code == u"OUTPS0001"; }
    int identityField(const QString& code) const override;
    void handle(const Request& request, RequestContext& context) override;
    QString failureReply(const Request& request) const override;
    int fieldsRead(const QString& code, int part) const override;
};

} // namespace velmora
