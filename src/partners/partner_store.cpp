/*
 * Reads trading partners from the "member" table as rows of grid text and adds, changes, approves
 * and deletes them there. The list reads share one SELECT and one row builder, so a whole list and
 * a single refreshed row come out in the same column layout. Writes run inside a Transaction;
 * insert, update and delete first take a named lock and then make their checks, so that nothing
 * slips in between check and write. Deleting does not remove the member row: it empties the login
 * and telephone and sets level 255, which the queries for waiting sign-ups exclude. Refusals come
 * back as result values, and tx.commit() is reached only when the work is done.
 */
#include "partners/partner_store.h"

#include "core/grid_model.h"
#include "core/password.h"
#include "core/text.h"

#include <QRegularExpression>

namespace velmora {

namespace {

// The list's row query; the caller adds conditions and the order.
const char* const kMemberSelect =
    R"(SELECT m.member_srl, m.user_company, m.user_tel, m.user_hp, m.user_income,
       m.total_tab, m.last_pay_price, m.total_discount, COALESCE(l.name, ''), m.user_name, m.factory_type,
       m.sunday_week, m.monday_week, m.tuesday_week, m.wednesday_week, m.thursday_week, m.friday_week,
       m.saturday_week, COALESCE(o.man_name, ''), m.user_sido, m.user_gugun, m.user_dong, m.user_ri,
       m.user_bunji, m.user_apt, m.regdate, m.discount_check, m.user_regtype, m.user_type
  FROM "member" m
  LEFT JOIN "member_level" l ON l.member_level_srl = m.user_level AND l.user_type = m.user_type
  LEFT JOIN "officeman" o ON o.officeman_srl = m.manager
 WHERE m.user_type > 0)";

// A stored or chosen number; 0 when it is none or out of range.
qint64 number(const QString& s)
{
    // toLongLong gives 0 for text beyond 64 bits, so number() yields a value for whatever text it
    // gets.
    return IntTextOr(s, QStringLiteral("0")).toLongLong();
}

// Turns the 29 columns of kMemberSelect into the 24 cells of MemberCol. Both are matched by
// position alone, so a column added to the SELECT shifts the indexes here and must be followed in
// MemberCol, MemberHeaders and MemberWidths.
QStringList memberRow(const QSqlQuery& q)
{
    QStringList row;
    row.reserve(MemberCol::Count);
    // Query columns 0 to 9 stand at the same positions in the grid, from Srl to Name.
    for (int i = 0; i <= 9; ++i)
        row << TrimmedText(q, i);
    row << (TrimmedText(q, 10) == u"Y" ? QStringLiteral("적용") : QString());
    // The seven day flags, Sunday first, land on grid columns 11 to 17. A NULL reads as 0 and
    // leaves the cell empty.
    for (int i = 11; i <= 17; ++i)
        row << (q.value(i).toLongLong() == 1 ? QStringLiteral("●") : QString());
    row << TrimmedText(q, 18);
    QStringList address;
    // Six address columns become one cell, so from here on the query index runs five ahead of the
    // grid: regdate is 25 in the query and 20 in MemberCol.
    for (int i = 19; i <= 24; ++i)
        address << q.value(i).toString();
    row << JoinAddress(address);
    row << RegdateText(TrimmedText(q, 25));
    row << TrimmedText(q, 26);
    // Whatever is not 1, NULL included, gets the second label. InsertPartner stores 0, so partners
    // entered through it show that one.
    row << (q.value(27).toLongLong() == 1 ? QStringLiteral("인증가입") : QStringLiteral("가상가입"));
    row << TrimmedText(q, 28);
    return row;
}

// Runs a query whose first column is the stored value and whose second is the name to show; the
// order of the SELECT list matters. No rows give an empty list.
QList<Choice> choices(Database& db, const QString& sql, const Params& params = {})
{
    QList<Choice> out;
    QSqlQuery q = db.select(sql, params);
    while (q.next())
        out.append({TrimmedText(q, 0), TrimmedText(q, 1)});
    return out;
}

// The first other partner holding the telephone; nullopt when it is free.
std::optional<std::pair<QString, QString>> telHolder(Database& db, const QString& tel, qint64 except)
{
    // With several holders the lowest member_srl is the one reported. The partner given as
    // `except` is left out, so a record never collides with itself.
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT user_name, user_company FROM "member"
        WHERE user_tel = :vtel AND member_srl <> :vmembersrl ORDER BY member_srl)"),
                            {{"vtel", tel}, {"vmembersrl", except}});
    if (!q.next())
        return std::nullopt;
    return std::make_pair(TrimmedText(q, 0), TrimmedText(q, 1));
}

