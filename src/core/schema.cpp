#include "core/schema.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

namespace velmora {

int schemaVersion(Database& db)
{
    if (!db.handle().tables().contains(QStringLiteral("schema_version")))
        return 0;
    return db.QueryValue(QStringLiteral(R"(SELECT MAX(version) FROM "schema_version")"), {}, QStringLiteral("0"))
        .toInt();
}

namespace {

QStringList splitStatements(const QString& script)
{
    QStringList out;
    QString current;
    for (const QString& line : script.split(u'\n')) {
        const QString t = line.trimmed();
        if (t.startsWith(QStringLiteral("--")) || t.isEmpty())
            continue;
        current += line + u'\n';
        if (t.endsWith(u';')) {
            out << current.trimmed().chopped(1);
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

} // namespace

int migrateSchema(Database& db)
{
    int version = schemaVersion(db);
    QDir dir(QStringLiteral(":/db"));
    const QStringList files = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    static const QRegularExpression numbered(QStringLiteral("^(\\d+)_"));
    for (const QString& name : files) {
        const auto m = numbered.match(name);
        if (!m.hasMatch() || m.captured(1).toInt() <= version)
            continue;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("cannot read migration ") + name);
        Transaction tx(db);
        for (const QString& stmt : splitStatements(QString::fromUtf8(f.readAll())))
            db.ExecCommand(stmt);
        tx.commit();
        version = m.captured(1).toInt();
    }
    return version;
}

DefaultRowsResult CreateDefaultRows(Database& db, const QString& workstationId)
{
    DefaultRowsResult r;
    QString step;
    const Params ws{{"vsetupsrl", workstationId}};
    auto missing = [&](const QString& sql, const Params& p) {
        return !db.select(sql, p).next();
    };
    auto create = [&](const QString& sql, const Params& p) {
        db.ExecCommand(sql, p);
        ++r.created;
    };
    auto setupRow = [&](const QString& part, const QString& srl, QStringList keys) {
        // Unused keys are empty text: a null QString would bind as NULL.
        keys.resize(4);
        for (QString& k : keys)
            if (k.isNull())
                k = QStringLiteral("");
        create(QStringLiteral(R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1, setup_key2,
                   setup_key3, setup_key4) VALUES (:vpart, :vsrl, :vkey1, :vkey2, :vkey3, :vkey4))"),
               {{"vpart", part},
                {"vsrl", srl},
                {"vkey1", keys.value(0)},
                {"vkey2", keys.value(1)},
                {"vkey3", keys.value(2)},
                {"vkey4", keys.value(3)}});
    };
    auto hasSetup = [&](const QString& part, const QString& srl) {
        return !missing(QStringLiteral(R"(SELECT setup_part FROM "Tsystem_setup"
                                         WHERE setup_part = :vpart AND setup_srl = :vsrl)"),
                        {{"vpart", part}, {"vsrl", srl}});
    };
    try {
        Transaction tx(db);
        step = QStringLiteral("1");
        if (missing(QStringLiteral(R"(SELECT maker_srl FROM "maker" WHERE maker_srl = 1)"), {}))
            create(QStringLiteral(R"(INSERT INTO "maker" (maker_srl, name) VALUES (1, :vname))"),
                   {{"vname", QStringLiteral("제조사분류안됨")}});
        step = QStringLiteral("2");
        if (missing(QStringLiteral(R"(SELECT member_group_srl FROM "member_group" WHERE member_group_srl = 0)"), {}))
            create(QStringLiteral(R"(INSERT INTO "member_group" (member_group_srl, group_name, group_type)
                                    VALUES (0, :vname, 2))"),
                   {{"vname", QStringLiteral("그룹 미설정")}});
        step = QStringLiteral("3");
        if (!hasSetup(QStringLiteral("billprint"), workstationId))
            setupRow(QStringLiteral("billprint"), workstationId,
                     {QStringLiteral("없음"), QStringLiteral("br115200"), QStringLiteral("DIRECT"), QStringLiteral("0")});
        step = QStringLiteral("4");
        if (!hasSetup(QStringLiteral("a4preview"), workstationId))
            setupRow(QStringLiteral("a4preview"), workstationId, {QStringLiteral("사용안함")});
        step = QStringLiteral("4-1");
        {
            QSqlQuery q = db.select(QStringLiteral(R"(SELECT setup_key1, setup_key2, setup_key3 FROM "Tsystem_setup"
                                                     WHERE setup_part = 'labelprint' AND setup_srl = :vsetupsrl)"),
                                    ws);
            if (q.next()) {
                r.labelUse = q.value(0).toString();
                r.labelWidth = q.value(1).toString();
                r.labelHeight = q.value(2).toString();
            } else {
                setupRow(QStringLiteral("labelprint"), workstationId,
                         {QStringLiteral("N"), QStringLiteral("80"), QStringLiteral("40")});
                r.labelUse = QStringLiteral("N");
                r.labelWidth = QStringLiteral("80");
                r.labelHeight = QStringLiteral("40");
            }
        }
        step = QStringLiteral("5");
        if (!hasSetup(QStringLiteral("tmsserverip"), QStringLiteral("TMS")))
            setupRow(QStringLiteral("tmsserverip"), QStringLiteral("TMS"), {QString()});
        step = QStringLiteral("6");
        if (missing(QStringLiteral(R"(SELECT setup_part FROM "Tsystem_setup" WHERE setup_part = 'rackrow')"), {}))
            setupRow(QStringLiteral("rackrow"), QStringLiteral("0"), {QStringLiteral("4")});
        tx.commit();
    } catch (const std::exception&) {
        r = DefaultRowsResult{};
        r.ok = false;
        r.failedStep = step;
    }
    return r;
}

} // namespace velmora
