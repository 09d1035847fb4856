/*
 * Describes the staff columns and checks staff rows before they are stored. checkStaff tests the
 * level and then the password, which must be acceptable, unique within the file and unused by
 * other staff. A row that passes also gets its password digest, so password and digest change
 * together.
 */
#include "admin/admin_tasks.h"
#include "admin/csv_import_parts.h"
#include "core/staff_password.h"

#include <QHash>

namespace velmora::csvimport {

Kind staffKind()
{
    Kind k;
    k.id = ImportKind::Staff;
    k.name = QStringLiteral("staff");
    k.tables = {QStringLiteral("officeman")};
    k.key = QStringLiteral("officeman_srl");
    // man_password_digest has to stay in this list although no file may name it: checkStaff finds
    // its cell through col() and writes there.
    k.columns = {integer("officeman_srl", 1, kKey),
                 text("man_name").req(),
                 typed("man_password", Type::Password).req().length(1, 0),
                 typed("man_password_digest", Type::Internal),
                 text("man_tel"),
                 text("man_hp"),
                 integer("man_level", 1, 254).req(),
                 text("man_position"),
                 typed("man_zipcode", Type::Zip),
                 text("man_sido"),
                 text("man_gugun"),
                 text("man_dong"),
                 text("man_ri"),
                 text("man_bunji"),
                 text("man_apt")};
    return k;
}

void Importer::checkStaff()
{
    checkKeys(m_db.NextSerial(QStringLiteral("officeman"), QStringLiteral("officeman_srl")),
              keySet(QStringLiteral("officeman"), QStringLiteral("officeman_srl")));
    const QSet<qint64> levels = keySet(QStringLiteral("member_level"), QStringLiteral("member_level_srl"),
                                       QStringLiteral("WHERE user_type = 3"));
    const int level = col("man_level"), password = col("man_password"), digest = col("man_password_digest");
    QHash<QString, qint64> passwords; // clear text -> line
    for (Row& r : m_rows) {
        requireForNew(r);
        if (has(r, level) && !levels.contains(num(r, level)))
            r.errors << QStringLiteral("man_level %1: 없는 직원 등급입니다").arg(num(r, level));
        // An update may leave the password out; the digest cell then stays unset as well.
        if (!has(r, password))
            continue;
        // Staff log in by password alone: two staff with one password could not be told apart.
        const QString clear = r.clearPassword;
        if (const QString problem = staffPasswordProblem(clear); !problem.isEmpty())
            r.errors << QStringLiteral("man_password: ") + problem;
        else if (const auto at = passwords.constFind(clear); at != passwords.cend())
            r.errors << QStringLiteral("man_password: %1행과 같은 비밀번호입니다").arg(*at);
        else if (const qint64 other = StaffUsingPassword(m_db, clear, r.exists ? r.key : 0))
            r.errors << QStringLiteral("man_password: 직원 %1번이 이미 같은 비밀번호를 씁니다").arg(other);
        else
            passwords.insert(clear, r.line);
        // Looks at all errors of the row, so a wrong man_level also leaves the digest unset.
        if (r.errors.isEmpty())
            r.v[size_t(digest)] = StaffPasswordDigest(m_db, clear);
    }
}

} // namespace velmora::csvimport