// Builds the parameters that the INSERT and the UPDATE have in common. The keys must equal the
// placeholders in both statements; the callers add the serial, the password and whatever else only
// they need. Texts are trimmed here, and level, group and manager become 0 when empty.
Params recordParams(const PartnerRecord& r)
{
    static const char* const days[7] = {"vsun", "vmon", "vtue", "vwed", "vthu", "vfri", "vsat"};
    Params p{
        {"vname", r.name.trimmed()},     {"vtel", r.tel.trimmed()},
        {"vhp", r.hp.trimmed()},         {"vcompany", r.company.trimmed()},
        {"vincome", r.income.trimmed()}, {"vzipcode", r.zipcode.trimmed()},
        {"vsido", r.sido.trimmed()},     {"vgugun", r.gugun.trimmed()},
        {"vdong", r.dong.trimmed()},     {"vri", r.ri.trimmed()},
        {"vbunji", r.bunji.trimmed()},   {"vapt", r.apt.trimmed()},
        {"vallow", r.allow.trimmed()},   {"vlevel", number(r.level)},
        {"vgroup", number(r.group)},     {"vfactory", r.factory ? QStringLiteral("Y") : QStringLiteral("N")},
        {"vmanager", number(r.manager)}};
    // The order of `days` must follow PartnerRecord::weekdays, Sunday first: weekdays[1] is bound
    // as vmon.
    for (int i = 0; i < 7; ++i)
        p.insert(QString::fromLatin1(days[i]), r.weekdays[size_t(i)] ? 1 : 0);
    return p;
}

} // namespace

// One caption for each MemberCol value, in that order. The position is the only link between a
// caption and the cell memberRow puts under it.
QStringList MemberHeaders()
{
    return {QStringLiteral("번호"),         QStringLiteral("상 호"),      QStringLiteral("전화번호"),
            QStringLiteral("핸드폰"),       QStringLiteral("사업자번호"), QStringLiteral("미수금액"),
            QStringLiteral("최종결제금액"), QStringLiteral("할인금액"),   QStringLiteral("등급"),
            QStringLiteral("이 름"),        QStringLiteral("최종단가"),   QStringLiteral("일"),
            QStringLiteral("월"),           QStringLiteral("화"),         QStringLiteral("수"),
            QStringLiteral("목"),           QStringLiteral("금"),         QStringLiteral("토"),
            QStringLiteral("담당자"),       QStringLiteral("주소"),       QStringLiteral("등록일"),
            QStringLiteral("할 인"),        QStringLiteral("가입구분"),   QStringLiteral("거래처구분")};
}

// Widths in MemberCol order, 24 like the captions. The seven day columns need room for a single
// mark, and UserType, which holds the bare code, gets width 0.
QList<int> MemberWidths()
{
    return {50, 160, 100, 100, 90, 70, 70, 70,  120, 80, 60, 20,
            20, 20,  20,  20,  20, 20, 70, 300, 70,  50, 70, 0};
}

