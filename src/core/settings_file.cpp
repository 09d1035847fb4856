/*
 * Reads and writes the program's ini file and the staff key file that lies beside it.
 * readLocalSettings turns the ini file into one LocalSettings, with defaults or marker values
 * where an entry is absent or unusable, and loads the staff key along the way. writeSetting
 * changes a single entry. Both look up sections and keys without regard to case, so a write lands
 * on the spelling the file already has.
 */
#include "core/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace velmora {

QString defaultSettingsPath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:\\Velmora\\wexa_cver.ini");
#else
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An empty variable counts as unset.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/velmora/wexa_cver.ini");
#endif
}

QString settingsPathFromArguments(const QStringList& arguments)
{
    // Stops one short of the end, so a final "--config" without a path is passed over. This form
    // is searched through all arguments first and therefore wins over "--config=path", wherever
    // the two stand.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments[i] == u"--config")
            return arguments[i + 1];
    for (const QString& a : arguments)
        if (a.startsWith(QStringLiteral("--config=")))
            return a.mid(9);
    return defaultSettingsPath();
}

namespace {

// QSettings is case-sensitive on this platform; the file's owners are not.
QString findCase(const QStringList& names, const QString& wanted)
{
    // The first spelling found wins. With none, the wanted name comes back: a read then finds
    // nothing, and a write creates the entry under that name.
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return n;
    return wanted;
}

QString value(QSettings& s, const QString& section, const QString& key)
{
    const QString group = findCase(s.childGroups(), section);
    s.beginGroup(group);
    // childKeys lists the open group only, so the group must be entered first. endGroup has to
    // follow each time, or the next call would look inside this section. A missing key ends up as
    // empty text, the same as an empty one.
    const QString k = findCase(s.childKeys(), key);
    const QVariant raw = s.value(k);
    s.endGroup();
    // QSettings reads an unquoted value with commas (IP=db1,db2) as a list.
    const QString v = raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(u',') : raw.toString();
    return v;
}

} // namespace

QString staffKeyPath(const QString& settingsPath)
{
    return QFileInfo(settingsPath).absoluteDir().filePath(QStringLiteral("velmora.key"));
}

