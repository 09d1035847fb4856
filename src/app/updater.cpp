/*
 * Runs an update as a chain of asynchronous steps that report through signals. start() fetches the
 * information file, onInformation decides whether it offers something newer and fetches the
 * program, onProgramFile checks the bytes, and install swaps the file. The checksum route adds one
 * more fetch between checking and installing. Each step either hands on to the next or ends the
 * run with noUpdate or aborted, and success ends with upgradeEnds. m_running spans the whole run,
 * while the expected digest and signature wait in members until the program has arrived.
 */
#include "app/updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <sodium.h>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace velmora {

namespace {

constexpr qint64 kMaxDownload = 512LL * 1024 * 1024;
constexpr int kTransferTimeoutMs = 15000;

// Anything else counts as a local file. A Windows path such as C:/x parses as a URL with the
// scheme "c", which is why the web schemes are tested by name.
bool isWebLocation(const QString& where)
{
    const QUrl url(where);
    return url.scheme() == u"http" || url.scheme() == u"https";
}

QString localPath(const QString& where)
{
    const QUrl url(where);
    return url.scheme() == u"file" ? url.toLocalFile() : where;
}

// A location named in the information file, relative to where that file came from.
QString resolveLocation(const QString& base, const QString& ref)
{
    const QUrl refUrl(ref);
    if (refUrl.scheme() == u"http" || refUrl.scheme() == u"https" || refUrl.scheme() == u"file")
        return ref;
    // Tested before the absolute-path case, so that "/x" named by a web information file resolves
    // on that web host and not on the local disk.
    if (isWebLocation(base))
        return QUrl(base).resolved(refUrl).toString();
    if (QFileInfo(ref).isAbsolute())
        return ref;
    // With the information file at /srv/up/info.json, the name "app-2" becomes /srv/up/app-2.
    return QFileInfo(localPath(base)).dir().filePath(ref);
}

// Returns exactly the requested number of bytes, or an empty array for any malformed text, so
// callers need only test for empty. For 32 bytes the trimmed text must have 64 digits.
QByteArray fromHex(const QString& text, int bytes)
{
    const QByteArray raw = text.trimmed().toLatin1();
    static const QByteArray hexDigits("0123456789abcdefABCDEF");
    if (raw.size() != bytes * 2)
        return {};
    // QByteArray::fromHex skips characters that are not hex digits, so they have to be refused
    // beforehand.
    for (char c : raw)
        if (!hexDigits.contains(c))
            return {};
    return QByteArray::fromHex(raw);
}

bool writeAll(QFile& f, const QByteArray& data)
{
    // flush() only hands the data to the system; fsync below waits until it reaches the disk.
    // Without that, a power cut soon after the rename could leave an incomplete program file.
    if (f.write(data) != data.size() || !f.flush())
        return false;
#ifdef Q_OS_UNIX
    return ::fsync(f.handle()) == 0;
#else
    return true;
#endif
}

} // namespace

