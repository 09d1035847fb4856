/*
 * Plays the updater against a throwaway release directory made of real files. A Release holds a
 * fresh signing key pair, an installed program and, once publish() has run, an update.json beside
 * the new program file; config() hands its paths and key to an Updater. run() drives one Updater
 * to its final signal and returns the signals in order, and the tests then compare the files left
 * on disk. A test must publish before it runs, since the configuration holds just the path of the
 * information file.
 */
#include "app/updater.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sodium.h>

using namespace velmora;

namespace {

// A file that cannot be opened reads as empty, so comparing with a non-empty program also proves
// that the file exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY records a failure and leaves this helper, not the test that called it, so the helper has
// to return void.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A release directory: the installed program, a new program file and its information.
struct Release
{
    // The directory is deleted with the Release, which therefore has to outlive the Updater that
    // works in it.
    QTemporaryDir dir;
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    QByteArray oldProgram = QByteArrayLiteral("#!/bin/sh\necho old\n");
    QByteArray newProgram = QByteArrayLiteral("#!/bin/sh\necho new 1.0.0.13\n");

    Release()
    {
        // sodium_init() returns 1 when the library is already set up, so just a negative result is
        // fatal; one test builds two Releases in the same process.
        if (sodium_init() < 0)
            qFatal("libsodium");
        crypto_sign_keypair(pk, sk);
        writeFile(programPath(), oldProgram);
    }
    QString programPath() const { return dir.filePath(QStringLiteral("velmora_dbt")); }
    QString infoPath() const { return dir.filePath(QStringLiteral("update.json")); }
    QString publicKeyHex() const
    {
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pk), sizeof pk).toHex());
    }
    // A detached Ed25519 signature has the fixed length crypto_sign_BYTES, so the buffer is sized
    // beforehand and the length output is not requested.
    QByteArray sign(const QByteArray& data) const
    {
        QByteArray sig(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(data.constData()),
                             static_cast<unsigned long long>(data.size()), sk);
        return sig;
    }
    // Publishes `signedContent`'s signature but ships `shipped`.
    void publish(const QString& version, const QByteArray& shipped, const QByteArray& signedContent)
    {
        writeFile(dir.filePath(QStringLiteral("velmora_dbt-new")), shipped);
        QJsonObject info{{QStringLiteral("version"), version},
                         {QStringLiteral("file"), QStringLiteral("velmora_dbt-new")},
                         {QStringLiteral("signature"), QString::fromLatin1(sign(signedContent).toHex())}};
        writeFile(infoPath(), QJsonDocument(info).toJson());
    }
    UpdateConfig config() const
    {
        UpdateConfig c;
        c.location = infoPath();
        c.publicKeyHex = publicKeyHex();
        c.programPath = programPath();
        c.currentVersion = QStringLiteral("1.0.0.12");
        return c;
    }
};

struct Outcome
{
    QStringList events;
    QList<int> progress;
};

// Waits up to five seconds for a last event other than "begins", which is merely a stage on the
// way to "ends" or "aborted". A timeout is not reported here: the list then stays empty or stops
// at "begins", and the caller's comparison shows it.
Outcome run(const UpdateConfig& config)
{
    Updater u(config);
    Outcome out;
    QObject::connect(&u, &Updater::noUpdate, [&] { out.events << QStringLiteral("none"); });
    QObject::connect(&u, &Updater::upgradeBegins, [&] { out.events << QStringLiteral("begins"); });
    QObject::connect(&u, &Updater::progress, [&](int p) { out.progress << p; });
    QObject::connect(&u, &Updater::upgradeEnds, [&] { out.events << QStringLiteral("ends"); });
    QObject::connect(&u, &Updater::aborted, [&] { out.events << QStringLiteral("aborted"); });
    u.start();
    if (!out.events.isEmpty()) // the answer must come through the event loop
        out.events.prepend(QStringLiteral("synchronous"));
    (void)QTest::qWaitFor([&] { return !out.events.isEmpty() && out.events.last() != u"begins"; }, 5000);
    return out;
}

} // namespace

