#pragma once
// The partners' ordering app ("SMPOL" requests, "SMPOS" replies): login or sign-up by
// telephone, goods with the partner's own prices, and order lines that join the
// partner's open order.

#include "link/protocol.h"
#include "link/sign_up_limits.h"

namespace velmora {

class SmartOrderProtocol : public Protocol
{
public:
    static constexpr quint16 kPort = 5501;

    explicit SmartOrderProtocol(SignUpLimits::Policy limits = {}, std::function<qint64()> clock = {})
        : m_limits(limits, std::move(clock))
    {
    }

    QString replyPrefix() const override { return QStringLiteral("SMPOS"); }
    bool isOpenRequest(const QString& code) const override;
    bool checksPasswords(const QString& code) const override { return code == u"SMPOL0001"; }
    int identityField(const QString& code) const override;
    bool identityMatches(const QString& headerField, const QString& identity) const override;
    void handle(const Request& request, RequestContext& context) override;
    int fieldsRead(const QString& code, int part) const override;

private:
    SignUpLimits m_limits;
};

} // namespace velmora