QByteArray readStaffKey(const QString& keyPath)
{
    QFile f(keyPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A key file holds 64 hex digits and a line break, so 256 bytes are ample and a wrong, huge
    // file is not read whole.
    const QByteArray text = f.read(256).trimmed();
    const QByteArray key = QByteArray::fromHex(text);
    // fromHex skips characters that are not hex digits, so the size alone proves little: 64 digits
    // with a space among them still give 32 bytes. Turning the key back into hex and comparing
    // refuses such text. A missing and a malformed file both give an empty key.
    return key.size() == 32 && key.toHex() == text.toLower() ? key : QByteArray();
}

bool writeStaffKey(const QString& keyPath, const QByteArray& key, QString* error)
{
    QDir().mkpath(QFileInfo(keyPath).absolutePath());
    QSaveFile f(keyPath);
    // Owner only from the first byte on; QSaveFile keeps these permissions on rename.
    if (!f.open(QIODevice::WriteOnly) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // The result of write is not tested here because commit fails after a write error. The text
    // goes to a temporary file that commit renames, so an existing key stays whole until the new
    // one is complete.
    f.write(key.toHex() + '\n');
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool readLocalSettings(const QString& path, LocalSettings& out)
{
    // QSettings takes a missing file for an empty one without an error, so existence is tested
    // first. On either false return `out` is untouched.
    if (!QFileInfo::exists(path))
        return false;
    QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError)
        return false;
    out.serverAddress = value(s, QStringLiteral("SERVER_IP"), QStringLiteral("IP"));
    out.stationMode = value(s, QStringLiteral("Type"), QStringLiteral("S_C")).trimmed();
    // The file made by createSettingsFileIfMissing has this entry empty, so a fresh installation
    // gets "C".
    if (out.stationMode.isEmpty())
        out.stationMode = QStringLiteral("C");
    DbConfig db;
    const QString driver = value(s, QStringLiteral("DATABASE"), QStringLiteral("Driver")).trimmed().toUpper();
    db.driver = driver.isEmpty() ? QStringLiteral("QPSQL") : driver;
    db.path = value(s, QStringLiteral("DATABASE"), QStringLiteral("Path"));
    // A relative path counts from the settings file's folder, not from the directory the program
    // was started in.
    if (!db.path.isEmpty() && QFileInfo(db.path).isRelative())
        db.path = QFileInfo(path).absoluteDir().filePath(db.path);
    db.host = out.serverAddress.trimmed();
    const QString name = value(s, QStringLiteral("DATABASE"), QStringLiteral("Name"));
    if (!name.isEmpty())
        db.name = name;
    const QString user = value(s, QStringLiteral("DATABASE"), QStringLiteral("User"));
    if (!user.isEmpty())
        db.user = user;
    // Not trimmed, unlike most entries, as spaces may belong to a password. An empty Name or User
    // keeps DbConfig's own value.
    db.password = value(s, QStringLiteral("DATABASE"), QStringLiteral("Password"));
    bool ok = false;
    // One port, or one per server of [SERVER_IP] IP ("5432,5433"); a number that is not one
    // is kept as 0, which the connection refuses with a message.
    const QStringList ports = value(s, QStringLiteral("DATABASE"), QStringLiteral("Port")).split(u',');
    // An empty or missing entry also splits into one part; toInt then fails and DbConfig's default
    // port stays.
    if (ports.size() == 1) {
        const int port = ports.first().trimmed().toInt(&ok);
        if (ok && port > 0)
            db.port = port;
    } else {
        // Places are kept so that each port stays with its server: "5432,x" gives 5432 and 0, not
        // a shorter list.
        for (const QString& text : ports) {
            const int port = text.trimmed().toInt(&ok);
            db.ports.append(ok && port > 0 && port <= 65535 ? port : 0);
        }
        db.port = db.ports.first();
    }
    // A PostgreSQL schema other than the user's default (several centres, or tests, in one database).
    db.schema = value(s, QStringLiteral("DATABASE"), QStringLiteral("Schema")).trimmed();
    db.sslMode = value(s, QStringLiteral("DATABASE"), QStringLiteral("SslMode")).trimmed();
    db.sslRootCert = value(s, QStringLiteral("DATABASE"), QStringLiteral("SslRootCert")).trimmed();
    if (!db.sslRootCert.isEmpty() && QFileInfo(db.sslRootCert).isRelative())
        db.sslRootCert = QFileInfo(path).absoluteDir().filePath(db.sslRootCert);
    db.staffKeyPath = staffKeyPath(path);
    // A missing or malformed key file leaves this empty and does not fail the reading.
    db.staffKey = readStaffKey(db.staffKeyPath);
    out.db = db;
    out.updateLocation = value(s, QStringLiteral("UPDATE"), QStringLiteral("Location")).trimmed();
    out.updatePublicKey = value(s, QStringLiteral("UPDATE"), QStringLiteral("PublicKey")).trimmed();
    out.updateCheckUrl = value(s, QStringLiteral("UPDATE"), QStringLiteral("ChecksumLocation")).trimmed();
    // `ok` is shared by the conversions here and in the lambda below; each toInt sets it anew, so
    // it must be read before the next one.
    const int cap =
        value(s, QStringLiteral("DEVICES"), QStringLiteral("MaxConnections")).trimmed().toInt(&ok);
    // Zero, a negative or unreadable value keeps the default.
    out.deviceMaxConnections = ok && cap > 0 ? cap : LocalSettings::kDefaultDeviceMaxConnections;
    const int perAddress =
        value(s, QStringLiteral("DEVICES"), QStringLiteral("MaxConnectionsPerAddress")).trimmed().toInt(&ok);
    out.deviceMaxPerAddress = ok && perAddress > 0 ? perAddress : LocalSettings::kDefaultDeviceMaxPerAddress;
    const int idle = value(s, QStringLiteral("DEVICES"), QStringLiteral("IdleTimeout")).trimmed().toInt(&ok);
    // Zero is accepted here, unlike in the two limits above; only a negative or unreadable value
    // gives the default.
    out.deviceIdleTimeoutS = ok && idle >= 0 ? idle : LocalSettings::kDefaultDeviceIdleTimeoutS;
    // A negative or unreadable value keeps the default; 0 takes no sign-up.
    auto count = [&](const char* key, int fallback) {
        const int n = value(s, QStringLiteral("DEVICES"), QString::fromLatin1(key)).trimmed().toInt(&ok);
        return ok && n >= 0 ? n : fallback;
    };
    out.signUpsPerAddress = count("SignUpsPerAddress", LocalSettings::kDefaultSignUpsPerAddress);
    out.signUpsPerHour = count("SignUpsPerHour", LocalSettings::kDefaultSignUpsPerHour);
    out.waitingSignUps = count("WaitingSignUps", LocalSettings::kDefaultWaitingSignUps);
    out.hub.workstation = value(s, QStringLiteral("HUB"), QStringLiteral("Workstation")).trimmed();
    // ports[i] belongs to kPortKeys[i], so the two must keep the same order and length. An absent
    // entry leaves the port as it was, 0 is kept, and an unusable one such as "70000" becomes -1,
    // which tells a typing error from no entry.
    for (size_t i = 0; i < out.hub.ports.size(); ++i) {
        const QString text =
            value(s, QStringLiteral("HUB"), QString::fromLatin1(HubSettings::kPortKeys[i])).trimmed();
        if (text.isEmpty())
            continue;
        const int number = text.toInt(&ok);
        out.hub.ports[i] = ok && number >= 0 && number <= 65535 ? number : -1;
    }
    return true;
}

bool createSettingsFileIfMissing(const QString& path)
{
    if (QFileInfo::exists(path))
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings s(path, QSettings::IniFormat);
    // Empty values are written so that the sections and keys stand in the file, ready to be filled
    // in.
    s.setValue(QStringLiteral("SERVER_IP/IP"), QString());
    s.setValue(QStringLiteral("Type/S_C"), QString());
    // Writes now, so that the status below tells whether the file could be written; otherwise that
    // would happen only after the answer was given.
    s.sync();
    return s.status() == QSettings::NoError;
}

bool writeSetting(const QString& path, const QString& section, const QString& key, const QString& v)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings s(path, QSettings::IniFormat);
    const QString group = findCase(s.childGroups(), section);
    s.beginGroup(group);
    // The key is matched inside the open group: writing "server_ip", "ip" changes an existing
    // SERVER_IP/IP and adds no second entry beside it.
    s.setValue(findCase(s.childKeys(), key), v);
    s.endGroup();
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace velmora