// Each userType other than 1 gets the customer levels. Both ends of BETWEEN count, so 71 and 100
// are offered, while the 255 that DeletePartner stores cannot be chosen.
QList<Choice> LevelChoices(Database& db, qint64 userType)
{
    if (userType == 1)
        return choices(db, QStringLiteral(R"(SELECT member_level_srl, name FROM "member_level"
                                             WHERE user_type = 1 ORDER BY member_level_srl)"));
    return choices(db, QStringLiteral(R"(SELECT member_level_srl, name FROM "member_level"
        WHERE user_type = 2 AND member_level_srl BETWEEN 71 AND 100 ORDER BY member_level_srl)"));
}

QList<Choice> GroupChoices(Database& db)
{
    return choices(
        db, QStringLiteral(
                R"(SELECT member_group_srl, group_name FROM "member_group" ORDER BY member_group_srl)"));
}

QList<Choice> ManagerChoices(Database& db)
{
    return choices(
        db, QStringLiteral(
                R"(SELECT officeman_srl, man_name FROM "officeman" ORDER BY officeman_srl, man_name)"));
}

// Each filled field of the filter adds one AND condition and its parameter, so the fields narrow
// each other and an empty filter lists everyone with a user_type above 0. Values are bound as
// parameters and not written into the SQL text.
std::vector<QStringList> MemberRows(Database& db, const MemberFilter& f)
{
    // kMemberSelect ends inside its WHERE clause, which is why every addition can start with AND.
    QString sql = QString::fromUtf8(kMemberSelect);
    Params p;
    if (!f.level.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND m.user_level = :vlevel");
        // A level text that is not a number becomes 0 and filters on level 0; only a blank text
        // means every level.
        p.insert(QStringLiteral("vlevel"), number(f.level));
    }
    if (f.kind > 0) {
        sql += QStringLiteral(" AND m.user_type = :vkind");
        p.insert(QStringLiteral("vkind"), f.kind);
    }
    if (!f.allow.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND m.user_allow = :vallow");
        p.insert(QStringLiteral("vallow"), f.allow.trimmed());
    }
    if (!f.factory.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND m.factory_type = :vfactory");
        p.insert(QStringLiteral("vfactory"), f.factory.trimmed());
    }
    // The same test as kStillWaiting, here with the m. alias. The two must change together, or the
    // list would offer sign-ups that approving and deleting then pass over.
    if (f.waitingOnly)
        sql += QStringLiteral(" AND m.user_type = 2 AND m.user_allow = 'N' AND m.user_level <> 255");
    const QString keyword = f.keyword.trimmed();
    if (!keyword.isEmpty()) {
        // The parentheses hold the four ORs together; without them a match on the name would get
        // past the conditions added before. ESCAPE names the backslash as the sign that makes a
        // wildcard in the pattern literal.
        sql += QStringLiteral(
            R"( AND (m.user_company LIKE :vkeyword ESCAPE '\' OR m.user_name LIKE :vkeyword ESCAPE '\'
                                  OR m.user_tel LIKE :vkeyword ESCAPE '\' OR m.user_hp LIKE :vkeyword ESCAPE '\'))");
        p.insert(QStringLiteral("vkeyword"), Database::likePattern(keyword));
    }
    // member_srl comes last so that partners with the same level and company keep a fixed order
    // between reads.
    sql += QStringLiteral(" ORDER BY m.user_level, m.user_company, m.member_srl");
    std::vector<QStringList> rows;
    QSqlQuery q = db.select(sql, p);
    while (q.next())
        rows.push_back(memberRow(q));
    return rows;
}

// Uses the list's own SELECT and memberRow, so the result can stand in for a row of MemberRows. It
// is nullopt for an unknown serial and also for a row whose user_type is not above 0.
std::optional<QStringList> MemberRowOf(Database& db, qint64 memberSrl)
{
    QSqlQuery q =
        db.select(QString::fromUtf8(kMemberSelect) + QStringLiteral(" AND m.member_srl = :vmembersrl"),
                  {{"vmembersrl", memberSrl}});
    if (!q.next())
        return std::nullopt;
    return memberRow(q);
}

QString JoinAddress(const QStringList& parts)
{
    // Trimming takes off the blanks that empty parts leave at either end.
    return parts.join(u' ').trimmed();
}

QString RegdateText(const QString& regdate)
{
    const QString d = regdate.trimmed();
    // Only the shape is tested, not the calendar: "20240305" is given dashes, while "2024-03-05"
    // or an empty text is returned trimmed. Being static, the expression is compiled once and not
    // for every row.
    static const QRegularExpression eight(QStringLiteral("^\\d{8}$"));
    return eight.match(d).hasMatch() ? FormatDateText(d, QStringLiteral("-")) : d;
}

// Reads by position in the SELECT list, so the indexes below follow its order. The password field
// stays empty, and UpdatePartner takes that as a request to keep the stored one; a loaded record
// can therefore be saved straight back.
std::optional<PartnerRecord> LoadPartner(Database& db, qint64 memberSrl)
{
    QSqlQuery q = db.select(QStringLiteral(R"(SELECT user_type, user_id, user_name, user_company, user_income,
        user_tel, user_hp, user_zipcode, user_sido, user_gugun, user_dong, user_ri, user_bunji, user_apt, user_allow,
        user_level, user_group, manager, factory_type, sunday_week, monday_week, tuesday_week, wednesday_week,
        thursday_week, friday_week, saturday_week FROM "member" WHERE member_srl = :vmembersrl)"),
                            {{"vmembersrl", memberSrl}});
    if (!q.next())
        return std::nullopt;
    PartnerRecord r;
    r.memberSrl = memberSrl;
    // A stored type other than 1 is treated as customer, the same reading InsertPartner uses when
    // it writes.
    r.userType = q.value(0).toLongLong() == 1 ? 1 : 2;
    r.userId = TrimmedText(q, 1);
    r.name = TrimmedText(q, 2);
    r.company = TrimmedText(q, 3);
    r.income = TrimmedText(q, 4);
    r.tel = TrimmedText(q, 5);
    r.hp = TrimmedText(q, 6);
    r.zipcode = TrimmedText(q, 7);
    r.sido = TrimmedText(q, 8);
    r.gugun = TrimmedText(q, 9);
    r.dong = TrimmedText(q, 10);
    r.ri = TrimmedText(q, 11);
    r.bunji = TrimmedText(q, 12);
    r.apt = TrimmedText(q, 13);
    r.allow = TrimmedText(q, 14);
    r.level = TrimmedText(q, 15);
    r.group = TrimmedText(q, 16);
    r.manager = TrimmedText(q, 17);
    r.factory = TrimmedText(q, 18) == u"Y";
    // The days fill query columns 19 to 25, Sunday first, as in the array.
    for (int i = 0; i < 7; ++i)
        r.weekdays[size_t(i)] = q.value(19 + i).toLongLong() == 1;
    return r;
}

// The answer holds only for the moment of the query. InsertPartner therefore asks again under its
// lock, and an earlier call can serve no more than an early notice.
bool IdTaken(Database& db, const QString& userId)
{
    return db
        .select(QStringLiteral(R"(SELECT member_srl FROM "member" WHERE user_id = :vid)"),
                {{"vid", userId.trimmed()}})
        .next();
}

// Lock, check ID, check telephone, draw the serial, insert, commit: the checks count only because
// the lock is already held. A refusal returns before anything is written, and only TelTaken
// carries the other partner's name and company.
PartnerSaveResult InsertPartner(Database& db, const PartnerRecord& rec)
{
    Transaction tx(db);
    // The same key the ordering app's sign-up holds while it looks up a telephone.
    db.lockKey(QStringLiteral("member.member_srl"));
    const QString id = rec.userId.trimmed();
    if (IdTaken(db, id))
        return {PartnerSaveOutcome::IdTaken};
    if (const auto holder = telHolder(db, rec.tel.trimmed(), 0))
        return {PartnerSaveOutcome::TelTaken, 0, holder->first, holder->second};
    // Drawn after the checks, so a refused entry does not use up a serial.
    const qint64 srl = db.NextSerial(QStringLiteral("member"), QStringLiteral("member_srl"));
    const ServerStamp now = db.ServerDateTime();
    Params p = recordParams(rec);
    p.insert(QStringLiteral("vmembersrl"), srl);
    p.insert(QStringLiteral("vid"), id);
    // Only the hash is stored, made from the trimmed text. UpdatePartner trims in the same way, so
    // a password means the same whichever of the two stored it.
    p.insert(QStringLiteral("vpassword"), hashPassword(rec.password.trimmed()));
    p.insert(QStringLiteral("vtype"), rec.userType == 1 ? 1 : 2);
    p.insert(QStringLiteral("vregdate"), now.date);
    p.insert(QStringLiteral("vregtime"), now.time);
    // :vid fills both user_id and user_id_tmp. DeletePartner empties only user_id, so user_id_tmp
    // still holds the ID afterwards.
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "member" (member_srl, user_id, user_password, email_address,
        user_name, user_tel, user_hp, allow_mailling, allow_message, user_company, user_income, user_zipcode,
        user_sido, user_gugun, user_dong, user_ri, user_bunji, user_apt, regdate, regtime, user_type, user_allow,
        user_level, user_group, factory_type, sunday_week, monday_week, tuesday_week, wednesday_week,
        thursday_week, friday_week, saturday_week, user_regtype, user_id_tmp, manager)
        VALUES (:vmembersrl, :vid, :vpassword, '', :vname, :vtel, :vhp, 'N', 'N', :vcompany, :vincome, :vzipcode,
        :vsido, :vgugun, :vdong, :vri, :vbunji, :vapt, :vregdate, :vregtime, :vtype, :vallow, :vlevel, :vgroup,
        :vfactory, :vsun, :vmon, :vtue, :vwed, :vthu, :vfri, :vsat, 0, :vid, :vmanager))"),
                   p);
    tx.commit();
    return {PartnerSaveOutcome::Saved, srl};
}

// Changes the fields of recordParams and, if one was typed, the password. The ID, the kind and the
// registration date are not in the statement, so changes to them in `rec` have no effect.
PartnerSaveResult UpdatePartner(Database& db, const PartnerRecord& rec)
{
    Transaction tx(db);
    // The key InsertPartner takes too, so an insert and an update cannot both find the same
    // telephone free.
    db.lockKey(QStringLiteral("member.member_srl"));
    // Only a changed telephone is checked: two partners that already share one (stored
    // before the check existed) can still be saved.
    QString storedTel;
    {
        // An unknown partner leaves storedTel empty. The UPDATE then matches no row and the result
        // is Missing, unless the typed telephone belongs to someone else, which is reported first.
        QSqlQuery q =
            db.select(QStringLiteral(R"(SELECT user_tel FROM "member" WHERE member_srl = :vmembersrl)"),
                      {{"vmembersrl", rec.memberSrl}});
        if (q.next())
            storedTel = q.value(0).toString();
    }
    // Blanks around the number do not count as a change: a stored "123 " and a typed "123" are the
    // same telephone.
    const bool telChanged = storedTel.trimmed() != rec.tel.trimmed();
    if (telChanged)
        if (const auto holder = telHolder(db, rec.tel.trimmed(), rec.memberSrl))
            return {PartnerSaveOutcome::TelTaken, rec.memberSrl, holder->first, holder->second};
    Params p = recordParams(rec);
    if (!telChanged)
        p.insert(QStringLiteral("vtel"), storedTel); // as stored, blanks and all
    p.insert(QStringLiteral("vmembersrl"), rec.memberSrl);
    // The password assignment and its parameter are added together or not at all, so the statement
    // never names a placeholder that has no value. The fragment ends in a comma because the other
    // assignments follow it.
    QString password;
    if (!rec.password.trimmed().isEmpty()) {
        password = QStringLiteral("user_password = :vpassword, ");
        p.insert(QStringLiteral("vpassword"), hashPassword(rec.password.trimmed()));
    }
    const int n = db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET )") + password +
                                     QStringLiteral(R"(user_name = :vname, user_tel = :vtel,
        user_hp = :vhp, user_company = :vcompany, user_income = :vincome, user_zipcode = :vzipcode,
        user_sido = :vsido, user_gugun = :vgugun, user_dong = :vdong, user_ri = :vri, user_bunji = :vbunji,
        user_apt = :vapt, user_allow = :vallow, user_level = :vlevel, user_group = :vgroup,
        factory_type = :vfactory, sunday_week = :vsun, monday_week = :vmon, tuesday_week = :vtue,
        wednesday_week = :vwed, thursday_week = :vthu, friday_week = :vfri, saturday_week = :vsat,
        manager = :vmanager WHERE member_srl = :vmembersrl)"),
                                 p);
    if (n == 0)
        return {PartnerSaveOutcome::Missing, rec.memberSrl};
    tx.commit();
    return {PartnerSaveOutcome::Saved, rec.memberSrl};
}

