/*
 * Loads, checks and stores the program settings and the staff records in the database. Settings
 * travel as one SetupValues: DefaultSetupLoad fills it from "Tsystem_setup" and "Tshop_setup", and
 * DefaultSetupSave checks it, writes it in one transaction and then updates the running Station.
 * Staff functions work on "officeman" and report refusals as result codes instead of showing
 * messages. SaveStaff and DeleteStaff each use a transaction and the same lock key, so they do not
 * interleave. SplitTelephone and JoinTelephone convert between the stored phone text and its three
 * input parts.
 */
#include "settings/setup_store.h"

#include "core/database.h"
#include "core/staff_password.h"
#include "core/station.h"
#include "core/text.h"
#include "printing/printer_setup.h"

#include <QStringList>

namespace velmora {

namespace {

// A NULL column comes out as an empty string, so callers need no separate test for it.
QString trimmedValue(const QSqlQuery& q, int i)
{
    return q.value(i).toString().trimmed();
}

// A row of this PC that start-up may not have created yet (a new PC, a restored database).
void ensureStationRow(Database& db, const QString& part, const QString& srl)
{
    // An UPDATE that matches no row succeeds without storing anything, so DefaultSetupSave calls
    // this first for the rows it addresses by part and srl. The selected column is the part name
    // itself, so an empty answer means that the row does not exist.
    const QString found = db.QueryValue(QStringLiteral(R"(SELECT setup_part FROM "Tsystem_setup"
                                                          WHERE setup_part = :vpart AND setup_srl = :vsrl)"),
                                        {{"vpart", part}, {"vsrl", srl}});
    if (found.isEmpty())
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl) VALUES (:vpart, :vsrl))"),
            {{"vpart", part}, {"vsrl", srl}});
}

} // namespace

// Each group of settings has its own try block. A failed query leaves that group at the values it
// had so far, and the groups after it are still read.
SetupValues DefaultSetupLoad(Database& db, const QString& workstationId)
{
    SetupValues v;
    const Params station{{"vsrl", workstationId}};
    try {
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT setup_key1, setup_key2, setup_key3, setup_key4
            FROM "Tsystem_setup" WHERE setup_part = 'billprint' AND setup_srl = :vsrl)"),
                                station);
        if (q.next()) {
            // Tells a PC without a bill printer row apart from one whose row holds empty values.
            v.billFound = true;
            v.billPort = trimmedValue(q, 0);
            v.billSpeed = trimmedValue(q, 1);
            v.billOutput = trimmedValue(q, 2);
            v.billExtraLines = trimmedValue(q, 3);
        }
    } catch (const DbError&) {
    }
    try {
        // The value already in v is passed as the fallback, so a missing row keeps the default of
        // SetupValues.
        v.a4Preview = db.QueryValue(QStringLiteral(R"(SELECT setup_key1 FROM "Tsystem_setup"
            WHERE setup_part = 'a4preview' ORDER BY setup_srl LIMIT 1)"),
                                    {}, v.a4Preview);
    } catch (const DbError&) {
    }
    try {
        QSqlQuery q =
            db.select(QStringLiteral(R"(SELECT setup_key1, setup_key2, setup_key3 FROM "Tsystem_setup"
            WHERE setup_part = 'labelprint' AND setup_srl = :vsrl)"),
                      station);
        if (q.next()) {
            v.labelUse = trimmedValue(q, 0);
            v.labelWidth = trimmedValue(q, 1);
            v.labelHeight = trimmedValue(q, 2);
        }
    } catch (const DbError&) {
    }
    try {
        v.tmsServerIp = db.QueryValue(QStringLiteral(R"(SELECT setup_key1 FROM "Tsystem_setup"
            WHERE setup_part = 'tmsserverip' AND setup_srl = 'TMS')"),
                                      {});
        // The port is in a different row from the address: setup_key2 of the first 'outserverip'
        // row by setup_srl. DefaultSetupSave picks its row with the same order, so a saved port is
        // the one read back here.
        v.tmsPort = db.QueryValue(QStringLiteral(R"(SELECT setup_key2 FROM "Tsystem_setup"
            WHERE setup_part = 'outserverip' ORDER BY setup_srl LIMIT 1)"),
                                  {});
    } catch (const DbError&) {
    }
    try {
        // The two defaults cover different cases: the inner "4" is for a missing row, the outer
        // one for a stored text that gives no integer.
        v.rackRow = IntTextOr(db.QueryValue(QStringLiteral(R"(SELECT setup_key1 FROM "Tsystem_setup"
            WHERE setup_part = 'rackrow' ORDER BY setup_srl LIMIT 1)"),
                                            {}, QStringLiteral("4")),
                              QStringLiteral("4"));
    } catch (const DbError&) {
    }
    // Reads only the first shop row, while saving writes both columns to all rows of the table.
    try {
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT shop_uptae, shop_jongmok FROM "Tshop_setup"
            ORDER BY shop_srl)"));
        if (q.next()) {
            v.shopUptae = trimmedValue(q, 0);
            v.shopJongmok = trimmedValue(q, 1);
        }
    } catch (const DbError&) {
    }
    return v;
}

