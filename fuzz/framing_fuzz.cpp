// Device wire text from any bytes: code page 949 decoding, request framing in arbitrary reads,
// part and field splitting, the login gate and the error reply code must neither crash
// nor break the framing rules.

#include "core/code_page.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"
#include "link/framing.h"
#include "link/protocol.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace velmora::fuzz {

namespace {

// The least a Protocol needs for the gate and the error reply: a fixed prefix and two open codes.
// handle() is empty because requests are only parsed here, not carried out.
class GateOnlyProtocol : public Protocol
{
public:
    QString replyPrefix() const override { return QStringLiteral("OUTS"); }
    bool isOpenRequest(const QString& code) const override
    {
        return code == u"OUTPS0000" || code == u"OUTPS0001";
    }
    // Two positions, so that the gate is tried with an early identity field and with one that
    // short requests do not have.
    int identityField(const QString& code) const override { return code.endsWith(u'9') ? 7 : 1; }
    void handle(const Request&, RequestContext&) override {}
};

void checkItem(const QString& item)
{
    check(!item.isEmpty(), "an empty item");
    check(item[0] != u' ' && item[0] != u'\r' && item[0] != u'\n', "an item that starts with a blank");
}

} // namespace

int FuzzFraming(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses how the text is cut into reads.
    const unsigned cut = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QStringDecoder decoder(velmora::kWireCodePage);
    const QString text = decoder.decode(bytes);

    // The text split in one go is the reference that the framer's result must equal.
    const QStringList whole = SplitItems(QStringLiteral("$"), text);
    RequestFramer framer;
    QStringList framed;
    qsizetype at = 0;
    // Read sizes come from a repeatable generator, so an input fails the same way each time. The
    // remainder is 0 to 96, so a read takes 1 to 97 characters and the loop always advances: a
    // first byte of 4 gives step 5 and a first read of 6.
    unsigned step = cut | 1;
    while (at < text.size()) {
        const qsizetype n = 1 + qsizetype(step % 97);
        framed += framer.feed(text.mid(at, n));
        at += n;
        step = step * 1103515245u + 12345u;
    }
    const QString tail = framer.takeTail();
    if (!tail.isEmpty())
        framed.append(tail);
    check(framed == whole, "framing in pieces differs from framing in one");

    GateOnlyProtocol protocol;
    ConnectionRecord anonymous;
    ConnectionRecord loggedIn{QStringLiteral("12"), QStringLiteral("5"), {}};
    QStringEncoder encoder(velmora::kWireCodePage);
    for (const QString& requestText : whole) {
        checkItem(requestText);
        const Request r = parseRequest(requestText);
        check(!r.parts.isEmpty(), "a request without a header part");
        check(r.code() == r.header().value(0).trimmed(), "a code that is not the first field");
        for (const QStringList& part : r.parts)
            for (const QString& field : part)
                checkItem(field);
        const bool open = protocol.isOpenRequest(r.code());
        // Equality tests both ways: without a login a closed request must be stopped and an open
        // one must pass.
        check(passesLoginGate(protocol, r, anonymous) == open, "the login gate let a closed request through");
        (void)passesLoginGate(protocol, r, loggedIn);
        const QString reply = protocol.failureReply(r);
        check(reply.startsWith(u"OUTS") && reply.endsWith(u"^NO$"), "an error reply of the wrong form");
        // Prefix, four digits and ending make 12 characters at least, as in OUTS0000^NO$.
        check(reply.size() >= 4 + 4 + 4, "an error reply without its four digits");
        const QByteArray wire = encoder.encode(reply);
        check(wire.endsWith("^NO$"), "an error reply that loses its end on the wire");
    }
    return 0;
}

} // namespace velmora::fuzz