// Open orders are looked at first, so a partner with both an order and a balance gives OpenOrders.
// A balance of 0 or below does not stop the deletion.
PartnerDeleteGuard CheckPartnerDelete(Database& db, qint64 memberSrl)
{
    const Params p{{"vmembersrl", memberSrl}};
    if (number(db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "sale_master_tmp"
                                                   WHERE member_srl = :vmembersrl)"),
                             p, QStringLiteral("0"))) > 0)
        return PartnerDeleteGuard::OpenOrders;
    if (number(
            db.QueryValue(QStringLiteral(R"(SELECT total_tab FROM "member" WHERE member_srl = :vmembersrl)"),
                          p, QStringLiteral("0"))) > 0)
        return PartnerDeleteGuard::Receivable;
    return PartnerDeleteGuard::Allowed;
}

PartnerDeleteGuard DeletePartner(Database& db, qint64 memberSrl)
{
    Transaction tx(db);
    // Order intake and deliveries change the same partner's balance under this key.
    db.lockKey(QStringLiteral("member.total_tab.") + QString::number(memberSrl));
    // The guard must run after the lock is taken: a balance change under the same key is then
    // either finished and seen here, or waits until this transaction ends.
    const PartnerDeleteGuard guard = CheckPartnerDelete(db, memberSrl);
    if (guard != PartnerDeleteGuard::Allowed)
        return guard;
    const Params p{{"vmembersrl", memberSrl}};
    // The row stays, company and name included, so records that refer to its member_srl still find
    // it. Emptying ID and telephone frees both for a new partner.
    db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET user_id = '', user_password = '', user_tel = '',
                                     user_level = 255 WHERE member_srl = :vmembersrl)"),
                   p);
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "menu_item_discount" WHERE member_srl = :vmembersrl)"), p);
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "last_factory" WHERE member_srl = :vmembersrl)"), p);
    tx.commit();
    return PartnerDeleteGuard::Allowed;
}

