/*
 * Carries out the administrator's tasks on the database: creating or migrating the schema, filling
 * in standard levels, saving the shop's details, and adding staff or changing and hashing
 * passwords. Refusals are thrown as AdminError with a message for the operator. The writing tasks
 * check what they can before opening a Transaction, do the checks that need the database inside
 * it, and commit last, so a refusal leaves before the commit. Password hashing for a whole table
 * is spread over threads by hashPasswords, while the database is used from the calling thread.
 */
#include "admin/admin_tasks.h"

#include "core/business_number.h"
#include "core/password.h"
#include "core/schema.h"
#include "core/staff_password.h"
#include "core/wire_text.h"

#include <QSet>
#include <algorithm>
#include <future>
#include <thread>
#include <vector>

namespace velmora {

namespace {

// A level is identified by srl and kind together, because the same number is used under more than
// one kind.
struct LevelRow
{
    qint64 srl;
    QString name;
    qint64 kind;
};

// Builds 54 rows: 30 of kind 2, one of kind 1, 20 of kind 0 and 3 of kind 3. Numbers 91 to 100
// occur twice, once as kind 2 (21등급 to 30등급) and once as kind 0, so code that looks up a level
// must give the kind as well.
QList<LevelRow> standardLevels()
{
    QList<LevelRow> out;
    for (qint64 n = 71; n <= 100; ++n)
        out.append({n, QStringLiteral("%1등급").arg(n - 70), 2});
    out.append({111, QStringLiteral("입고처"), 1});
    const QStringList online{QStringLiteral("일반회원"), QStringLiteral("우수회원"),
                             QStringLiteral("VIP회원")};
    // The first three numbers take their names from the list and the rest are numbered from 91: 93
    // is VIP회원, 94 is 온라인4등급 and 110 is 온라인20등급.
    for (qint64 n = 91; n <= 110; ++n)
        out.append(
            {n, n - 91 < online.size() ? online[n - 91] : QStringLiteral("온라인%1등급").arg(n - 90), 0});
    out.append({1, QStringLiteral("대표"), 3});
    out.append({2, QStringLiteral("관리자"), 3});
    out.append({3, QStringLiteral("직원"), 3});
    return out;
}

void requirePassword(const QString& password)
{
    const QString problem = staffPasswordProblem(password);
    if (!problem.isEmpty())
        throw AdminError(problem);
}

} // namespace

// Both refusals come before migrateSchema, so a database that is turned away has not been changed.
// The result carries the version found, the version reached and the number of levels added;
// running it again on a current schema is allowed.
InitResult initDatabase(Database& db)
{
    InitResult r;
    const QStringList tables = schemaTables(db);
    const int latest = latestSchemaVersion();
    r.fromVersion = schemaVersion(db);
    // Version 0 is accepted for an empty database alone. With tables present it means the schema
    // is not known, and migrating could collide with them. The message names up to five of the
    // tables, then "...".
    if (r.fromVersion == 0 && !tables.isEmpty())
        throw AdminError(
            QStringLiteral("데이터베이스에 스키마 버전을 알 수 없는 테이블 %1개가 이미 있습니다 (%2). "
                           "빈 데이터베이스를 지정하세요.")
                .arg(tables.size())
                .arg(tables.mid(0, 5).join(QStringLiteral(", ")) +
                     (tables.size() > 5 ? QStringLiteral(", ...") : QString())));
    if (r.fromVersion > latest)
        throw AdminError(
            QStringLiteral("데이터베이스의 스키마 버전 %1은(는) 이 도구가 아는 최신 버전 %2보다 높습니다. "
                           "새 버전의 velmora-admin을 쓰세요.")
                .arg(r.fromVersion)
                .arg(latest));
    r.toVersion = migrateSchema(db);
    // Runs even when there was nothing to migrate, so a standard level that has been deleted is
    // put back.
    r.levelsCreated = createStandardLevels(db);
    return r;
}

// A guard for tasks that need the latest schema. It reads the version and changes nothing: 0 and
// older versions are sent to init, and a newer one is refused because this tool doesn't know its
// layout.
void requireCurrentSchema(Database& db)
{
    const int version = schemaVersion(db);
    const int latest = latestSchemaVersion();
    if (version == 0)
        throw AdminError(QStringLiteral("스키마가 없습니다. 먼저 velmora-admin init을 실행하세요."));
    if (version < latest)
        throw AdminError(
            QStringLiteral("스키마 버전 %1이(가) 최신(%2)이 아닙니다. 먼저 velmora-admin init을 실행하세요.")
                .arg(version)
                .arg(latest));
    if (version > latest)
        throw AdminError(
            QStringLiteral("데이터베이스의 스키마 버전 %1은(는) 이 도구가 아는 최신 버전 %2보다 높습니다.")
                .arg(version)
                .arg(latest));
}

// Adds the standard levels that are missing and returns how many. Existing rows are left alone,
// even if they have been renamed, so a second run returns 0.
int createStandardLevels(Database& db)
{
    Transaction tx(db);
    QSet<QString> present;
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT member_level_srl, user_type FROM "member_level")"));
    // The key joins number and kind, such as "91/0" and "91/2"; with the number alone, the second
    // of such a pair would be taken as present and skipped.
    while (q.next())
        present.insert(q.value(0).toString() + u'/' + q.value(1).toString());
    int created = 0;
    for (const LevelRow& row : standardLevels()) {
        if (present.contains(QString::number(row.srl) + u'/' + QString::number(row.kind)))
            continue;
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "member_level" (member_level_srl, name, user_type)
                                        VALUES (:vlevelsrl, :vname, :vusertype))"),
                       {{"vlevelsrl", row.srl}, {"vname", row.name}, {"vusertype", row.kind}});
        ++created;
    }
    tx.commit();
    return created;
}

