#pragma once
// The partners' ordering app ("SMPOL" requests, "SMPOS" replies): login or sign-up by
// telephone, goods with the partner's own prices, and order lines that join the
// partner's open order.

#include "link/protocol.h"

namespace velmora {

class SmartOrderProtocol : public Protocol
{
public:
    static constexpr quint16 kPort = 5501;

    QString replyPrefix() const override { return QStringLiteral("SMPOS"); }
    bool isOpenRequest(const QString& code) const override;
    int identityField(const QString& code) const override;
    bool identityMatches(const QString& headerField, const QString& identity) const override;
    void handle(const Request& request, RequestContext& context) override;
    int fieldsRead(const QString& code, int part) const override;
};

} // namespace velmora
