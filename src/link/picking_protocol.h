#pragma once
// The picking system's protocol ("STL" requests on the picking server): a link test, the
// reports that refresh the status board, and the cancel of a picking on its side. No login
// gate, and a failing request is answered with nothing.

#include "link/protocol.h"

namespace velmora {

class PickingNotice;

// Whether a text is shaped like the program's own messages to the picking system ("STS…",
// one "$" at its end): only such a text that a client station sent through the database is
// passed on to the picking system.
inline bool IsPickingMessage(const QString& text)
{
    return text.startsWith(QStringLiteral("STS")) && text.endsWith(u'$') && text.count(u'$') == 1;
}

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