Updater::Updater(UpdateConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_network(new QNetworkAccessManager(this))
{
}

int Updater::compareVersions(const QString& a, const QString& b)
{
    auto parts = [](const QString& v) {
        QList<qint64> out;
        for (const QString& p : v.trimmed().split(u'.')) {
            bool ok = false;
            const qint64 n = p.trimmed().toLongLong(&ok);
            // One bad or negative part discards the whole list, and the loop below then reads each
            // part as 0.
            if (!ok || n < 0)
                return QList<qint64>{};
            out << n;
        }
        return out;
    };
    const QList<qint64> x = parts(a), y = parts(b);
    for (qsizetype i = 0; i < qMax(x.size(), y.size()); ++i) {
        const qint64 l = x.value(i, 0), r = y.value(i, 0);
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

void Updater::start()
{
    // A second call during a run is ignored. Once the run has ended, start() may be called again.
    if (m_running)
        return;
    m_running = true;
    if (m_config.location.trimmed().isEmpty()) {
        // Deferred so that noUpdate is emitted after start() has returned, as in the other cases.
        QTimer::singleShot(0, this, &Updater::answerNoUpdate);
        return;
    }
    fetch(m_config.location.trimmed(), false,
          [this](bool ok, const QByteArray& data) { onInformation(ok, data); });
}

bool Updater::restart(const QStringList& arguments) const
{
    return QProcess::startDetached(m_config.programPath, arguments);
}

// Reads a local path or downloads a URL and hands the whole content to done, or false with no data
// on failure. Both branches apply the same size limit and return before done is called.
void Updater::fetch(const QString& where, bool withProgress, Done done)
{
    if (!isWebLocation(where)) {
        // Read later, so that the caller's answer always comes through the event loop.
        QTimer::singleShot(0, this, [this, where, withProgress, done] {
            QFile f(localPath(where));
            if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxDownload) {
                done(false, {});
                return;
            }
            const QByteArray data = f.readAll();
            if (withProgress)
                Q_EMIT progress(100);
            done(true, data);
        });
        return;
    }
    QNetworkRequest request{QUrl(where)};
    // Aborts a transfer that stalls for 15 seconds; a slow one that keeps moving may take longer.
    request.setTransferTimeout(kTransferTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply, withProgress](qint64 got, qint64 total) {
                // The total is -1 when the server gives no length, so the received count is
                // checked too. abort() makes the reply finish with an error, which reaches done as
                // a failure.
                if (got > kMaxDownload || total > kMaxDownload)
                    reply->abort();
                else if (withProgress && total > 0)
                    Q_EMIT progress(static_cast<int>(got * 100 / total));
            });
    connect(reply, &QNetworkReply::finished, this, [reply, done] {
        // The reply is still emitting its signal here, so it must not be deleted directly.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A reply without a network error but with another status, such as 204, is also a failure.
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            done(false, {});
            return;
        }
        done(true, reply->readAll());
    });
}

void Updater::answerNoUpdate()
{
    // Cleared before the signal, so that a connected slot can call start() again at once.
    m_running = false;
    Q_EMIT noUpdate();
}

void Updater::abort(const QString& reason)
{
    m_running = false;
    Q_EMIT aborted(reason);
}

void Updater::onInformation(bool ok, const QByteArray& data)
{
    // An unreachable or unreadable information file means: nothing to install.
    if (!ok) {
        answerNoUpdate();
        return;
    }
    const QJsonObject info = QJsonDocument::fromJson(data).object();
    const QString version = info.value(QStringLiteral("version")).toString();
    const QString file = info.value(QStringLiteral("file")).toString().trimmed();
    if (version.isEmpty() || file.isEmpty() || compareVersions(version, QStringLiteral("0")) == 0 ||
        compareVersions(version, m_config.currentVersion) <= 0) {
        answerNoUpdate();
        return;
    }
    m_fileLocation = resolveLocation(m_config.location.trimmed(), file);
    const QString sha = info.value(QStringLiteral("sha256")).toString();
    // Empty means no checksum was given. One that was given but cannot be read also turns out
    // empty, and the test below tells the two apart.
    m_expectedSha256 = sha.isEmpty() ? QByteArray() : fromHex(sha, 32);
    m_signature = fromHex(info.value(QStringLiteral("signature")).toString(), crypto_sign_BYTES);
    if (!sha.isEmpty() && m_expectedSha256.isEmpty()) {
        abort(QStringLiteral("unreadable checksum in the update information"));
        return;
    }
    // With neither a key nor a checksum location the program could never be proven, so the run
    // stops before the download.
    if (m_config.publicKeyHex.trimmed().isEmpty() && m_config.checksumLocation.trimmed().isEmpty()) {
        abort(QStringLiteral("no update key or checksum location configured"));
        return;
    }
    Q_EMIT upgradeBegins();
    fetch(m_fileLocation, true,
          [this](bool fetched, const QByteArray& program) { onProgramFile(fetched, program); });
}

