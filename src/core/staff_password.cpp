#include "core/staff_password.h"

#include "core/database.h"
#include "core/password.h"

namespace velmora {

namespace {

// Not secret: a keyed digest of a fixed text, so a station whose key file differs from the
// one the stored digests were made with says so instead of failing every login.
const QString kKeyCheckName = QStringLiteral("staff_password_key_check");
const QString kKeyCheckText = QStringLiteral("velmora staff password key check");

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

void restore(Database& db, const StaffRow& row, const QString& password)
{
    try {
        Transaction tx(db);
        // Only when nobody changed the password meanwhile.
        db.ExecCommand(
            QStringLiteral(R"(UPDATE "officeman" SET man_password = :vhash, man_password_digest = :vdigest
                                         WHERE officeman_srl = :vsrl AND man_password = :vold)"),
            {{"vhash", hashPassword(password)},
             {"vdigest", StaffPasswordDigest(db, password)},
             {"vsrl", row.staff.srl},
             {"vold", row.stored}});
        tx.commit();
    } catch (const std::exception&) {
        // The login stands; the next one tries again.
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

std::optional<StaffMatch> FindStaffByPassword(Database& db, const QString& password)
{
    if (password.isEmpty())
        return std::nullopt;
    const QString digest = StaffPasswordDigest(db, password);
    {
        // Equal digests mean equal passwords: the first row is the one, checked once.
        QSqlQuery q = db.select(
            kColumns + QStringLiteral("WHERE man_password_digest = :vdigest ORDER BY officeman_srl"),
            {{"vdigest", digest}});
        if (q.next()) {
            const StaffRow row = rowOf(q);
            q.finish();
            const PasswordCheck check = checkPassword(row.stored, password);
            if (check.match) {
                if (check.needsRehash)
                    restore(db, row, password);
                return row.staff;
            }
        }
        q.finish();
    }
    // Rows from before digests, or whose digest went with the key that once lay in the
    // database: clear text is found by value; a hash without its digest is checked in
    // turn, once, and gets its digest under the key file's key at that login.
    std::optional<StaffRow> found;
    {
        // (The hash text itself is no password.)
        QSqlQuery q = db.select(
            kColumns + QStringLiteral(R"(WHERE man_password = :vpassword
                                      AND man_password NOT LIKE :vprefix ESCAPE '\' ORDER BY officeman_srl)"),
            {{"vpassword", password}, {"vprefix", Database::likePattern(QStringLiteral("$argon2"))}});
        if (q.next())
            found = rowOf(q);
    }
    if (!found) {
        QSqlQuery q = db.select(
            kColumns +
                QStringLiteral(R"(WHERE man_password_digest = '' AND man_password LIKE :vprefix ESCAPE '\'
                                        ORDER BY officeman_srl)"),
            {{"vprefix", Database::likePattern(QStringLiteral("$argon2"))}});
        while (q.next()) {
            StaffRow row = rowOf(q);
            if (checkPassword(row.stored, password).match) {
                found = std::move(row);
                break;
            }
        }
    }
    if (!found)
        return std::nullopt;
    restore(db, *found, password);
    return found->staff;
}

void StoreStaffPassword(Database& db, qint64 srl, const QString& password)
{
    Transaction tx(db);
    db.ExecCommand(
        QStringLiteral(R"(UPDATE "officeman" SET man_password = :vhash, man_password_digest = :vdigest
                                     WHERE officeman_srl = :vsrl)"),
        {{"vhash", hashPassword(password)}, {"vdigest", StaffPasswordDigest(db, password)}, {"vsrl", srl}});
    tx.commit();
}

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
    while (legacy.next())
        if (checkPassword(legacy.value(1).toString(), password).match)
            return legacy.value(0).toLongLong();
    return 0;
}

} // namespace velmora
