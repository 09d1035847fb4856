#pragma once
// What the device servers and the protocol handlers share: a parsed request, the
// connection record, and the services a handler may call while it answers.

#include "link/login_throttle.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace velmora {

class Database;
struct Station;
class OrderBoardListener;
class GridModel;

// The four device servers of a hub.
enum class DeviceKind { Pda, Picking, Smp, Smpo };

// The device a port serves, as the hub's log names it ("PDA", "phone", ...).
QString DeviceKindName(DeviceKind kind);

// A request part lacks a field that its code reads. Senders write "x" or "0" for an
// empty value, so a missing field means a cut or mangled request, never "empty".
class MissingFieldError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One request: the text between two "$", cut into parts ("^") and fields ("|").
// parts[0] is the header part; its field 0, trimmed, is the request code.
struct Request
{
    QString text;
    QList<QStringList> parts;

    QString code() const { return parts.isEmpty() || parts[0].isEmpty() ? QString() : parts[0][0].trimmed(); }
    const QStringList& header() const { return parts[0]; }
    // Field i of part p; MissingFieldError when the part has no such field, which fails
    // the request (the server answers it as any failed request).
    QString field(int p, int i) const
    {
        if (p < 0 || p >= parts.size() || i < 0 || i >= parts[p].size())
            throw MissingFieldError("request part with missing fields");
        return parts[p][i];
    }
    int bodyCount() const { return parts.isEmpty() ? 0 : int(parts.size()) - 1; }
};

// Per accepted connection: the key (decimal socket handle, set by the first request), the
// identity a successful login set (staff number or partner telephone) and the peer's address.
struct ConnectionRecord
{
    QString key;
    QString identity;
    QHostAddress address;
};

// Services of the server that runs a request.
class RequestContext
{
public:
    virtual ~RequestContext() = default;
    virtual ConnectionRecord& connection() = 0;
    // Sends to the requesting connection (every connection with the requester's key).
    virtual void reply(const QString& text) = 0;
    // Sends to every open connection of this server.
    virtual void sendToAll(const QString& text) = 0;
    // Sends to every open connection of another server of the hub (a phone's picked line
    // reaches the picking system); nothing when this server stands alone.
    virtual void sendToServer(DeviceKind kind, const QString& text) = 0;
    // Adds the logged-in device to this server's connection list (PDA and phone servers).
    virtual void registerLogin(const QString& mobile, const QString& staffSrl, const QString& staffName) = 0;
    // For a reply that comes later (a print done elsewhere): the requester's next requests
    // wait for it, other devices are served meanwhile. Call the function once, on the
    // server's thread; `fallback` goes out when it is not called in time. By default the
    // reply goes out at once.
    virtual std::function<void(const QString&)> deferReply(const QString& fallback)
    {
        (void)fallback;
        return [this](const QString& text) {
            if (!text.isEmpty())
                reply(text);
        };
    }
    // Work that keeps a core busy for tens of milliseconds (a salted password hash) runs
    // through this, away from the thread that serves every device: `work` runs on a thread
    // of the pool and may touch only what it holds by value (never the database, a QObject
    // or this context); `then` gets its result afterwards on the server's thread, as the rest
    // of this request under its failure guard (an exception thrown by `work` is rethrown
    // there), with a context for the same connection. The requester's next requests wait;
    // other connections are served meanwhile. No transaction may be open when it is called:
    // other requests use the connection meanwhile. The request ends with the caller's return.
    template <class R> void slow(std::function<R()> work, std::function<void(R, RequestContext&)> then)
    {
        auto result = std::make_shared<std::optional<R>>();
        auto error = std::make_shared<std::exception_ptr>();
        runSlow(
            [work = std::move(work), result, error] {
                try {
                    result->emplace(work());
                } catch (...) {
                    *error = std::current_exception();
                }
            },
            [then = std::move(then), result, error](RequestContext& context) {
                if (*error)
                    std::rethrow_exception(*error);
                then(std::move(**result), context);
            });
    }
    // Like slow(), for a read of the database that takes long (a list of thousands of
    // rows): `work` gets a connection of the pool thread's own, and sees what was committed
    // when it runs; it must only read.
    template <class R>
    void slowRead(std::function<R(Database&)> work, std::function<void(R, RequestContext&)> then)
    {
        auto result = std::make_shared<std::optional<R>>();
        auto error = std::make_shared<std::exception_ptr>();
        runSlowRead(
            [work = std::move(work), result, error](Database& db) {
                try {
                    result->emplace(work(db));
                } catch (...) {
                    *error = std::current_exception();
                }
            },
            [then = std::move(then), result, error](RequestContext& context) {
                if (*error)
                    std::rethrow_exception(*error);
                then(std::move(**result), context);
            });
    }
    // A line for the hub's log (what a device did that the centre should hear of).
    virtual void notice(const QString& line) { (void)line; }
    virtual Database& db() = 0;
    virtual Station& station() = 0;
    virtual OrderBoardListener& board() = 0;

