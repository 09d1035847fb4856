/*
 * Makes up the partners of the demo data in memory and writes them, the staff, the partner groups
 * and the zip codes to the database. makePartners reads goods and subcategories that the generator
 * already holds, so those must exist first, and it also sets the supplier of most goods.
 * writePeople then copies the finished partners out, with balance and last-payment fields as they
 * stand at that moment. writeStaff takes nothing from the other two.
 */
#include "admin/admin_tasks.h"
#include "admin/batch_insert.h"
#include "admin/demo_data_parts.h"
#include "core/business_number.h"
#include "core/staff_password.h"

namespace velmora::demo {

namespace {

struct GroupDef
{
    const char* name;
    qint64 type;
};

// Group 0 "그룹 미설정" is a default row; these follow it as 1, 2, ...
const GroupDef kGroups[] = {{"강남/서초", 2}, {"송파/강동", 2}, {"분당/용인", 2},
                            {"수원/화성", 0}, {"일산/파주", 2}, {"직거래처", 0}};

// Serves two uses: the row goes into the zipcode table, and partners borrow its area part for
// their address. The two bunji fields are the first and last lot number, equal for a single
// building.
struct ZipDef
{
    int region; // the group whose partners live there (1-based)
    const char *zipcode, *sido, *gugun, *dong, *ri, *bldg, *stBunji, *edBunji;
};

// Every region from 1 to 6 needs at least one row, because a partner with that region picks its
// address from the matching rows alone. Suppliers use region 6.
const ZipDef kZipcodes[] = {
    {1, "135-080", "서울", "강남구", "역삼동", "", "", "601", "680"},
    {1, "135-081", "서울", "강남구", "역삼동", "", "역삼래미안아파트", "754", "754"},
    {1, "135-090", "서울", "강남구", "삼성동", "", "", "1", "100"},
    {1, "135-280", "서울", "강남구", "대치동", "", "", "890", "999"},
    {1, "135-281", "서울", "강남구", "대치동", "", "은마아파트", "316", "316"},
    {1, "135-010", "서울", "강남구", "논현동", "", "", "1", "299"},
    {1, "135-100", "서울", "강남구", "청담동", "", "", "1", "140"},
    {1, "135-240", "서울", "강남구", "개포동", "", "", "1", "1280"},
    {1, "137-070", "서울", "서초구", "서초동", "", "", "1300", "1500"},
    {1, "137-040", "서울", "서초구", "반포동", "", "", "1", "120"},
    {1, "137-060", "서울", "서초구", "방배동", "", "", "400", "999"},
    {1, "137-130", "서울", "서초구", "양재동", "", "", "1", "399"},
    {2, "138-220", "서울", "송파구", "잠실동", "", "", "1", "50"},
    {2, "138-221", "서울", "송파구", "잠실동", "", "잠실엘스아파트", "19", "19"},
    {2, "138-160", "서울", "송파구", "가락동", "", "", "1", "199"},
    {2, "138-200", "서울", "송파구", "문정동", "", "", "1", "150"},
    {2, "138-050", "서울", "송파구", "방이동", "", "", "1", "100"},
    {2, "138-190", "서울", "송파구", "석촌동", "", "", "1", "300"},
    {2, "134-020", "서울", "강동구", "천호동", "", "", "1", "600"},
    {2, "134-010", "서울", "강동구", "길동", "", "", "1", "450"},
    {2, "134-050", "서울", "강동구", "암사동", "", "", "1", "500"},
    {2, "134-070", "서울", "강동구", "명일동", "", "", "1", "350"},
    {3, "463-010", "경기", "성남시 분당구", "정자동", "", "", "1", "200"},
    {3, "463-050", "경기", "성남시 분당구", "서현동", "", "", "1", "300"},
    {3, "463-070", "경기", "성남시 분당구", "야탑동", "", "", "1", "400"},
    {3, "463-020", "경기", "성남시 분당구", "수내동", "", "", "1", "100"},
    {3, "448-170", "경기", "용인시 수지구", "풍덕천동", "", "", "1", "1200"},
    {3, "448-160", "경기", "용인시 수지구", "죽전동", "", "", "1", "1400"},
    {3, "446-580", "경기", "용인시 기흥구", "구갈동", "", "", "1", "600"},
    {4, "442-070", "경기", "수원시 팔달구", "인계동", "", "", "1", "1100"},
    {4, "443-470", "경기", "수원시 영통구", "영통동", "", "", "900", "1050"},
    {4, "443-380", "경기", "수원시 영통구", "원천동", "", "", "1", "600"},
    {4, "445-390", "경기", "화성시", "병점동", "", "", "1", "900"},
    {4, "445-890", "경기", "화성시", "봉담읍", "왕림리", "", "1", "800"},
    {4, "445-891", "경기", "화성시", "봉담읍", "수영리", "", "1", "700"},
    {5, "410-380", "경기", "고양시 일산동구", "장항동", "", "", "700", "900"},
    {5, "410-350", "경기", "고양시 일산동구", "마두동", "", "", "700", "900"},
    {5, "410-360", "경기", "고양시 일산동구", "백석동", "", "", "1200", "1400"},
    {5, "413-010", "경기", "파주시", "금촌동", "", "", "1", "999"},
    {5, "413-830", "경기", "파주시", "교하읍", "동패리", "", "1", "2000"},
    {6, "150-010", "서울", "영등포구", "여의도동", "", "", "1", "99"},
    {6, "152-050", "서울", "구로구", "구로동", "", "", "1", "1200"},
    {6, "121-250", "서울", "마포구", "성산동", "", "", "1", "600"},
    {6, "400-100", "인천", "중구", "신포동", "", "", "1", "50"},
};

// 20 first parts and 8 kinds give 160 names, so large data sets repeat them; the login id is what
// tells such shops apart.
const char* const kCompanyFirst[] = {"행복", "우리", "싱싱",   "알뜰", "한빛", "푸른", "대박",
                                     "제일", "미소", "온누리", "으뜸", "착한", "새벽", "햇살",
                                     "하나", "다온", "가온",   "누리", "청솔", "솔빛"};
const char* const kCompanyKind[] = {"마트",     "슈퍼",   "상회", "식자재마트",
                                    "할인마트", "편의점", "유통", "식품"};
const char* const kSupplierNames[] = {"(주)한빛유통", "제일식품도매", "대한물산", "동방상사",
                                      "서울식자재",   "미래유통",     "삼정상사", "(주)새한종합유통",
                                      "우성물류",     "태평양상사"};
const char* const kSurnames[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임",
                                 "한", "오", "서", "신", "권", "황", "안", "송", "류", "홍"};
const char* const kGiven[] = {"민준", "서연", "도윤", "지우", "하준", "서윤", "지호", "하은", "준서", "민서",
                              "현우", "지민", "예준", "수빈", "건우", "지원", "우진", "채원", "영수", "영희",
                              "성호", "정숙", "상훈", "은영", "동현", "미경", "재민", "혜진"};
const char* const kApt[] = {"1층", "상가 102호", "지하 1층", "B동 1층", "2층", ""};

} // namespace

// A const at namespace scope is private to its file by default, so extern is needed to let other
// files link to these counts.
extern const int kGroupCount = int(std::size(kGroups));
extern const int kZipCount = int(std::size(kZipcodes));

// Suppliers come first and partner i has srl i + 1. The supplier and customer lists hold positions
// in m_partners, not srl values. Goods are tied to suppliers last, when all partners exist: with 8
// suppliers, maker 19 goes to position 3, which is srl 4.
void Generator::makePartners()
{
    const qint64 m = m_size.partners;
    // About one partner in twelve is a supplier, between 1 and 50: 100 partners give 8, 5 give 1,
    // and 1200 stop at 50. A lone partner is left to the other branches.
    const qint64 suppliers = m <= 1 ? 0 : std::clamp<qint64>(m / 12, 1, 50);
    m_partners.reserve(size_t(m));
    // A region of 0 or below means anywhere, which serves customers without a group and app
    // sign-ups.
    auto address = [&](Partner& p, int region) {
        std::vector<int> fit;
        for (int z = 0; z < kZipCount; ++z)
            if (region <= 0 || kZipcodes[z].region == region)
                fit.push_back(z);
        const ZipDef& z = kZipcodes[m_rng.pick(fit)];
        // Partners keep the code as bare digits, 135080, while the zipcode table gets 135-080.
        p.zip = u8(z.zipcode).remove(u'-');
        p.sido = u8(z.sido);
        p.gugun = u8(z.gugun);
        p.dong = u8(z.dong);
        p.ri = u8(z.ri);
        p.bunji = QStringLiteral("%1-%2").arg(m_rng.range(1, 999)).arg(m_rng.range(1, 30));
        p.apt = u8(kApt[m_rng.range(0, qint64(std::size(kApt)) - 1)]);
    };
    auto person = [&]() -> QString { return u8(m_rng.pick(kSurnames)) + u8(m_rng.pick(kGiven)); };
    for (qint64 i = 0; i < m; ++i) {
        Partner p;
        p.srl = i + 1;
        // Numbers derived from the index stay unique at any size (the multipliers are prime).
        const qint64 line = 20000000 + (i * 7919) % 70000000;
        const qint64 mobile = 10000000 + (i * 104729 + 12345) % 90000000;
        p.hp = QStringLiteral("010%1").arg(mobile);
        p.name = person();
        // Draws ten digits that never start with 0 and keeps the first nine; WithCheckDigit
        // completes the number in place of the random tenth.
        p.income = WithCheckDigit(QString::number(1000000000LL + m_rng.range(0, 8999999999LL)).left(9));
        p.regdate = ymd(m_today.addDays(-m_rng.range(30, 1500)));
        p.regtime = hms(QTime(int(m_rng.range(8, 18)), int(m_rng.range(0, 59)), int(m_rng.range(0, 59))));
        // writeStaff numbers the staff from 1 to kStaffCount, so each draw names an existing
        // person; number 1 gets no partners.
        p.manager = m_rng.range(2, kStaffCount);
        if (i < suppliers) {
            const qint64 base = qint64(std::size(kSupplierNames));
            p.type = 1;
            p.level = 111;
            // After the ten names are used up, a round number keeps them distinct: index 10
            // becomes the first name followed by 2.
            p.company = u8(kSupplierNames[i % base]) +
                        (i >= base ? QStringLiteral(" %1").arg(i / base + 1) : QString());
            p.id = QStringLiteral("sup%1").arg(i + 1, 3, 10, QChar(u'0'));
            p.tel = QStringLiteral("031%1").arg(line);
            address(p, 6);
            m_suppliers.push_back(i);
        } else if (m_rng.chance(4)) {
            // signed up from the ordering app, waiting for approval
            p.tel = QStringLiteral("010%1").arg(mobile);
            // The mobile number serves as login because it is unique. These partners do not enter
            // m_customers, so work based on that list passes them by and the shop numbers keep no
            // gap for them.
            p.id = p.tel;
            p.company = p.name;
            p.allow = QStringLiteral("N");
            p.level = 80;
            p.manager = 0;
            address(p, 0);
        } else {
            p.group = m_rng.chance(10) ? 0 : m_rng.range(1, kGroupCount);
            // Levels 71 to 80 map to positions 0 to 9 of the price levels of an item, which the
            // factory prices below rely on.
            p.level = 71 + m_rng.range(0, 9);
            p.regtype = m_rng.chance(30) ? 1 : 0;
            p.tel = (p.group == 1 || p.group == 2 ? QStringLiteral("02") : QStringLiteral("031")) +
                    QString::number(line);
            // Group and region numbers must agree here. The address also has to be set before the
            // company name, which takes its branch from the first two letters of dong: 역삼동 gives
            // 역삼점.
            address(p, int(p.group));
            p.company = u8(m_rng.pick(kCompanyFirst)) + u8(m_rng.pick(kCompanyKind));
            if (m_rng.chance(60))
                p.company += u' ' + p.dong.left(2) + QStringLiteral("점");
            p.id = QStringLiteral("shop%1").arg(qint64(m_customers.size()) + 1, 4, 10, QChar(u'0'));
            // odd groups on Monday, Wednesday, Friday; even on Tuesday, Thursday, Saturday
            for (int day = 0; day < 6; ++day)
                p.week[size_t(day)] = (day % 2 == int(p.group % 2 == 0)) ? 1 : 0;
            // One in five gets all six working days. Sunday, at position 6, is left as it was.
            if (m_rng.chance(20))
                std::fill(p.week.begin(), p.week.begin() + 6, 1);
            if (m_rng.chance(15)) {
                p.factory = QStringLiteral("Y");
                // With few goods on sale the count drops, to zero if there are none. An item can
                // be drawn twice, and the map then keeps one price, so a partner may end up with
                // fewer entries than count.
                const qint64 count = std::min<qint64>(m_rng.range(6, 12), qint64(m_onSale.size()));
                for (qint64 k = 0; k < count; ++k) {
                    const Goods& g = m_goods[size_t(m_rng.pick(m_onSale))];
                    // Three percent below the price of the partner's own level, so 10000 becomes
                    // 9700.
                    p.lastFactory[g.srl] = round10(double(g.level[size_t(p.level - 71)]) * 0.97);
                }
            }
            if (m_rng.chance(12)) {
                p.discountCheck = QStringLiteral("Y");
                // Menus are numbered from 1. Each subcategory of the chosen menu gets a rate, and
                // a rate of 0 is stored like the others.
                p.discountMenu = m_rng.range(1, qint64(catalogue().size()));
                static const qint64 rates[] = {3, 5, 0, 10, 2};
                for (const Subcategory& sc : m_items)
                    if (sc.menu == p.discountMenu)
                        p.discounts[sc.srl] = m_rng.pick(rates);
            }
            m_customers.push_back(i);
        }
        m_partners.push_back(std::move(p));
    }
    // Goods come from the supplier that handles their maker, most of the time.
    for (Goods& g : m_goods)
        if (!m_suppliers.empty() && m_rng.chance(75))
            g.supplier = m_partners[size_t(m_suppliers[size_t(g.maker) % m_suppliers.size()])].srl;
}

// A staff number is the position in kStaff plus one, and partners name their manager by it, so
// reordering kStaff hands partners to other people. Each password is stored in two forms, a hash
// and a digest, while the plain text goes back to the caller in r.staffLogins.
void Generator::writeStaff(Database& db, DemoResult& r)
{
    QStringList staffPasswords;
    for (const StaffDef& s : kStaff)
        staffPasswords << u8(s.password);
    // The hashes are read back by staff index, so the list must be built in the order of kStaff.
    const QStringList staffHashes = hashPasswords(staffPasswords);
    BatchInsert staff(db, "officeman",
                      {"officeman_srl", "man_name", "man_password", "man_tel", "man_hp", "man_level",
                       "man_position", "man_zipcode", "man_sido", "man_gugun", "man_dong", "man_ri",
                       "man_bunji", "man_apt", "man_password_digest"});
    for (qint64 i = 0; i < kStaffCount; ++i) {
        const StaffDef& s = kStaff[i];
        staff.add({i + 1, u8(s.name), staffHashes[i], u8(s.tel), u8(s.hp), s.level, u8(s.position),
                   QStringLiteral("445390"), QStringLiteral("경기"), QStringLiteral("화성시"),
                   QStringLiteral("병점동"), QString(), QStringLiteral("%1-1").arg(100 + i), QString(),
                   StaffPasswordDigest(db, u8(s.password))});
        r.staffLogins.append({i + 1, u8(s.name), u8(s.password), s.level});
    }
    staff.finish();
    r.staff = int(kStaffCount);
}

// All partners get the one hash passed in, so they share a password and no hashing is done per
// partner. Groups are numbered from 1 to match the group that makePartners drew.
void Generator::writePeople(Database& db, const QString& partnerHash)
{
    BatchInsert group(db, "member_group", {"member_group_srl", "group_name", "group_type"});
    for (int i = 0; i < kGroupCount; ++i)
        group.add({qint64(i + 1), u8(kGroups[i].name), kGroups[i].type});
    BatchInsert zip(db, "zipcode",
                    {"zipcode", "sido", "gugun", "dong", "ri", "bldg", "st_bunji", "ed_bunji"});
    for (const ZipDef& z : kZipcodes)
        zip.add({u8(z.zipcode), u8(z.sido), u8(z.gugun), u8(z.dong), u8(z.ri), u8(z.bldg), u8(z.stBunji),
                 u8(z.edBunji)});
    group.finish();
    zip.finish();
    // The values below line up with these columns.
    // clang-format off
    BatchInsert member(db, "member", {
        "member_srl",     "user_id",        "user_password",  "email_address",  "user_name",
        "user_tel",       "user_hp",        "allow_mailling", "allow_message",  "user_company",
        "user_income",    "user_zipcode",   "user_sido",      "user_gugun",     "user_dong",
        "user_ri",        "user_bunji",     "user_apt",       "regdate",        "regtime",
        "user_type",      "user_allow",     "user_level",     "user_group",     "factory_type",
        "monday_week",    "tuesday_week",   "wednesday_week", "thursday_week",  "friday_week",
        "saturday_week",  "sunday_week",    "user_regtype",   "user_id_tmp",    "manager",
        "total_tab",      "last_order_date", "last_pay_date", "last_pay_price", "discount_check",
        "total_discount"});
    const QString no = QStringLiteral("N");
    for (const Partner& p : m_partners) {
        const auto& w = p.week;
        // Values meet columns by place alone, so a new column needs its value at the same spot in
        // this grid. The login id goes in twice, as user_id and as user_id_tmp.
        member.add({
            p.srl,          p.id,           partnerHash,    QString(),      p.name,
            p.tel,          p.hp,           no,             no,             p.company,
            p.income,       p.zip,          p.sido,         p.gugun,        p.dong,
            p.ri,           p.bunji,        p.apt,          p.regdate,      p.regtime,
            p.type,         p.allow,        p.level,        p.group,        p.factory,
            w[0],           w[1],           w[2],           w[3],           w[4],
            w[5],           w[6],           p.regtype,      p.id,           p.manager,
            p.totalTab,     p.lastOrderDate, p.lastPayDate, p.lastPayPrice, p.discountCheck,
            qint64(0)});
    }
    // clang-format on
    BatchInsert discount(db, "menu_item_discount", {"menu_srl", "menu_item_srl", "member_srl", "discount"});
    BatchInsert factory(db, "last_factory", {"member_srl", "goods_srl", "factory_price"});
    for (const Partner& p : m_partners) {
        // Partners without discounts or factory prices have empty maps and add no rows. The rate
        // is passed as text, the price as a number.
        for (const auto& [item, rate] : p.discounts)
            discount.add({p.discountMenu, item, p.srl, QString::number(rate)});
        for (const auto& [goods, price] : p.lastFactory)
            factory.add({p.srl, goods, price});
    }
    for (BatchInsert* i : {&member, &discount, &factory})
        i->finish();
}

} // namespace velmora::demo