class TestUpdater : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void versionsCompareByNumber_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // The exact result expected for (a, b), so compareVersions has to return -1, 0 or 1 and
        // not just some negative or positive number.
        QTest::addColumn<int>("sign");
        QTest::newRow("last part") << "1.0.0.12"
                                   << "1.0.0.13" << -1;
        // The third part decides before the fourth is looked at: 0 < 1 outweighs 13 > 0.
        QTest::newRow("not as text") << "1.0.0.13"
                                     << "1.0.1.0" << -1;
        QTest::newRow("9 < 10") << "1.0.0.9"
                                << "1.0.0.10" << -1;
        QTest::newRow("equal") << "1.0.0.12"
                               << "1.0.0.12" << 0;
        QTest::newRow("missing parts are 0") << "1.0"
                                             << "1.0.0.0" << 0;
        QTest::newRow("major") << "2.0.0.0"
                               << "1.9.9.99" << 1;
        QTest::newRow("unreadable") << "1.x"
                                    << "0.0.0.0" << 0;
    }
    void versionsCompareByNumber()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        QCOMPARE(Updater::compareVersions(a, b), sign);
        // Swapping the arguments must flip the sign, and equal versions stay at 0.
        QCOMPARE(Updater::compareVersions(b, a), -sign);
    }

    void nothingToInstall()
    {
        Release r;
        UpdateConfig noLocation = r.config();
        noLocation.location.clear();
        // Comparing the whole list also rules out a "begins" or a "synchronous" marker before
        // "none".
        QCOMPARE(run(noLocation).events, QStringList{QStringLiteral("none")});

        UpdateConfig unreachable = r.config();
        unreachable.location = r.dir.filePath(QStringLiteral("missing.json"));
        QCOMPARE(run(unreachable).events, QStringList{QStringLiteral("none")});

        // The signature is valid here, so the equal version number alone is what stops the update.
        r.publish(QStringLiteral("1.0.0.12"), r.newProgram, r.newProgram);
        QCOMPARE(run(r.config()).events, QStringList{QStringLiteral("none")});
        writeFile(r.infoPath(), "not json");
        QCOMPARE(run(r.config()).events, QStringList{QStringLiteral("none")});
        QCOMPARE(readFile(r.programPath()), r.oldProgram);
    }

    void signedDownloadReplacesProgram()
    {
        Release r;
        r.publish(QStringLiteral("1.0.0.13"), r.newProgram, r.newProgram);
        // writeFile() does not set the execute bit, so it is given to the old program here;
        // finding it on the replacement below shows that the updater carried it over.
        QFile::setPermissions(r.programPath(), QFile::permissions(r.programPath()) | QFileDevice::ExeOwner);
        Updater u(r.config());
        QSignalSpy ends(&u, &Updater::upgradeEnds);
        QSignalSpy begins(&u, &Updater::upgradeBegins);
        QSignalSpy progress(&u, &Updater::progress);
        u.start();
        // wait() returns true just for a signal that arrives while it is waiting, so an
        // upgradeEnds emitted inside start() would fail here.
        QVERIFY(ends.wait(5000));
        QCOMPARE(begins.count(), 1);
        QCOMPARE(progress.last().at(0).toInt(), 100);
        QCOMPARE(readFile(r.programPath()), r.newProgram);
        QCOMPARE(readFile(r.programPath() + QStringLiteral(".bak")), r.oldProgram);
        QVERIFY(QFile::permissions(r.programPath()) & QFileDevice::ExeOwner);
        QVERIFY(!QFile::exists(r.programPath() + QStringLiteral(".new")));
        QVERIFY(u.restartPending());
    }

    void unverifiedDownloadIsDiscarded_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("tampered file") << "tampered";
        QTest::newRow("other key") << "other key";
        // With neither a key nor a checksum to compare against, the download must be refused, not
        // installed unchecked.
        QTest::newRow("no key, no checksum place") << "no anchor";
        QTest::newRow("wrong published checksum") << "checksum";
    }
    void unverifiedDownloadIsDiscarded()
    {
        QFETCH(QString, how);
        Release r;
        UpdateConfig c = r.config();
        QByteArray shipped = r.newProgram;
        if (how == u"tampered")
            shipped += "rm -rf ~\n";
        // For "tampered" the signature covers newProgram while the shipped file has an extra line;
        // in the other cases both contents are the same.
        r.publish(QStringLiteral("1.0.0.13"), shipped, r.newProgram);
        if (how == u"other key") {
            Release other;
            // The signature was made with r's secret key, so it cannot match the public key of a
            // second Release.
            c.publicKeyHex = other.publicKeyHex();
        } else if (how == u"no anchor") {
            c.publicKeyHex.clear();
        } else if (how == u"checksum") {
            // Without a key the checksum alone decides, and the digest written below belongs to
            // different content.
            c.publicKeyHex.clear();
            c.checksumLocation = r.dir.filePath(QStringLiteral("SHA256SUMS"));
            writeFile(c.checksumLocation,
                      QCryptographicHash::hash("something else", QCryptographicHash::Sha256).toHex() +
                          "  velmora_dbt-new\n");
        }
        const Outcome out = run(c);
        // Just the last event is compared, because the upgrade may begin before the verification
        // fails.
        QCOMPARE(out.events.last(), QStringLiteral("aborted"));
        QVERIFY(!out.events.contains(QStringLiteral("ends")));
        QCOMPARE(readFile(r.programPath()), r.oldProgram);
        QVERIFY(!QFile::exists(r.programPath() + QStringLiteral(".new")));
        QVERIFY(!QFile::exists(r.programPath() + QStringLiteral(".bak")));
    }

    void publishedChecksumVerifies()
    {
        Release r;
        r.publish(QStringLiteral("1.0.1.0"), r.newProgram, r.newProgram);
        UpdateConfig c = r.config();
        // The published signature would verify, so the key is removed to make the checksum the one
        // thing that can accept the file.
        c.publicKeyHex.clear();
        c.checksumLocation = r.dir.filePath(QStringLiteral("SHA256SUMS"));
        // One line as sha256sum writes it: the hex digest, two spaces and the file name.
        writeFile(c.checksumLocation,
                  QCryptographicHash::hash(r.newProgram, QCryptographicHash::Sha256).toHex() +
                      "  velmora_dbt-new\n");
        QCOMPARE(run(c).events, (QStringList{QStringLiteral("begins"), QStringLiteral("ends")}));
        QCOMPARE(readFile(r.programPath()), r.newProgram);
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "test_updater.moc"