void Updater::onProgramFile(bool ok, const QByteArray& program)
{
    if (!ok || program.isEmpty()) {
        abort(QStringLiteral("download failed"));
        return;
    }
    const QByteArray digest = QCryptographicHash::hash(program, QCryptographicHash::Sha256);
    // This digest comes from the same place as the program, so it only catches a damaged download.
    // The proof of origin still has to follow.
    if (!m_expectedSha256.isEmpty() && digest != m_expectedSha256) {
        abort(QStringLiteral("checksum mismatch"));
        return;
    }
    // Once a key is configured, the signature alone decides: a missing or bad one aborts and does
    // not fall back to the checksum location.
    if (!m_config.publicKeyHex.trimmed().isEmpty()) {
        const QByteArray key = fromHex(m_config.publicKeyHex, crypto_sign_PUBLICKEYBYTES);
        // sodium_init returns 1 when already initialised, so only negative values are errors. The
        // empty tests must come first, because the verify call reads fixed lengths from both
        // pointers.
        if (sodium_init() < 0 || key.isEmpty() || m_signature.isEmpty() ||
            crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(m_signature.constData()),
                                        reinterpret_cast<const unsigned char*>(program.constData()),
                                        static_cast<unsigned long long>(program.size()),
                                        reinterpret_cast<const unsigned char*>(key.constData())) != 0) {
            abort(QStringLiteral("signature not valid"));
            return;
        }
        install(program);
        return;
    }
    verifyWithChecksum(program);
}

void Updater::verifyWithChecksum(const QByteArray& program)
{
    // The program is captured by value, which keeps its bytes alive until the checksum arrives.
    fetch(m_config.checksumLocation.trimmed(), false, [this, program](bool ok, const QByteArray& data) {
        // simplified() turns tabs and line breaks into single spaces, so the first word is the
        // digest even when a file name follows it.
        const QString first = QString::fromLatin1(data).simplified().section(u' ', 0, 0);
        const QByteArray published = fromHex(first, 32);
        if (!ok || published.isEmpty()) {
            abort(QStringLiteral("checksum not available"));
            return;
        }
        if (QCryptographicHash::hash(program, QCryptographicHash::Sha256) != published) {
            abort(QStringLiteral("checksum mismatch"));
            return;
        }
        install(program);
    });
}

void Updater::install(const QByteArray& program)
{
    const QString target = m_config.programPath;
    // Written beside the target so that the rename stays within one file system.
    const QString fresh = target + QStringLiteral(".new");
    const QString backup = target + QStringLiteral(".bak");
    QFile f(fresh);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !writeAll(f, program)) {
        f.close();
        QFile::remove(fresh);
        abort(QStringLiteral("cannot write the new program file"));
        return;
    }
    f.close();
    // A newly written file has no execute permission, so it takes over the target's. If there is
    // no target, the fallback is rwxr-xr-x.
    const QFileDevice::Permissions perms = QFile::permissions(target);
    QFile::setPermissions(fresh, perms ? perms
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther);
    // QFile::copy refuses to overwrite, so an earlier backup has to go first.
    QFile::remove(backup);
    if (QFileInfo::exists(target) && !QFile::copy(target, backup)) {
        QFile::remove(fresh);
        abort(QStringLiteral("cannot keep the old program file"));
        return;
    }
    // rename() replaces the target in one step: the program file is never missing.
    std::error_code ec;
    // Unlike QFile::rename, this replaces an existing file, and with the error code it reports
    // failure without throwing.
    std::filesystem::rename(QFile::encodeName(fresh).toStdString(), QFile::encodeName(target).toStdString(),
                            ec);
    if (ec) {
        QFile::remove(fresh);
        abort(QStringLiteral("cannot replace the program file"));
        return;
    }
    // Both flags are set before the signals, so a slot on upgradeEnds already sees
    // restartPending() as true.
    m_running = false;
    m_restartPending = true;
    // Brings the display to the end even when the download had no known length and reported no
    // progress.
    Q_EMIT progress(100);
    Q_EMIT upgradeEnds();
}

} // namespace velmora
