/*
 * Describes the partner columns a CSV file may fill and checks the rows against the database
 * before they are stored. checkPartners loads the stored ids, telephones, types, levels, groups
 * and staff numbers once, then compares each row of m_rows with them in memory. A finding is added
 * to that row's errors and the loop goes on, so one run can report several rows. The loop reads
 * each row's exists and key, which must therefore be settled before it starts.
 */
#include "admin/csv_import_parts.h"

#include <QHash>
#include <QSqlQuery>

namespace velmora::csvimport {

// One table with a single number as key, so the compound keys stay empty and the columns keep
// their default table. A column renamed here but not in checkPartners makes col() return -1, which
// has() takes as not given, and its check would silently stop working.
Kind partnersKind()
{
    Kind k;
    k.id = ImportKind::Partners;
    k.name = QStringLiteral("partners");
    k.tables = {QStringLiteral("member")};
    k.key = QStringLiteral("member_srl");
    // total_tab is the only column here whose lower bound is negative. user_level ends at 254;
    // checkPurchases leaves partners at 255 out of its suppliers.
    k.columns = {integer("member_srl", 1, kKey),
                 text("user_id").req().length(4, 20),
                 typed("user_password", Type::Password).req().length(4, 0),
                 text("email_address"),
                 text("user_name").req(),
                 text("user_tel").req(),
                 text("user_hp"),
                 yesNo("allow_mailling"),
                 yesNo("allow_message"),
                 text("user_company").req(),
                 typed("user_income", Type::BusinessNo),
                 typed("user_zipcode", Type::Zip),
                 text("user_sido"),
                 text("user_gugun"),
                 text("user_dong"),
                 text("user_ri"),
                 text("user_bunji"),
                 text("user_apt"),
                 typed("regdate", Type::Date),
                 typed("regtime", Type::Time),
                 integer("user_type", 1, 2).req(),
                 yesNo("user_allow"),
                 integer("user_level", 0, 254).req(),
                 integer("user_group", 0, kKey),
                 yesNo("factory_type"),
                 flag("monday_week"),
                 flag("tuesday_week"),
                 flag("wednesday_week"),
                 flag("thursday_week"),
                 flag("friday_week"),
                 flag("saturday_week"),
                 flag("sunday_week"),
                 integer("user_regtype", 0, 9),
                 text("user_id_tmp"),
                 integer("manager", 0, kKey),
                 integer("total_tab", -kMoney, kMoney).once(),
                 typed("last_order_date", Type::Date),
                 typed("last_pay_date", Type::Date),
                 money("last_pay_price"),
                 yesNo("discount_check"),
                 money("total_discount")};
    return k;
}

void Importer::checkPartners()
{
    // The sign-up of the ordering app looks telephones up under this same lock.
    checkKeys(m_db.NextSerial(QStringLiteral("member"), QStringLiteral("member_srl")),
              keySet(QStringLiteral("member"), QStringLiteral("member_srl")));
    // Both map a trimmed value to the partner holding it. Empty values are left out, so partners
    // without a telephone do not clash with each other.
    QHash<QString, qint64> ids, tels;
    QHash<qint64, qint64> kinds;
    {
        QSqlQuery q =
            m_db.select(QStringLiteral(R"(SELECT member_srl, user_id, user_tel, user_type FROM "member")"));
        while (q.next()) {
            const qint64 srl = q.value(0).toLongLong();
            if (const QString id = q.value(1).toString().trimmed(); !id.isEmpty())
                ids.insert(id, srl);
            if (const QString tel = q.value(2).toString().trimmed(); !tel.isEmpty())
                tels.insert(tel, srl);
            kinds.insert(srl, q.value(3).toLongLong());
        }
    }
    // A level counts only together with its partner type, so the set holds pairs: level 3 for type
    // 2 is "3/2". The lookup below has to build its text the same way.
    QSet<QString> levels;
    {
        QSqlQuery q =
            m_db.select(QStringLiteral(R"(SELECT member_level_srl, user_type FROM "member_level")"));
        while (q.next())
            levels.insert(q.value(0).toString() + u'/' + q.value(1).toString());
    }
    const QSet<qint64> groups = keySet(QStringLiteral("member_group"), QStringLiteral("member_group_srl"));
    const QSet<qint64> staff = keySet(QStringLiteral("officeman"), QStringLiteral("officeman_srl"));
    const int id = col("user_id"), tel = col("user_tel"), type = col("user_type"), level = col("user_level"),
              group = col("user_group"), manager = col("manager");
    QHash<QString, qint64> idLines, telLines;
    auto unique = [&](Row& r, int c, const QHash<QString, qint64>& db, QHash<QString, qint64>& file,
                      const QString& what) {
        const QString value = str(r, c);
        if (value.isEmpty())
            return;
        if (const auto it = db.constFind(value); it != db.cend() && !(r.exists && *it == r.key))
            r.errors << QStringLiteral("%1 %2은(는) 이미 거래처 %3번이 씁니다").arg(what, value).arg(*it);
        else if (const auto at = file.constFind(value); at != file.cend())
            r.errors << QStringLiteral("%1 %2이(가) %3행에도 있습니다").arg(what, value).arg(*at);
        else
            file.insert(value, r.line);
    };
    for (Row& r : m_rows) {
        requireForNew(r);
        unique(r, id, ids, idLines, QStringLiteral("아이디"));
        unique(r, tel, tels, telLines, QStringLiteral("전화번호"));
        qint64 kind = num(r, type);
        // The stored type wins over the file's, so an update that gives only user_level is still
        // checked against the partner's real type, and not against the 0 that num() returns for a
        // missing cell.
        if (r.exists) {
            const qint64 storedKind = kinds.value(r.key);
            if (has(r, type) && kind != storedKind)
                r.errors << QStringLiteral("user_type은 바꿀 수 없습니다 (거래처 %1번은 %2)")
                                .arg(r.key)
                                .arg(storedKind);
            kind = storedKind;
        }
        if (has(r, level) && !levels.contains(QString::number(num(r, level)) + u'/' + QString::number(kind)))
            r.errors << QStringLiteral("user_level %1: 거래처 구분 %2의 등급이 없습니다")
                            .arg(num(r, level))
                            .arg(kind);
        // 0, given or by omission, means no group and is not looked up; manager below works alike.
        if (num(r, group) != 0 && !groups.contains(num(r, group)))
            r.errors << QStringLiteral("user_group %1: 없는 그룹입니다").arg(num(r, group));
        if (num(r, manager) != 0 && !staff.contains(num(r, manager)))
            r.errors << QStringLiteral("manager %1: 없는 직원입니다").arg(num(r, manager));
        // Defaults are for new rows without errors. In an update a missing cell has to stay
        // missing, or the default would pass for a value from the file.
        if (r.exists || !r.errors.isEmpty())
            continue;
        // What the partner window stores for a new partner.
        setDefault(r, col("user_id_tmp"), str(r, id));
        setDefault(r, col("regdate"), m_now.date);
        setDefault(r, col("regtime"), m_now.time);
        setDefault(r, col("allow_mailling"), QStringLiteral("N"));
        setDefault(r, col("allow_message"), QStringLiteral("N"));
        setDefault(r, col("user_allow"), QStringLiteral("Y"));
        setDefault(r, col("factory_type"), QStringLiteral("N"));
    }
}

} // namespace velmora::csvimport
