/*
 * Turns a typed password into a logged-in station and leaves a log row. LoginStaff first makes
 * sure the database answers, has FindStaffByPassword look the password up, copies the match into
 * the shared Station and then calls WriteLoginLog, which reads the staff number and name back from
 * that Station. The login fields of the Station stay as they were on every outcome but LoggedIn.
 */
#include "core/staff_login.h"

#include "core/database.h"
#include "core/staff_password.h"
#include "core/station.h"
#include "core/text.h"

namespace velmora {

namespace {

// A null QString binds as NULL; the log's text columns take '' instead.
QString textValue(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace

LoginOutcome LoginStaff(Station& station, const QString& typed, QString* problem)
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

    std::optional<StaffMatch> row;
    try {
        // The StaffKeyError handler has to stand first: the error is a DbError too, and a broader
        // handler above it would report DatabaseFailed and lose the text that names the key file.
        row = FindStaffByPassword(db, password);
    } catch (const StaffKeyError& e) {
        if (problem)
            *problem = e.text();
        return LoginOutcome::KeyMissing;
    } catch (const std::exception&) {
        return LoginOutcome::DatabaseFailed;
    }
    if (!row)
        return LoginOutcome::NoMatch;

    // These fields are set before the log call, which reads StaffSrl and StaffName. Its result is
    // dropped, so a login whose row could not be written still counts.
    station.LoggedIn = QStringLiteral("Y");
    station.StaffLevel = row->level;
    station.StaffSrl = QString::number(row->srl);
    station.StaffName = row->name;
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
