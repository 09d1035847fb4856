#include "core/staff_login.h"

#include "core/database.h"
#include "core/password.h"
#include "core/station.h"
#include "core/text.h"

#include <optional>

namespace velmora {

namespace {

// A null QString binds as NULL; the log's text columns take '' instead.
QString textValue(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

struct StaffRow
{
    qint64 srl = 0;
    QString name;
    QString level;
    QString stored;
    bool needsRehash = false;
};

std::optional<StaffRow> findStaff(Database& db, const QString& password)
{
    // Staff are known by their password alone, and hashes are salted, so each row's
    // hash has to be checked in turn.
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT officeman_srl, man_name, man_level, man_password
                                             FROM "officeman" ORDER BY officeman_srl)"));
    while (q.next()) {
        const PasswordCheck check = checkPassword(q.value(3).toString(), password);
        if (!check.match)
            continue;
        StaffRow row;
        row.srl = q.value(0).toLongLong();
        row.name = q.value(1).toString();
        row.level = q.value(2).toString();
        row.stored = q.value(3).toString();
        row.needsRehash = check.needsRehash;
        return row;
    }
    return std::nullopt;
}

void storeHashed(Database& db, const StaffRow& row, const QString& password)
{
    try {
        Transaction tx(db);
        // Only when nobody changed the password meanwhile.
        db.ExecCommand(QStringLiteral(R"(UPDATE "officeman" SET man_password = :vhash
                                         WHERE officeman_srl = :vsrl AND man_password = :vold)"),
                       {{"vhash", hashPassword(password)}, {"vsrl", row.srl}, {"vold", row.stored}});
        tx.commit();
    } catch (const std::exception&) {
        // The login stands; the next one tries again.
    }
}

} // namespace

LoginOutcome LoginStaff(Station& station, const QString& typed)
{
    Database& db = station.db;
    try {
        db.EnsureConnected();
    } catch (const DbError&) {
        return LoginOutcome::DatabaseFailed;
    }
    const QString password = typed.trimmed();
    if (password.isEmpty())
        return LoginOutcome::EmptyPassword;

    std::optional<StaffRow> row;
    try {
        row = findStaff(db, password);
    } catch (const DbError&) {
        return LoginOutcome::DatabaseFailed;
    }
    if (!row)
        return LoginOutcome::NoMatch;
    if (row->needsRehash)
        storeHashed(db, *row, password);

    station.LoggedIn = QStringLiteral("Y");
    station.StaffLevel = row->level;
    station.StaffSrl = QString::number(row->srl);
    station.StaffName = row->name.trimmed();
    WriteLoginLog(station, QStringLiteral("TMS 로그인"));
    return LoginOutcome::LoggedIn;
}

bool WriteLoginLog(Station& station, const QString& note)
{
    Database& db = station.db;
    const QString addresses = LocalIpList(); // a name lookup: outside the write lock
    try {
        Transaction tx(db);
        const ServerStamp now = db.ServerDateTime();
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "TLogin_Log" (regdate, regtime, officeman_srl, man_name,
                                            login_type, login_note, login_ip)
                                         VALUES (:vregdate, :vregtime, :vofficemansrl, :vmanname, 0, :vnote, :vip))"),
                       {{"vregdate", now.date},
                        {"vregtime", now.time},
                        {"vofficemansrl", TextToInt64(station.StaffSrl)},
                        {"vmanname", textValue(station.StaffName)},
                        {"vnote", note},
                        {"vip", textValue(addresses)}});
        tx.commit();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace velmora