// A null field means "not given" and an empty one means "clear it": on an update the first leaves
// its column as it is and the second overwrites it. Returns true when the row had to be created,
// false when an existing one was updated.
bool saveShop(Database& db, const ShopInfo& given)
{
    ShopInfo shop = given;
    // The shop's name, telephone and address head the receipt sheets and reach the app.
    if (const QString problem = WireTextProblem({{QStringLiteral("상호"), shop.name},
                                                 {QStringLiteral("전화"), shop.tel},
                                                 {QStringLiteral("대표자"), shop.ceo},
                                                 {QStringLiteral("팩스"), shop.fax},
                                                 {QStringLiteral("우편번호"), shop.zipcode},
                                                 {QStringLiteral("주소"), shop.address}});
        !problem.isEmpty())
        throw AdminError(problem);
    if (!shop.bizno.isNull()) {
        if (const QString problem = BusinessNumberProblem(shop.bizno); !problem.isEmpty())
            throw AdminError(problem);
        // Replaced in the local copy, which the columns table below points into, so the digits are
        // what gets stored and not the text as typed.
        shop.bizno = BusinessNumberDigits(shop.bizno);
    }
    Transaction tx(db);
    // (MIN() of no rows reads "" on SQLite but "0" on PostgreSQL, so the row itself is read.)
    QSqlQuery first = db.select(QStringLiteral(R"(SELECT shop_srl FROM "Tshop_setup" ORDER BY shop_srl)"));
    const bool create = !first.next();
    // The row with the lowest number is the one updated; if the table is empty, the new row gets
    // number 1.
    const qint64 srl = create ? 1 : first.value(0).toLongLong();
    // Closes the read before the same table is written.
    first.finish();
    const std::pair<const char*, const QString*> columns[] = {
        {"shop_name", &shop.name},       {"shop_tel", &shop.tel},     {"shop_ceo", &shop.ceo},
        {"shop_bizno", &shop.bizno},     {"shop_fax", &shop.fax},     {"shop_zipcode", &shop.zipcode},
        {"shop_address", &shop.address}, {"shop_uptae", &shop.uptae}, {"shop_jongmok", &shop.jongmok}};
    if (create) {
        Params p{{"vshopsrl", srl}};
        // The placeholder is the column name without underscores and with a "v" in front:
        // shop_name becomes vshopname. The names written out in the INSERT must follow this rule,
        // or their values would not be bound.
        for (const auto& [column, value] : columns)
            p.insert(QStringLiteral("v") + QString::fromLatin1(column).remove(u'_'),
                     value->isNull() ? QString() : value->trimmed());
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "Tshop_setup" (shop_srl, shop_name, shop_tel, shop_ceo,
                                            shop_bizno, shop_fax, shop_zipcode, shop_address, shop_uptae, shop_jongmok)
                                        VALUES (:vshopsrl, :vshopname, :vshoptel, :vshopceo, :vshopbizno,
                                            :vshopfax, :vshopzipcode, :vshopaddress, :vshopuptae, :vshopjongmok))"),
                       p);
    } else {
        // Builds the SET list from the given fields alone. With just a telephone number it reads
        // "shop_tel = :vshoptel". Column names come from the fixed table above and the values are
        // bound, so no user text enters the SQL.
        QStringList sets;
        Params p{{"vshopsrl", srl}};
        for (const auto& [column, value] : columns) {
            if (value->isNull())
                continue;
            const QString name = QStringLiteral("v") + QString::fromLatin1(column).remove(u'_');
            sets << QString::fromLatin1(column) + QStringLiteral(" = :") + name;
            p.insert(name, value->trimmed());
        }
        // With no field given there is nothing to set, and an UPDATE with an empty SET list would
        // be a syntax error.
        if (!sets.isEmpty())
            db.ExecCommand(QStringLiteral(R"(UPDATE "Tshop_setup" SET %1 WHERE shop_srl = :vshopsrl)")
                               .arg(sets.join(QStringLiteral(", "))),
                           p);
    }
    tx.commit();
    return create;
}