// Stops at the first problem, in the order label width, label height, rack levels, port. The
// result carries a key for the field along with the message, so the caller can tell which input
// was refused.
std::optional<SetupProblem> CheckSetupValues(const SetupValues& v)
{
    // Both ends of the range are allowed. For 1 to 999, "1" and "999" pass, "0" and "1000" do not,
    // and text that is not read as a number is refused as well.
    auto outside = [](const QString& text, qint64 lo, qint64 hi) {
        const TypedNumber n = ReadTypedNumber(text);
        return n.kind != TypedNumber::Kind::Number || n.value < lo || n.value > hi;
    };
    auto problem = [](const QString& field, const QString& label, qint64 lo, qint64 hi) {
        return SetupProblem{field, QStringLiteral("%1에는 %2에서 %3까지의 숫자를 입력하세요.")
                                       .arg(label, FormatThousands(lo), FormatThousands(hi))};
    };
    if (outside(v.labelWidth, 1, 999))
        return problem(QStringLiteral("labelwidth"), QStringLiteral("가로크기(mm)"), 1, 999);
    if (outside(v.labelHeight, 1, 999))
        return problem(QStringLiteral("labelheight"), QStringLiteral("세로크기(mm)"), 1, 999);
    // A text without any digit keeps meaning the default of 4 levels.
    if (!CleanIntegerText(v.rackRow).isEmpty() && outside(v.rackRow, 1, 99))
        return problem(QStringLiteral("rackrow"), QStringLiteral("선반 칸 갯수"), 1, 99);
    // A blank port passes, because DefaultSetupSave then leaves the stored port alone. The message
    // is written out here instead of using the helper above, which would format the upper limit
    // with FormatThousands.
    if (!v.tmsPort.trimmed().isEmpty() && outside(v.tmsPort, 1, 65535))
        return SetupProblem{QStringLiteral("tmsport"),
                            QStringLiteral("TMS 서버 포트에는 1에서 65535까지의 숫자를 입력하세요.")};
    return std::nullopt;
}