    // Logins. Each check costs a database look-up and maybe a slow hash on the thread that
    // serves every device, so a request checks only its first few attempts, and the server's
    // throttle refuses addresses that keep failing (see LoginThrottle).
    static constexpr int kLoginsPerRequest = 3;
    // Whether the attempt numbered `attemptInRequest` (from 0) may be checked.
    bool mayTryLogin(int attemptInRequest);
    void loginFailed();
    void loginSucceeded();

protected:
    // Runs the two halves of slow(); by default both at once, here (a protocol driven
    // without a server: tests, fuzzers).
    virtual void runSlow(std::function<void()> work, std::function<void(RequestContext&)> then)
    {
        work();
        then(*this);
    }
    virtual void runSlowRead(std::function<void(Database&)> work, std::function<void(RequestContext&)> then)
    {
        work(db());
        then(*this);
    }
    // The server's throttle; none: only the per-request limit holds.
    virtual LoginThrottle* loginThrottle() { return nullptr; }
    // A failure started a pause of the requester's address.
    virtual void loginPaused(const LoginThrottle::PauseStarted& pause) { (void)pause; }
};

// A device protocol: turns parsed requests into database work and replies.
class Protocol
{
public:
    virtual ~Protocol() = default;
    // Reply prefix of the error reply code, e.g. "OUTS"; empty for protocols that never
    // answer a failure (picking).
    virtual QString replyPrefix() const = 0;
    // Requests served without a login (link test, login itself).
    virtual bool isOpenRequest(const QString& code) const = 0;
    // Header field that must equal the connection's identity, -1 when the request names none.
    virtual int identityField(const QString& code) const = 0;
    // Whether the header field named by identityField() names the logged-in identity; the
    // default compares the trimmed texts, and an all-digit identity also with the field's
    // integer text (IntTextOr).
    virtual bool identityMatches(const QString& headerField, const QString& identity) const;
    // Whether a request with this code may check or make a salted password hash (a login, a
    // sign-up): the server lets one such request of an address run at a time, so the
    // login throttle judges each with the results of those before it.
    virtual bool checksPasswords(const QString& code) const
    {
        (void)code;
        return false;
    }
    // False for a server without login gate (picking).
    virtual bool hasLoginGate() const { return true; }
    // Answers the request. A thrown exception is a failed request: the server rolls back
    // the open transaction and calls failureReply().
    virtual void handle(const Request& request, RequestContext& context) = 0;
    // Reply to a failed request; the default is the error reply code (prefix + 4-digit
    // number + "^NO$"). Empty: send nothing. Must not read fields the request may lack.
    virtual QString failureReply(const Request& request) const;
    // How many fields the header part (part 0) and each body part (part 1) of a request
    // with this code must have: every field the code reads. A request with a shorter part
    // fails as a whole before anything is read or written.
    virtual int fieldsRead(const QString& /*code*/, int /*part*/) const { return 0; }
};

// Throws MissingFieldError when a part of the request is shorter than the protocol
// reads for its code.
void requireFields(const Protocol& protocol, const Request& request);

// Stored texts joined as the fields of one reply row; separators inside them become
// blanks (WireField), so the row keeps its fields whatever was stored.
QString wireRow(const QStringList& fields);

// "OUTPS0007" -> "OUTS0007^NO$": the code's digits, at least four, after the prefix.
QString errorReplyCode(const QString& prefix, const QString& code);

} // namespace velmora