// Returns the first rule the password breaks as a message, or an empty string if it may be used.
// Blank passwords are caught before the check for outer spaces, so they get the message that fits
// them. The length is counted in UTF-16 units, as QString::size() does.
QString staffPasswordProblem(const QString& password)
{
    if (password.trimmed().isEmpty())
        return QStringLiteral("비밀번호가 비어 있습니다.");
    if (password.trimmed() != password)
        return QStringLiteral("비밀번호의 앞뒤에 공백을 둘 수 없습니다 (로그인할 때 공백은 잘립니다).");
    if (password.size() < kMinStaffPasswordLength)
        return StaffPasswordTooShortMessage();
    return {};
}

// Checks the texts and the password first, then level and password uniqueness inside the
// transaction that inserts the row. Returns the number and level given, as the caller may have
// left the level open.
StaffAdded addStaff(Database& db, const StaffInfo& staff)
{
    const QString name = staff.name.trimmed();
    if (name.isEmpty())
        throw AdminError(QStringLiteral("직원 이름이 비어 있습니다."));
    // As the staff window: the name and mobile number go to the PDAs and phones at login.
    if (const QString problem = WireTextProblem(
            {{QStringLiteral("직원명"), name}, {QStringLiteral("휴대폰"), staff.hp.trimmed()}});
        !problem.isEmpty())
        throw AdminError(problem);
    // Telephone and position are checked for control characters, a separate test from the one name
    // and mobile number pass above.
    for (const auto& [label, text] :
         {std::pair{QStringLiteral("전화"), staff.tel}, std::pair{QStringLiteral("직위"), staff.position}})
        if (const QString reason = ControlCharacterReason(text.trimmed()); !reason.isEmpty())
            throw AdminError(label + QStringLiteral(": ") + reason);
    requirePassword(staff.password);

    Transaction tx(db);
    StaffAdded added;
    // Without a level from the caller, the first staff member gets level 1 (대표) and later ones 3
    // (직원), so a new database starts with someone at the top level.
    const bool first =
        db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "officeman")"), {}).toLongLong() == 0;
    added.level = staff.level.value_or(first ? 1 : 3);
    QString status;
    // The name read is not used; a non-empty status is taken to mean that no such level exists.
    // user_type = 3 matters: 71 is a standard level too, but not one for staff.
    db.QueryValue(QStringLiteral(R"(SELECT name FROM "member_level"
                                   WHERE member_level_srl = :vlevelsrl AND user_type = 3)"),
                  {{"vlevelsrl", added.level}}, {}, &status);
    if (!status.isEmpty()) {
        QStringList known;
        QSqlQuery q = db.select(QStringLiteral(R"(SELECT member_level_srl, name FROM "member_level"
                                                 WHERE user_type = 3 ORDER BY member_level_srl)"));
        while (q.next())
            known << q.value(0).toString() + u' ' + q.value(1).toString().trimmed();
        throw AdminError(
            QStringLiteral("직원 등급 %1이(가) 없습니다. 있는 직원 등급: %2")
                .arg(added.level)
                .arg(known.isEmpty() ? QStringLiteral("(없음)") : known.join(QStringLiteral(", "))));
    }
    // Staff log in by password alone, so two people sharing one could not be told apart. The 0
    // stands where setStaffPassword passes the staff member's own number, as the new row has none
    // yet.
    if (const qint64 other = StaffUsingPassword(db, staff.password, 0))
        throw AdminError(
            QStringLiteral("직원 %1번이 이미 같은 비밀번호를 씁니다. 직원은 비밀번호만으로 로그인하므로 "
                           "다른 비밀번호를 쓰세요.")
                .arg(other));
    added.srl = db.NextSerial(QStringLiteral("officeman"), QStringLiteral("officeman_srl"));
    // man_password and man_password_digest are both derived from the same clear text. Code that
    // changes one must change the other.
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "officeman" (officeman_srl, man_name, man_password, man_password_digest,
                                        man_tel, man_hp, man_level, man_position)
                                    VALUES (:vofficemansrl, :vmanname, :vmanpassword, :vmandigest, :vmantel, :vmanhp,
                                        :vmanlevel, :vmanposition))"),
        {{"vofficemansrl", added.srl},
         {"vmanname", name},
         {"vmanpassword", hashPassword(staff.password)},
         {"vmandigest", StaffPasswordDigest(db, staff.password)},
         {"vmantel", staff.tel.trimmed()},
         {"vmanhp", staff.hp.trimmed()},
         {"vmanlevel", added.level},
         {"vmanposition", staff.position.trimmed()}});
    tx.commit();
    return added;
}

