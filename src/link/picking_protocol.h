#pragma once
// The picking system's protocol ("STL" requests on the picking server): a link test, the
// reports that refresh the status board, and the cancel of a picking on its side. No login
// gate, and a failing request is answered with nothing.

#include "link/protocol.h"

namespace velmora {

class PickingNotice;

class PickingProtocol : public Protocol
{
public:
    static constexpr quint16 kPort = 5301;

    explicit PickingProtocol(PickingNotice& notice) : m_notice(notice) {}

    QString replyPrefix() const override { return {}; }
    bool isOpenRequest(const QString&) const override { return true; }
    int identityField(const QString&) const override { return -1; }
    bool hasLoginGate() const override { return false; }
    void handle(const Request& request, RequestContext& context) override;
    int fieldsRead(const QString& code, int part) const override;

private:
    PickingNotice& m_notice;
};

} // namespace velmora