// Works in three stages: check the input, write the database in one transaction, then update the
// Station in memory. A DbError is not caught here but goes to the caller, and since the Station
// comes last, a failed write leaves its values as they were.
SetupSaveResult DefaultSetupSave(Station& station, const SetupValues& in,
                                 const std::function<void()>& afterCommit)
{
    SetupSaveResult result;
    // The assignment is intended: it keeps the problem for the caller and tests whether there is
    // one. A refused input returns before any database access.
    if ((result.refused = CheckSetupValues(in)))
        return result;
    Database& db = station.db;
    const QString port = in.billPort.trimmed(), speed = in.billSpeed.trimmed(),
                  output = in.billOutput.trimmed(), extra = in.billExtraLines.trimmed();
    // Keeps just the code in front of the colon: "1 : text" becomes "1 " and, after the second
    // trim, "1".
    const QString labelUse = TextBefore(in.labelUse.trimmed(), QStringLiteral(":")).trimmed();
    // CheckSetupValues has already accepted both sizes as numbers from 1 to 999, so the parsed
    // value can be used directly. Writing it back as text gives the database and the Station the
    // same plain digits.
    const QString width = QString::number(ReadTypedNumber(in.labelWidth).value),
                  height = QString::number(ReadTypedNumber(in.labelHeight).value);
    // Turns a text without a usable number into "4", the case that CheckSetupValues lets through.
    const QString rack = IntTextOr(in.rackRow.trimmed(), QStringLiteral("4"));
    const QString tmsPort = in.tmsPort.trimmed();

    Transaction tx(db);
    // The row has to exist before the UPDATE below, which would otherwise match nothing on a new
    // PC.
    ensureStationRow(db, QStringLiteral("billprint"), station.WorkstationId);
    db.ExecCommand(QStringLiteral(R"(UPDATE "Tsystem_setup" SET setup_key1 = :vport, setup_key2 = :vspeed,
        setup_key3 = :voutput, setup_key4 = :vextra WHERE setup_part = 'billprint' AND setup_srl = :vsrl)"),
                   {{"vport", port},
                    {"vspeed", speed},
                    {"voutput", output},
                    {"vextra", extra},
                    {"vsrl", station.WorkstationId}});
    ensureStationRow(db, QStringLiteral("labelprint"), station.WorkstationId);
    db.ExecCommand(
        QStringLiteral(R"(UPDATE "Tsystem_setup" SET setup_key1 = :vuse, setup_key2 = :vwidth,
        setup_key3 = :vheight WHERE setup_part = 'labelprint' AND setup_srl = :vsrl)"),
        {{"vuse", labelUse}, {"vwidth", width}, {"vheight", height}, {"vsrl", station.WorkstationId}});
    // There is no setup_srl in the condition, so all 'a4preview' rows get the value, including the
    // one that sorts first when loading. The 'rackrow' update below works the same way.
    db.ExecCommand(
        QStringLiteral(R"(UPDATE "Tsystem_setup" SET setup_key1 = :vvalue WHERE setup_part = 'a4preview')"),
        {{"vvalue", in.a4Preview.trimmed()}});
    ensureStationRow(db, QStringLiteral("tmsserverip"), QStringLiteral("TMS"));
    db.ExecCommand(QStringLiteral(R"(UPDATE "Tsystem_setup" SET setup_key1 = :vvalue
        WHERE setup_part = 'tmsserverip' AND setup_srl = 'TMS')"),
                   {{"vvalue", in.tmsServerIp.trimmed()}});
    // The link reads the first 'outserverip' row: its port is set there, and a missing row
    // is made with the TMS address. An empty field leaves the link as it is.
    if (!tmsPort.isEmpty()) {
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT setup_srl FROM "Tsystem_setup"
            WHERE setup_part = 'outserverip' ORDER BY setup_srl LIMIT 1)"));
        if (q.next()) {
            const QString srl = q.value(0).toString();
            // The srl has been copied, so the result can be released before the next command runs.
            q.finish();
            db.ExecCommand(QStringLiteral(R"(UPDATE "Tsystem_setup" SET setup_key2 = :vvalue
                WHERE setup_part = 'outserverip' AND setup_srl = :vsrl)"),
                           {{"vvalue", QString::number(ReadTypedNumber(tmsPort).value)}, {"vsrl", srl}});
        } else {
            db.ExecCommand(
                QStringLiteral(R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1, setup_key2)
                VALUES ('outserverip', 'TMS', :vaddress, :vvalue))"),
                {{"vaddress", in.tmsServerIp.trimmed()},
                 {"vvalue", QString::number(ReadTypedNumber(tmsPort).value)}});
        }
    }
    db.ExecCommand(
        QStringLiteral(R"(UPDATE "Tsystem_setup" SET setup_key1 = :vvalue WHERE setup_part = 'rackrow')"),
        {{"vvalue", rack}});
    // Without a WHERE clause this sets the same two texts in all shop rows.
    db.ExecCommand(
        QStringLiteral(R"(UPDATE "Tshop_setup" SET shop_uptae = :vuptae, shop_jongmok = :vjongmok)"),
        {{"vuptae", in.shopUptae.trimmed()}, {"vjongmok", in.shopJongmok.trimmed()}});
    tx.commit();
    // The file follows the database: a save that failed changed neither.
    if (afterCommit)
        afterCommit();

    // With the port "없음" (none) the Station gets 0 extra lines and keeps its previous output and
    // speed. The database row has still received the values as entered.
    if (port == u"없음") {
        station.BillPort = port;
        station.BillExtraLines = QStringLiteral("0");
    } else {
        station.BillPort = port;
        station.BillOutput = output;
        station.BillExtraLines = extra;
        station.BillSpeed = speed;
    }
    // Comes after the bill fields are set because the function is given nothing but the Station to
    // work from. Its result is passed on to the caller; the settings are already committed by
    // then.
    result.billPortOpened = ApplyBillPort(station);
    station.LabelUse = labelUse;
    station.LabelWidth = width;
    station.LabelHeight = height;
    return result;
}

