#pragma once
// The staff's picking phones ("SMPL" requests, "SMPS" replies): login by staff password,
// the orders in picking, the lines of an order still to pick in the phone's rack zone,
// a picked line, the completed order and the order sheet.
//
// Lines still to pick are those below state 2, whatever road the order took: the order
// entry window writes its lines with state 1, the PDA and the ordering app with state 0,
// and an order may hold both (the app joins an open order of any kind).

#include "link/protocol.h"

namespace velmora {

class PickingActions;

class SmartPickingProtocol : public Protocol
{
public:
    static constexpr quint16 kPort = 5401;
    // The phones' list of orders in picking holds at most this many.
    static constexpr int kOrdersListed = 8;

    explicit SmartPickingProtocol(PickingActions& actions) : m_actions(actions) {}

    QString replyPrefix() const override { return QStringLiteral("SMPS"); }
    bool isOpenRequest(const QString& code) const override;
    bool checksPasswords(const QString& code) const override { return code == u"SMPL0001"; }
    int identityField(const QString& code) const override;
    void handle(const Request& request, RequestContext& context) override;
    QString failureReply(const Request& request) const override;
    int fieldsRead(const QString& code, int part) const override;

private:
    PickingActions& m_actions;
};

} // namespace velmora