// Looks up the staff member before the password is compared or stored, so an unknown number is
// reported as such and does not pass as an update of no rows.
void setStaffPassword(Database& db, qint64 officemanSrl, const QString& password)
{
    requirePassword(password);
    Transaction tx(db);
    QString status;
    db.QueryValue(
        QStringLiteral(R"(SELECT officeman_srl FROM "officeman" WHERE officeman_srl = :vofficemansrl)"),
        {{"vofficemansrl", officemanSrl}}, {}, &status);
    if (!status.isEmpty())
        throw AdminError(QStringLiteral("직원 %1번이 없습니다.").arg(officemanSrl));
    if (const qint64 other = StaffUsingPassword(db, password, officemanSrl))
        throw AdminError(
            QStringLiteral("직원 %1번이 이미 같은 비밀번호를 씁니다. 직원은 비밀번호만으로 로그인하므로 "
                           "다른 비밀번호를 쓰세요.")
                .arg(other));
    StoreStaffPassword(db, officemanSrl, password);
    tx.commit();
}

// Replaces clear-text passwords of staff and partners by hashes, both tables in one transaction.
// It can be run again: values that are hashes by then are counted as already done and left as they
// are.
PasswordUpgrade upgradePasswords(Database& db)
{
    PasswordUpgrade r;
    Transaction tx(db);
    // Reads first, hashes on every core, then writes: hashing is the slow part.
    auto upgrade = [&](const QString& table, const QString& key, const QString& column,
                       const QString& digestColumn, int& hashed, int& already) {
        // keys and clear grow together, and hashPasswords keeps the order, so index i means the
        // same row in all three lists.
        QList<qint64> keys;
        QStringList clear;
        QSqlQuery q =
            db.select(QStringLiteral(R"(SELECT %1, %2 FROM "%3" ORDER BY %1)").arg(key, column, table));
        while (q.next()) {
            const QString stored = q.value(1).toString();
            // An empty password is not hashed and is counted neither as hashed nor as already
            // done.
            if (stored.isEmpty())
                continue;
            if (isPasswordHash(stored)) {
                ++already;
                continue;
            }
            keys << q.value(0).toLongLong();
            clear << stored;
        }
        q.finish();
        const QStringList hashes = hashPasswords(clear);
        const QString digestSet =
            digestColumn.isEmpty() ? QString() : QStringLiteral(", %1 = :vdigest").arg(digestColumn);
        // For staff this gives SET man_password = :vhash, man_password_digest = :vdigest WHERE
        // officeman_srl = :vkey AND man_password = :vclear. The last condition keeps a password
        // that was changed after the read from being overwritten.
        const QString sql =
            QStringLiteral(R"(UPDATE "%1" SET %2 = :vhash%4 WHERE %3 = :vkey AND %2 = :vclear)")
                .arg(table, column, key, digestSet);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            Params p{{"vhash", hashes[i]}, {"vkey", keys[i]}, {"vclear", clear[i]}};
            if (!digestColumn.isEmpty())
                p.insert(QStringLiteral("vdigest"), StaffPasswordDigest(db, clear[i]));
            // Adds 1 if a row was updated and 0 if the stored text no longer matched, so the count
            // covers real changes.
            hashed += db.ExecCommand(sql, p) > 0;
        }
    };
    upgrade(QStringLiteral("officeman"), QStringLiteral("officeman_srl"), QStringLiteral("man_password"),
            QStringLiteral("man_password_digest"), r.staffHashed, r.staffAlready);
    // The empty digest column leaves the digest out of the SQL and the parameters: for partners
    // just the hash is stored.
    upgrade(QStringLiteral("member"), QStringLiteral("member_srl"), QStringLiteral("user_password"),
            QString(), r.partnersHashed, r.partnersAlready);
    tx.commit();
    return r;
}

