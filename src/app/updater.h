#pragma once
// Looks for a newer program at a configured place and installs it only when its origin
// is proven: by an Ed25519 signature made with the configured key, or by a SHA-256
// checksum fetched from a second, separately configured place. Nothing is replaced
// before that proof; the old program stays beside the new one as ".bak".
//
// The update information file is JSON:
//   {"version": "1.0.0.13",
//    "file": "velmora_dbt-1.0.0.13",      path or URL, relative to the information file
//    "sha256": "<64 hex digits>",          optional
//    "signature": "<128 hex digits>"}      Ed25519 signature of the file's bytes
// A checksum file holds the hex digest as its first word (as sha256sum writes it).

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QNetworkAccessManager;

namespace velmora {

struct UpdateConfig
{
    QString location;         // update information: a path or an http(s) URL
    QString publicKeyHex;     // Ed25519 public key, 64 hex digits
    QString checksumLocation; // where the program file's SHA-256 is published
    QString programPath;      // the file that is replaced
    QString currentVersion;
};

class Updater : public QObject
{
    Q_OBJECT
public:
    explicit Updater(UpdateConfig config, QObject* parent = nullptr);

    // Starts the check; the answer always arrives later, through the signals.
    void start();
    // True once a new program file is in place and the program should start it.
    bool restartPending() const { return m_restartPending; }
    // Starts the installed program with the given arguments.
    bool restart(const QStringList& arguments) const;

    // Compares dotted version numbers part by part as numbers (missing parts are 0):
    // negative, 0 or positive. An unreadable version compares as 0.0.0.0.
    static int compareVersions(const QString& a, const QString& b);

Q_SIGNALS:
    void noUpdate();
    void upgradeBegins();
    void progress(int percent);
    void upgradeEnds();
    void aborted(const QString& reason);

private:
    using Done = std::function<void(bool ok, const QByteArray& data)>;
    void fetch(const QString& where, bool withProgress, Done done);
    void onInformation(bool ok, const QByteArray& data);
    void onProgramFile(bool ok, const QByteArray& data);
    void verifyWithChecksum(const QByteArray& program);
    void install(const QByteArray& program);
    void answerNoUpdate();
    void abort(const QString& reason);

    UpdateConfig m_config;
    QNetworkAccessManager* m_network = nullptr; // child
    bool m_running = false;
    bool m_restartPending = false;
    QString m_fileLocation;
    QByteArray m_expectedSha256;
    QByteArray m_signature;
};

} // namespace velmora