// Gives exactly three parts in each case, so callers may index 0 to 2 unchecked. "02-123-4567"
// becomes "02", "123" and "4567"; "1588-1234" has a single dash and stays whole in the first part,
// followed by two empty ones.
QList<QString> SplitTelephone(const QString& number)
{
    const QString t = number.trimmed();
    if (t.count(u'-') < 2)
        return {t, QString(), QString()};
    const QString first = TextBefore(t, QStringLiteral("-"));
    const QString rest = TextAfter(t, QStringLiteral("-"));
    return {first, TextBefore(rest, QStringLiteral("-")), TextAfter(rest, QStringLiteral("-"))};
}

// Empty parts are dropped, so no leading or doubled dash appears: "", "123" and "4567" give
// "123-4567". Such a number has one dash and comes back from SplitTelephone whole, in the first
// part.
QString JoinTelephone(const QList<QString>& fields)
{
    QStringList parts;
    for (const QString& f : fields)
        if (!f.trimmed().isEmpty())
            parts.append(f.trimmed());
    return parts.join(u'-');
}

// The inner join leaves out staff whose level has no "member_level" row of user_type 3. The list
// is sorted by level and then by name.
std::vector<StaffRow> OfficeManLoad(Database& db, qint64 minLevel)
{
    std::vector<StaffRow> rows;
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT o.officeman_srl, o.man_name, o.man_tel, o.man_hp, o.man_level,
               l.name, o.man_position, o.man_sido, o.man_gugun, o.man_dong, o.man_ri, o.man_bunji, o.man_apt
        FROM "officeman" o JOIN "member_level" l ON l.member_level_srl = o.man_level AND l.user_type = 3
        WHERE o.man_level >= :vlevel ORDER BY o.man_level, o.man_name)"),
                  {{"vlevel", minLevel}});
    while (q.next()) {
        StaffRow r;
        r.srl = q.value(0).toLongLong();
        r.name = trimmedValue(q, 1);
        r.tel = trimmedValue(q, 2);
        r.hp = trimmedValue(q, 3);
        r.level = trimmedValue(q, 4);
        r.levelName = trimmedValue(q, 5);
        r.position = trimmedValue(q, 6);
        QStringList address;
        // Columns 7 to 12 are the address parts from man_sido to man_apt. Empty parts leave
        // doubled blanks after the join, which simplified() reduces to one: "A", "" and "B" give
        // "A B".
        for (int i = 7; i <= 12; ++i)
            address.append(trimmedValue(q, i));
        r.address = address.join(u' ').simplified();
        rows.push_back(r);
    }
    return rows;
}