// Returns one hash for each password, in the order given, whether or not threads are used.
QStringList hashPasswords(const QStringList& passwords)
{
    const qsizetype n = passwords.size();
    QStringList out(n);
    // hardware_concurrency() may return 0 when the number is unknown; the clamp makes that 1, and
    // caps the threads at 16.
    const qsizetype workers = std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, 16);
    if (n < 8 || workers == 1) {
        for (qsizetype i = 0; i < n; ++i)
            out[i] = hashPassword(passwords[i]);
        return out;
    }
    std::vector<std::future<void>> jobs;
    QString* cells = out.data(); // detached here, once; each job writes only its own slots
    // Rounds up so that no password is left over: 20 passwords on 8 workers give chunks of 3,
    // which makes six full jobs and a seventh with the last 2.
    const qsizetype chunk = (n + workers - 1) / workers;
    for (qsizetype start = 0; start < n; start += chunk) {
        const qsizetype end = std::min(n, start + chunk);
        // The jobs hold a pointer into out and a reference to passwords, so they must end before
        // this function does. Futures from std::async wait in their destructor, and jobs is
        // destroyed before out, so this holds even when an exception leaves early.
        jobs.push_back(std::async(std::launch::async, [cells, &passwords, start, end] {
            for (qsizetype i = start; i < end; ++i)
                cells[i] = hashPassword(passwords.at(i));
        }));
    }
    for (auto& j : jobs)
        j.get();
    return out;
}

} // namespace velmora
