/*
 * Finds, checks and stores staff passwords, using a keyed digest to find a row and a salted hash
 * to confirm it. A login runs through PlanStaffLogin, which reads the candidate rows, then
 * QuickStaffLogin or, when that gives no answer, CheckStaffLogin, and last FinishStaffLogin, which
 * may store a new hash. The plan carries the password and copies of the rows between the steps, so
 * the check works without the database. Digests are made through digestKey, which first proves
 * that this station's key belongs to the database.
 */
#include "core/staff_password.h"

#include "core/database.h"
#include "core/password.h"

namespace velmora {

namespace {

// Not secret: a keyed digest of a fixed text, so a station whose key file differs from the
// one the stored digests were made with says so instead of failing every login.
const QString kKeyCheckName = QStringLiteral("staff_password_key_check");
const QString kKeyCheckText = QStringLiteral("velmora staff password key check");

// Hands out the key only after two tests: it is 32 bytes long, and its digest of the fixed text
// equals the one stored in "Tsecret". The first station to get here with a usable key stores that
// digest, and from then on a station with another key gets a StaffKeyError.
QByteArray digestKey(Database& db)
{
    const DbConfig& c = db.config();
    if (c.staffKey.size() != 32)
        throw StaffKeyError(
            QStringLiteral("직원 비밀번호 키 파일이 없습니다 (%1). 센터의 다른 PC에서 이 파일을 복사하거나 "
                           "velmora-admin configure로 만드세요.")
                .arg(c.staffKeyPath.isEmpty() ? QStringLiteral("velmora.key") : c.staffKeyPath));
    const QString check = keyedPasswordDigest(c.staffKey, kKeyCheckText);
    const QString select = QStringLiteral(R"(SELECT secret_value FROM "Tsecret" WHERE secret_name = :vname)");
    QString stored = db.QueryValue(select, {{"vname", kKeyCheckName}});
    if (stored.isEmpty()) {
        Transaction tx(db);
        db.lockKey(QStringLiteral("Tsecret"));
        // Read again under the lock, since another station may have stored its digest after the
        // first read. That one then stands and is compared below, instead of a second one being
        // inserted.
        stored = db.QueryValue(select, {{"vname", kKeyCheckName}});
        if (stored.isEmpty()) {
            db.ExecCommand(
                QStringLiteral(
                    R"(INSERT INTO "Tsecret" (secret_name, secret_value) VALUES (:vname, :vvalue))"),
                {{"vname", kKeyCheckName}, {"vvalue", check}});
            stored = check;
        }
        tx.commit();
    }
    if (stored != check)
        throw StaffKeyError(
            QStringLiteral("이 PC의 직원 비밀번호 키 파일(%1)이 이 데이터베이스의 직원 비밀번호를 만든 키와 "
                           "다릅니다. 센터의 다른 PC에서 키 파일을 복사하세요.")
                .arg(c.staffKeyPath.isEmpty() ? QStringLiteral("velmora.key") : c.staffKeyPath));
    return c.staffKey;
}

struct StaffRow
{
    StaffMatch staff;
    QString stored;
    QString digest;
};

// rowOf reads these columns by position, so a change of their order must be made in both places.
// The trailing blank lets the callers append their WHERE.
const QString kColumns = QStringLiteral(
    R"(SELECT officeman_srl, man_name, man_level, man_hp, man_password, man_password_digest FROM "officeman" )");

StaffRow rowOf(const QSqlQuery& q)
{
    StaffRow r;
    r.staff.srl = q.value(0).toLongLong();
    r.staff.name = q.value(1).toString().trimmed();
    r.staff.level = q.value(2).toString();
    r.staff.hp = q.value(3).toString();
    r.stored = q.value(4).toString();
    r.digest = q.value(5).toString();
    return r;
}

// Hash and digest go into one UPDATE so that they always belong to the same password. If the
// stored text is no longer what the plan read, the WHERE matches no row and the newer password
// stays.
void restore(Database& db, const StaffLoginPlan::Row& row, const QString& password, const QString& hash)
{
    try {
        Transaction tx(db);
        // Only when nobody changed the password meanwhile.
        db.ExecCommand(
            QStringLiteral(R"(UPDATE "officeman" SET man_password = :vhash, man_password_digest = :vdigest
                                         WHERE officeman_srl = :vsrl AND man_password = :vold)"),
            {{"vhash", hash},
             {"vdigest", StaffPasswordDigest(db, password)},
             {"vsrl", row.staff.srl},
             {"vold", row.stored}});
        tx.commit();
    } catch (const std::exception&) {
        // The login stands; the next one tries again.
    }
}

// A new hash for a row that matched, or empty when making it failed (the login stands).
QString hashAnew(const QString& password)
{
    try {
        return hashPassword(password);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

QString StaffPasswordTooShortMessage()
{
    return QStringLiteral("직원 비밀번호는 %1자 이상이어야 합니다.").arg(kMinStaffPasswordLength);
}

QString StaffPasswordDigest(Database& db, const QString& password)
{
    return keyedPasswordDigest(digestKey(db), password);
}

// Collects candidates in the order of their cost: at most one row by digest, at most one by clear
// text, then every hash without a digest. With one digest hit, no clear text and two such hashes
// the plan holds rows 0 to 2, and StaffLoginCheck::row is an index into that list. An empty
// password gives an empty plan, which matches nobody.
StaffLoginPlan PlanStaffLogin(Database& db, const QString& password)
{
    StaffLoginPlan plan;
    plan.password = password;
    if (password.isEmpty())
        return plan;
    auto add = [&plan](const QSqlQuery& q, StaffLoginPlan::Kind kind) {
        const StaffRow r = rowOf(q);
        plan.rows.push_back({r.staff, r.stored, kind});
    };
    {
        // Equal digests mean equal passwords: the first row is the one.
        QSqlQuery q = db.select(
            kColumns + QStringLiteral("WHERE man_password_digest = :vdigest ORDER BY officeman_srl"),
            {{"vdigest", StaffPasswordDigest(db, password)}});
        if (q.next())
            add(q, StaffLoginPlan::Kind::Digest);
    }
    // Rows from before digests, or whose digest went with the key that once lay in the
    // database: clear text is found by value; a hash without its digest is checked in
    // turn, once, and gets its digest under the key file's key at that login.
    {
        // (The hash text itself is no password.)
        QSqlQuery q = db.select(
            kColumns + QStringLiteral(R"(WHERE man_password = :vpassword
                                      AND man_password NOT LIKE :vprefix ESCAPE '\' ORDER BY officeman_srl)"),
            {{"vpassword", password}, {"vprefix", Database::likePattern(QStringLiteral("$argon2"))}});
        if (q.next())
            add(q, StaffLoginPlan::Kind::Clear);
    }
    // A salted hash cannot be searched for by value, so all of these rows are taken along and
    // tried one by one.
    QSqlQuery q = db.select(
        kColumns + QStringLiteral(R"(WHERE man_password_digest = '' AND man_password LIKE :vprefix ESCAPE '\'
                                        ORDER BY officeman_srl)"),
        {{"vprefix", Database::likePattern(QStringLiteral("$argon2"))}});
    while (q.next())
        add(q, StaffLoginPlan::Kind::Legacy);
    return plan;
}

// The first matching row wins. Clear rows need no check here because the query already compared
// their text with the password.
StaffLoginCheck CheckStaffLogin(const StaffLoginPlan& plan)
{
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const StaffLoginPlan::Row& row = plan.rows[i];
        if (row.kind == StaffLoginPlan::Kind::Clear)
            return {int(i), hashAnew(plan.password)};
        // A row found by its digest must still pass its salted hash; if it does not, the search
        // goes on with the rows after it.
        const PasswordCheck check = checkPassword(row.stored, plan.password);
        // A Legacy row gets a new hash even when its parameters are up to date: FinishStaffLogin
        // writes only when newHash is filled, and that write is what gives the row its digest.
        if (check.match)
            return {int(i), row.kind == StaffLoginPlan::Kind::Legacy || check.needsRehash
                                ? hashAnew(plan.password)
                                : QString()};
    }
    return {};
}

// Two kinds of "no" must be kept apart: nullopt means the slow check has to decide, while a
// StaffLoginCheck with row -1 is a final answer that nobody matches. An empty plan gives the
// latter at once.
std::optional<StaffLoginCheck> QuickStaffLogin(const StaffLoginPlan& plan)
{
    for (size_t i = 0; i < plan.rows.size(); ++i) {
        const StaffLoginPlan::Row& row = plan.rows[i];
        if (row.kind == StaffLoginPlan::Kind::Clear)
            return std::nullopt; // a hash to make
        const std::optional<PasswordCheck> check = quickPasswordCheck(row.stored, plan.password);
        // Stop at the first undecided row instead of skipping it, or a later row could win over an
        // earlier one that CheckStaffLogin would have chosen.
        if (!check)
            return std::nullopt;
        if (check->match) {
            if (row.kind == StaffLoginPlan::Kind::Legacy || check->needsRehash)
                return std::nullopt;
            return StaffLoginCheck{int(i), {}};
        }
    }
    return StaffLoginCheck{};
}

std::optional<StaffMatch> FinishStaffLogin(Database& db, const StaffLoginPlan& plan,
                                           const StaffLoginCheck& check)
{
    // Row -1, the answer for no match, ends here. The check must come from this same plan, as its
    // index means nothing in another.
    if (check.row < 0 || size_t(check.row) >= plan.rows.size())
        return std::nullopt;
    const StaffLoginPlan::Row& row = plan.rows[size_t(check.row)];
    if (!check.newHash.isEmpty())
        restore(db, row, plan.password, check.newHash);
    return row.staff;
}

std::optional<StaffMatch> FindStaffByPassword(Database& db, const QString& password)
{
    if (password.isEmpty())
        return std::nullopt;
    const StaffLoginPlan plan = PlanStaffLogin(db, password);
    const std::optional<StaffLoginCheck> quick = QuickStaffLogin(plan);
    // This tests whether the quick check gave an answer, not whether it found someone: a quick row
    // of -1 is passed on and ends as no match.
    return FinishStaffLogin(db, plan, quick ? *quick : CheckStaffLogin(plan));
}

// Takes the password as it is given: neither kMinStaffPasswordLength nor a clash with another
// staff member is tested here, and the latter is what StaffUsingPassword tells.
void StoreStaffPassword(Database& db, qint64 srl, const QString& password)
{
    Transaction tx(db);
    db.ExecCommand(
        QStringLiteral(R"(UPDATE "officeman" SET man_password = :vhash, man_password_digest = :vdigest
                                     WHERE officeman_srl = :vsrl)"),
        {{"vhash", hashPassword(password)}, {"vdigest", StaffPasswordDigest(db, password)}, {"vsrl", srl}});
    tx.commit();
}

// Looks for the password in the same three places as a login, but leaves out exceptSrl so that
// staff do not clash with themselves. If officeman 8 holds the password, a call with exceptSrl 3
// returns 8, and one with exceptSrl 8 returns 0 unless a third row has it. A digest hit counts
// without checking the hash.
qint64 StaffUsingPassword(Database& db, const QString& password, qint64 exceptSrl)
{
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT officeman_srl FROM "officeman"
                          WHERE officeman_srl <> :vexcept AND (man_password_digest = :vdigest
                              OR (man_password = :vpassword AND man_password NOT LIKE :vprefix ESCAPE '\'))
                          ORDER BY officeman_srl)"),
                            {{"vexcept", exceptSrl},
                             {"vdigest", StaffPasswordDigest(db, password)},
                             {"vpassword", password},
                             {"vprefix", Database::likePattern(QStringLiteral("$argon2"))}});
    if (q.next())
        return q.value(0).toLongLong();
    q.finish();
    // Hashes from before digests are checked in turn.
    QSqlQuery legacy =
        db.select(QStringLiteral(R"(SELECT officeman_srl, man_password FROM "officeman"
                          WHERE officeman_srl <> :vexcept AND man_password_digest = '' AND man_password LIKE :vprefix ESCAPE '\'
                          ORDER BY officeman_srl)"),
                  {{"vexcept", exceptSrl}, {"vprefix", Database::likePattern(QStringLiteral("$argon2"))}});
    // Costs one salted hash check per row until one matches, so it takes longest when the password
    // is free.
    while (legacy.next())
        if (checkPassword(legacy.value(1).toString(), password).match)
            return legacy.value(0).toLongLong();
    return 0;
}

} // namespace velmora