// The password is not among the columns, so a record read here has an empty one. SaveStaff takes
// that as no change for an existing row. A number without a row gives nullopt.
std::optional<StaffRecord> ReadStaff(Database& db, qint64 srl)
{
    QSqlQuery q =
        db.select(QStringLiteral(R"(SELECT man_name, man_position, man_level, man_tel, man_hp, man_zipcode,
               man_sido, man_gugun, man_dong, man_ri, man_bunji, man_apt
        FROM "officeman" WHERE officeman_srl = :vsrl)"),
                  {{"vsrl", srl}});
    if (!q.next())
        return std::nullopt;
    StaffRecord r;
    r.name = trimmedValue(q, 0);
    r.position = trimmedValue(q, 1);
    r.level = trimmedValue(q, 2);
    r.tel = trimmedValue(q, 3);
    r.hp = trimmedValue(q, 4);
    r.zipcode = trimmedValue(q, 5);
    r.sido = trimmedValue(q, 6);
    r.gugun = trimmedValue(q, 7);
    r.dong = trimmedValue(q, 8);
    r.ri = trimmedValue(q, 9);
    r.bunji = trimmedValue(q, 10);
    r.apt = trimmedValue(q, 11);
    return r;
}

// An srl of 0 inserts a row, another value updates that row. The checks that need no database come
// first and return before the transaction and the lock are taken.
StaffSaveResult SaveStaff(Database& db, qint64 srl, const StaffRecord& in, qint64* newSrl)
{
    const QString password = in.password.trimmed();
    if (in.name.trimmed().isEmpty())
        return StaffSaveResult::NoName;
    if (in.level.trimmed().isEmpty())
        return StaffSaveResult::NoLevel;
    // Only a new row must come with a password. For an existing one an empty password means that
    // the stored one stays.
    if (srl == 0 && password.isEmpty())
        return StaffSaveResult::NoPassword;
    // The length counts after trimming, so blanks around the password do not help to reach the
    // minimum.
    if (!password.isEmpty() && password.size() < kMinStaffPasswordLength)
        return StaffSaveResult::PasswordTooShort;

    Transaction tx(db);
    // Two PCs saving the same new password at once must not both pass the check.
    db.lockKey(QStringLiteral("officeman"));
    // This has to follow lockKey and stay in the same transaction as StoreStaffPassword, or
    // another save could store the same password between the check and the write.
    if (!password.isEmpty() && StaffUsingPassword(db, password, srl) != 0)
        return StaffSaveResult::PasswordTaken;
    // Drawn while the lock is held, so two PCs adding staff through this function do not fetch a
    // number at the same moment.
    const qint64 target =
        srl != 0 ? srl : db.NextSerial(QStringLiteral("officeman"), QStringLiteral("officeman_srl"));
    // One parameter set serves both statements below, so a new column must be added here and in
    // each of them. The password is left out because StoreStaffPassword writes it.
    const Params values{{"vsrl", target},
                        {"vname", in.name.trimmed()},
                        {"vtel", in.tel.trimmed()},
                        {"vhp", in.hp.trimmed()},
                        {"vlevel", TextToInt64(in.level.trimmed())},
                        {"vposition", in.position.trimmed()},
                        {"vzipcode", in.zipcode.trimmed()},
                        {"vsido", in.sido.trimmed()},
                        {"vgugun", in.gugun.trimmed()},
                        {"vdong", in.dong.trimmed()},
                        {"vri", in.ri.trimmed()},
                        {"vbunji", in.bunji.trimmed()},
                        {"vapt", in.apt.trimmed()}};
    if (srl == 0)
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_tel, man_hp, man_level,
                man_position, man_zipcode, man_sido, man_gugun, man_dong, man_ri, man_bunji, man_apt)
            VALUES (:vsrl, :vname, :vtel, :vhp, :vlevel, :vposition, :vzipcode, :vsido, :vgugun, :vdong, :vri,
                :vbunji, :vapt))"),
            values);
    else
        db.ExecCommand(
            QStringLiteral(R"(UPDATE "officeman" SET man_name = :vname, man_tel = :vtel, man_hp = :vhp,
                man_level = :vlevel, man_position = :vposition, man_zipcode = :vzipcode, man_sido = :vsido,
                man_gugun = :vgugun, man_dong = :vdong, man_ri = :vri, man_bunji = :vbunji, man_apt = :vapt
            WHERE officeman_srl = :vsrl)"),
            values);
    // Runs after the INSERT, since the password belongs to the row of target, and before the
    // commit, so that the row and its password are stored together.
    if (!password.isEmpty())
        StoreStaffPassword(db, target, password);
    tx.commit();
    // Set only after the commit, so the caller does not get a number for a row that was not
    // stored. The other results leave *newSrl untouched.
    if (newSrl)
        *newSrl = target;
    return StaffSaveResult::Saved;
}