// Names columns only up to Regdate (20), the part the partner list shares with the search grid,
// whose later columns differ. As many widths are set as the caller passes.
void SetUpPartnerGrid(GridModel& m, const QStringList& headers, const QList<int>& widths)
{
    m.setHeaders(headers);
    for (int c = 0; c < widths.size(); ++c)
        m.setColumnWidth(c, widths.at(c));
    for (int c :
         {int(MemberCol::Srl), int(MemberCol::Income), int(MemberCol::FactoryType), int(MemberCol::Regdate)})
        m.setColumnAlignment(c, Qt::AlignCenter);
    for (int c : {int(MemberCol::TotalTab), int(MemberCol::LastPayPrice), int(MemberCol::TotalDiscount)})
        m.setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m.canEdit = [](int, int) { return false; };
    // Changes only what is shown: a cell holding 1234567 appears as 1,234,567 and keeps its plain
    // digits. An empty money cell stays empty instead of turning into 0.
    m.displayText = [](int col, int, const QString& text) {
        if (col >= MemberCol::TotalTab && col <= MemberCol::TotalDiscount && !text.isEmpty())
            return FormatThousands(IntTextOr(text, QStringLiteral("0")));
        return text;
    };
}

} // namespace velmora

namespace velmora {

namespace {

// A condition without WHERE, put behind an UPDATE or a SELECT on "member"; the caller binds
// :vmembersrl. Level 255 rules out deleted partners, which may still have user_allow 'N'.
const QString kStillWaiting = QStringLiteral(
    R"(member_srl = :vmembersrl AND user_type = 2 AND user_allow = 'N' AND user_level <> 255)");

} // namespace

// waitingOnly already implies the kind and the approval; what it adds to them is leaving out level
// 255.
MemberFilter WaitingSignUpsFilter()
{
    MemberFilter f;
    f.kind = 2;
    f.allow = QStringLiteral("N");
    f.waitingOnly = true;
    return f;
}

// The waiting test sits in the UPDATE itself, so check and change cannot drift apart. A serial
// listed twice counts once: for 5, 5, 9 with 9 already approved the result is 1.
int ApproveWaitingPartners(Database& db, const QList<qint64>& srls)
{
    Transaction tx(db);
    int approved = 0;
    for (qint64 srl : srls)
        approved +=
            db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET user_allow = 'Y' WHERE )") + kStillWaiting,
                           {{"vmembersrl", srl}});
    tx.commit();
    return approved;
}