// Refuses the logged-in person first, then checks under the lock that the row exists and that no
// sales record refers to it. The deletion and its log entry share one transaction, so neither is
// stored without the other.
StaffDeleteResult DeleteStaff(Database& db, qint64 srl, qint64 byStaffSrl, const QString& byStaffName)
{
    if (srl == byStaffSrl)
        return StaffDeleteResult::Self;
    Transaction tx(db);
    // The same key as in SaveStaff, so a deletion waits for a running save and the other way
    // round.
    db.lockKey(QStringLiteral("officeman"));
    const Params p{{"vsrl", srl}};
    // The fallback is a control character that stands for a missing row, because an existing row
    // may well have an empty name.
    const QString name =
        db.QueryValue(QStringLiteral(R"(SELECT man_name FROM "officeman" WHERE officeman_srl = :vsrl)"), p,
                      QStringLiteral("\x01"));
    if (name == u"\x01")
        return StaffDeleteResult::Missing;
    // A further table that refers to staff needs its own line here, or staff recorded in it could
    // be deleted. The queries share one parameter set, so :vsrl is the name to use for the staff
    // number.
    static const char* const uses[] = {
        R"(SELECT 1 FROM "sale_master_tmp" WHERE order_mansrl = :vsrl LIMIT 1)",
        R"(SELECT 1 FROM "sale_detail_tmp" WHERE officeman_srl = :vsrl LIMIT 1)",
        R"(SELECT 1 FROM "sale_master" WHERE order_mansrl = :vsrl OR delivery_mansrl = :vsrl LIMIT 1)",
        R"(SELECT 1 FROM "sale_detail" WHERE officeman_srl = :vsrl LIMIT 1)",
        R"(SELECT 1 FROM "sale_settlement" WHERE officeman_srl = :vsrl LIMIT 1)"};
    // SELECT 1 returns "1" as soon as one row refers to the person and nothing otherwise, so any
    // text at all means in use.
    for (const char* sql : uses)
        if (!db.QueryValue(QString::fromUtf8(sql), p).isEmpty())
            return StaffDeleteResult::InRecords;
    const qint64 logSrl = db.NextSerial(QStringLiteral("Tsystem_log"), QStringLiteral("Tsystem_log_srl"));
    const ServerStamp now = db.ServerDateTime();
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "officeman" WHERE officeman_srl = :vsrl)"), p);
    // table_srl and job_note keep the number and name of the deleted person, which can no longer
    // be looked up in "officeman". officeman_srl and man_name are those of the person who carried
    // out the deletion.
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "Tsystem_log" (Tsystem_log_srl, table_name, table_srl, regdate, regtime,
            job_gubun, job_title, job_note, officeman_srl, man_name)
        VALUES (:vlog, 'officeman', :vsrl, :vregdate, :vregtime, 'd', :vtitle, :vnote, :vstaff, :vstaffname))"),
        {{"vlog", logSrl},
         {"vsrl", srl},
         {"vregdate", now.date},
         {"vregtime", now.time},
         {"vtitle", QStringLiteral("직원삭제")},
         {"vnote", name},
         {"vstaff", byStaffSrl},
         {"vstaffname", byStaffName}});
    tx.commit();
    return StaffDeleteResult::Deleted;
}

} // namespace velmora