// Every entry raises exactly one counter, so deleted and kept add up to the length of the list. A
// serial listed twice is deleted the first time and kept the second, because it then has level
// 255.
WaitingDeleteResult DeleteWaitingPartners(Database& db, const QList<qint64>& srls)
{
    WaitingDeleteResult r;
    Transaction tx(db);
    for (qint64 srl : srls) {
        const Params p{{"vmembersrl", srl}};
        // Checked again in the transaction: an approval or an order may have come meanwhile.
        const bool waiting =
            db.QueryValue(QStringLiteral(R"(SELECT COUNT(*) FROM "member" WHERE )") + kStillWaiting, p) !=
            u"0";
        // Adds three counts in one query, so a single row in one of the tables is enough. This is
        // stricter than DeletePartner, which accepts a partner with past sales once the balance is
        // settled.
        const bool traded = db.QueryValue(QStringLiteral(R"(SELECT
                (SELECT COUNT(*) FROM "sale_master_tmp" WHERE member_srl = :vmembersrl)
              + (SELECT COUNT(*) FROM "sale_master" WHERE member_srl = :vmembersrl)
              + (SELECT COUNT(*) FROM "sale_settlement" WHERE member_srl = :vmembersrl))"),
                                          p) != u"0";
        // DeletePartner runs only if both tests pass, and may still refuse after checking open
        // orders and balance under its own lock. It opens a Transaction within the one held here,
        // so this relies on transactions that can be nested.
        if (waiting && !traded && DeletePartner(db, srl) == PartnerDeleteGuard::Allowed)
            ++r.deleted;
        else
            ++r.kept;
    }
    tx.commit();
    return r;
}

} // namespace velmora
