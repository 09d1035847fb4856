#include "admin/demo_data.h"

#include "admin/admin_tasks.h"
#include "core/business_number.h"
#include "core/password.h"
#include "core/staff_password.h"

#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace velmora {

namespace {

// splitmix64: the same sequence on every platform and library, which the standard
// distributions do not promise.
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // lo..hi, both included
    qint64 range(qint64 lo, qint64 hi) { return lo + qint64(next() % quint64(hi - lo + 1)); }
    bool chance(int percent) { return range(0, 99) < percent; }
    template <class List> const auto& pick(const List& list)
    {
        return list[size_t(range(0, qint64(std::size(list)) - 1))];
    }

private:
    quint64 m_state;
};

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}
QString ymd(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMMdd"));
}
QString hms(const QTime& t)
{
    return t.toString(QStringLiteral("HHmmss"));
}
QString dashed(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}
qint64 round10(double v)
{
    return std::max<qint64>(10, qint64(v / 10.0 + 0.5) * 10);
}

// Rows go in as multi-row INSERTs of one prepared statement, reused: a round trip to the
// server per hundred rows instead of per row. finish() writes what is left.
class Inserter
{
public:
    Inserter(Database& db, const char* table, std::initializer_list<const char*> columns)
        : m_db(db), m_table(QString::fromLatin1(table))
    {
        for (const char* c : columns) {
            m_columns << QString::fromLatin1(c);
            m_names << QStringLiteral(":v") + QString::fromLatin1(c).remove(u'_');
        }
        // A few thousand parameters per statement stay well inside both databases' limits.
        m_batch = std::clamp<qsizetype>(2000 / m_columns.size(), 1, 200);
    }
    Inserter(const Inserter&) = delete;
    Inserter& operator=(const Inserter&) = delete;

    void add(std::initializer_list<QVariant> values)
    {
        if (qsizetype(values.size()) != m_columns.size())
            throw DbError(QStringLiteral("wrong number of values for %1").arg(m_table));
        for (const QVariant& v : values)
            // an empty text is '' (the columns are NOT NULL), never the driver's NULL
            m_values << (v.typeId() == QMetaType::QString && v.toString().isNull()
                             ? QVariant(QStringLiteral(""))
                             : v);
        if (m_values.size() == m_batch * m_columns.size())
            flush();
    }
    void finish() { flush(); }

private:
    void flush()
    {
        const qsizetype rows = m_values.size() / m_columns.size();
        if (rows == 0)
            return;
        if (rows != m_preparedRows) {
            QStringList tuples;
            m_marks.clear();
            for (qsizetype r = 0; r < rows; ++r) {
                QStringList marks;
                for (const QString& n : m_names)
                    marks << n + u'_' + QString::number(r);
                tuples << u'(' + marks.join(QStringLiteral(", ")) + u')';
                m_marks += marks;
            }
            m_query = QSqlQuery(m_db.handle());
            if (!m_query.prepare(QStringLiteral(R"(INSERT INTO "%1" (%2) VALUES %3)")
                                     .arg(m_table, m_columns.join(QStringLiteral(", ")),
                                          tuples.join(QStringLiteral(", ")))))
                throw DbError(
                    QStringLiteral("prepare failed for %1: %2").arg(m_table, m_query.lastError().text()));
            m_preparedRows = rows;
        }
        for (qsizetype i = 0; i < m_values.size(); ++i)
            m_query.bindValue(m_marks[i], m_values[i]);
        if (!m_query.exec())
            throw DbError(
                QStringLiteral("insert into %1 failed: %2").arg(m_table, m_query.lastError().text()));
        m_values.clear();
    }

    Database& m_db;
    QString m_table;
    QStringList m_columns, m_names;
    QStringList m_marks; // the prepared statement's placeholders, row by row
    qsizetype m_batch = 1;
    QVariantList m_values;
    QSqlQuery m_query;
    qsizetype m_preparedRows = 0;
};

// ---- the catalogue -------------------------------------------------------------------

const char* const kMakers[] = {"농심",       "오뚜기",   "롯데",     "CJ",       "오리온",
                               "해태",       "빙그레",   "동원",     "삼양",     "팔도",
                               "매일유업",   "남양유업", "대상",     "풀무원",   "유한킴벌리",
                               "LG생활건강", "애경",     "동서식품", "코카콜라", "광동제약"};
constexpr int kMakerCount = int(std::size(kMakers));

struct SizeDef
{
    const char* size;
    const char* unit;
    int price; // typical retail price in won
};

struct SubcategoryDef
{
    const char* name;
    std::vector<const char*> bases;
    std::vector<SizeDef> sizes;
    std::vector<int> makers; // indexes into kMakers
};

struct CategoryDef
{
    const char* title;
    std::vector<SubcategoryDef> items;
};

const std::vector<CategoryDef>& catalogue()
{
    static const std::vector<CategoryDef> c = {
        {"음료",
         {{"탄산음료",
           {"콜라", "사이다", "오렌지 탄산", "레몬 탄산수", "자몽 에이드"},
           {{"250ml", "캔", 900}, {"355ml", "캔", 1200}, {"500ml", "병", 1600}, {"1.5L", "병", 2800}},
           {2, 18, 19}},
          {"커피음료",
           {"캔커피 라떼", "아메리카노", "카페모카", "바닐라라떼", "헤이즐넛"},
           {{"175ml", "캔", 800}, {"240ml", "캔", 1300}, {"275ml", "병", 1800}},
           {2, 17, 10}},
          {"생수/차",
           {"생수", "보리차", "옥수수수염차", "녹차"},
           {{"500ml", "병", 600}, {"2L", "병", 1200}},
           {0, 19, 2}},
          {"주스",
           {"오렌지주스", "사과주스", "포도주스", "토마토주스", "망고주스"},
           {{"180ml", "팩", 900}, {"1L", "팩", 3200}},
           {2, 10, 11}}}},
        {"과자",
         {{"스낵",
           {"새우맛 스낵", "감자칩", "양파링", "콘칩", "고구마칩", "꿀꽈배기"},
           {{"60g", "봉", 1200}, {"90g", "봉", 1700}, {"150g", "봉", 2800}},
           {0, 4, 5, 2}},
          {"비스킷",
           {"버터쿠키", "초코칩쿠키", "크래커", "웨하스", "참깨스틱"},
           {{"70g", "갑", 1400}, {"200g", "갑", 3500}},
           {4, 5, 2}},
          {"초콜릿/파이",
           {"밀크초콜릿", "다크초콜릿", "초코파이", "카스타드", "아몬드볼"},
           {{"35g", "개", 1000}, {"12입", "갑", 5400}},
           {4, 2, 5}},
          {"사탕/껌",
           {"자일리톨껌", "박하사탕", "과일캔디", "구미젤리", "목캔디"},
           {{"30g", "봉", 800}, {"100g", "봉", 2000}},
           {2, 5, 4}}}},
        {"라면",
         {{"봉지라면",
           {"매운라면", "짜장라면", "해물짬뽕", "사골곰탕면", "비빔면", "튀김우동", "김치라면"},
           {{"120g", "봉", 1000}, {"5입", "묶음", 4500}},
           {0, 1, 8, 9}},
          {"컵라면",
           {"매운 컵라면", "큰컵 짜장", "컵우동", "육개장 사발면", "새우탕 큰사발"},
           {{"65g", "컵", 1100}, {"110g", "컵", 1500}},
           {0, 1, 8, 9}}}},
        {"식품",
         {{"통조림",
           {"살코기 참치", "고추 참치", "런천미트", "스위트콘", "꽁치 통조림", "골뱅이"},
           {{"100g", "캔", 2300}, {"250g", "캔", 4200}},
           {7, 3, 1}},
          {"장류/조미료",
           {"진간장", "고추장", "된장", "쌈장", "식용유", "백설탕", "천일염", "참기름"},
           {{"500g", "병", 4200}, {"1kg", "통", 7800}, {"1.8L", "병", 9800}},
           {12, 3, 1}},
          {"즉석식품",
           {"즉석밥", "3분카레", "3분짜장", "즉석 미역국", "사골곰탕"},
           {{"210g", "개", 1400}, {"3입", "묶음", 3900}},
           {3, 1, 12, 13}}}},
        {"유제품",
         {{"우유",
           {"흰우유", "저지방우유", "딸기우유", "초코우유", "바나나우유"},
           {{"200ml", "팩", 800}, {"900ml", "팩", 2900}},
           {10, 11, 6}},
          {"요구르트",
           {"플레인 요거트", "딸기 요거트", "발효유", "떠먹는 요구르트"},
           {{"85g", "개", 600}, {"4입", "묶음", 2300}},
           {10, 11, 6, 13}}}},
        {"생활용품",
         {{"세제",
           {"세탁세제", "섬유유연제", "주방세제", "산소표백제"},
           {{"1L", "통", 5300}, {"2.5L", "통", 10800}},
           {15, 16}},
          {"화장지",
           {"두루마리 화장지", "미용티슈", "키친타월", "물티슈"},
           {{"30롤", "묶음", 16500}, {"3입", "묶음", 5000}, {"100매", "개", 1800}},
           {14, 15}},
          {"위생용품",
           {"칫솔", "치약", "샴푸", "세수비누", "면봉"},
           {{"1입", "개", 2300}, {"3입", "묶음", 6000}},
           {15, 16, 14}},
          {"주방용품",
           {"위생장갑", "지퍼백", "주방랩", "알루미늄호일", "종이컵"},
           {{"100매", "갑", 2300}, {"30m", "롤", 3800}},
           {15, 16, 14}}}},
        {"냉동식품",
         {{"아이스크림",
           {"바닐라콘", "초코바", "팥빙수바", "딸기 아이스크림", "쿠키앤크림"},
           {{"1개", "개", 800}, {"6입", "묶음", 4000}},
           {6, 2, 5}},
          {"만두/냉동",
           {"고기만두", "김치만두", "물만두", "새우만두", "치킨너겟"},
           {{"400g", "봉", 5300}, {"1kg", "봉", 10500}},
           {3, 13, 7}}}},
    };
    return c;
}

struct GroupDef
{
    const char* name;
    qint64 type;
};

// Group 0 "그룹 미설정" is a default row; these follow it as 1, 2, ...
const GroupDef kGroups[] = {{"강남/서초", 2}, {"송파/강동", 2}, {"분당/용인", 2},
                            {"수원/화성", 0}, {"일산/파주", 2}, {"직거래처", 0}};
constexpr int kGroupCount = int(std::size(kGroups));

struct ZipDef
{
    int region; // the group whose partners live there (1-based)
    const char *zipcode, *sido, *gugun, *dong, *ri, *bldg, *stBunji, *edBunji;
};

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
constexpr int kZipCount = int(std::size(kZipcodes));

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

struct StaffDef
{
    const char *name, *password, *position, *tel, *hp;
    qint64 level;
};

const StaffDef kStaff[] = {
    {"관리자", "1234", "관리자", "031-777-0100", "010-2000-0001", 1},
    {"김영수", "2345", "물류팀장", "031-777-0101", "010-2000-0002", 2},
    {"이지은", "3456", "사무직원", "031-777-0102", "010-2000-0003", 3},
    {"박민호", "4567", "배송기사", "031-777-0103", "010-2000-0004", 3},
    {"최서연", "5678", "피킹담당", "031-777-0104", "010-2000-0005", 3},
};
constexpr qint64 kStaffCount = qint64(std::size(kStaff));
const char* const kPartnerPassword = "1111";

// ---- the generated rows --------------------------------------------------------------

struct Subcategory
{
    qint64 srl, menu;
    const SubcategoryDef* def;
};

struct Goods
{
    qint64 srl = 0, menu = 0, item = 0, maker = 0, supplier = 0;
    QString name, size, unit, ea, ball, box, regdate, saleStop, vat, deliveryUnit, rackCol, rackRow;
    qint64 ballIn = 0, boxIn = 0, stock = 0, standard = 0, consumer = 0, purchase = 0, deliveryEa = 1;
    qint64 typeNew = 0, typeEvent = 0, lastPurchasePrice = 0;
    QString lastPurchaseDate;
    std::array<qint64, 10> level{};
    std::array<qint64, 3> online{};
};

struct Partner
{
    qint64 srl = 0, type = 2, level = 80, group = 0, regtype = 0, manager = 0;
    QString id, name, tel, hp, company, income, zip, sido, gugun, dong, ri, bunji, apt, regdate, regtime;
    QString allow = QStringLiteral("Y"), factory = QStringLiteral("N"), discountCheck = QStringLiteral("N");
    std::array<qint64, 7> week{}; // monday .. sunday
    qint64 totalTab = 0, lastPayPrice = 0;
    QString lastOrderDate, lastPayDate;
    qint64 discountMenu = 0;
    std::map<qint64, qint64> discounts;   // menu_item_srl -> percent
    std::map<qint64, qint64> lastFactory; // goods_srl -> price
};

struct Line
{
    qint64 goods = 0, qty = 0, price = 0, delivered = 0, state = 0, cost = 0;
};

struct Order
{
    QDateTime at, deliveredAt;
    qint64 member = 0, orderType = 2, saleType = 0, state = 1, deliveryNo = 0, staff = 0, deliveryStaff = 0;
    bool delivered = false;
    qint64 saleNo = 0, checkState = 0;
    std::vector<Line> lines;
};

struct Purchase
{
    QDateTime at;
    qint64 member = 0, buyType = 0, buyNo = 0;
    struct Item
    {
        qint64 goods, qty, price, out;
    };
    std::vector<Item> items;
};

struct Ledger
{
    qint64 srl = 0, saleNo = 0, member = 0, total = 0, amount = 0, pay = 0, discount = 0, end = 0,
           datatype = 0;
    QString regdate, regtime, saveDate, saveTime;
    qint64 staff = 0;
};

// A timeline entry of a partner ledger: a delivery, a return, a purchase, or a point
// at which payments are taken.
struct Movement
{
    QDateTime at;
    int seq = 0;
    enum Kind { Sale, Return, Checkpoint } kind = Sale;
    qint64 member = 0, amount = 0, saleNo = 0;
    QString regdate, regtime;
    qint64 staff = 0;
};

class Generator
{
public:
    Generator(const DemoSize& size, const QDateTime& now) : m_size(size), m_now(now), m_today(now.date()) {}

    void build();
    void write(Database& db, const QString& partnerHash);
    void fill(DemoResult& r) const;

private:
    void makeCategories();
    void makeGoods();
    void makePartners();
    void makePurchases();
    void makeOrders();
    void numberOrders();
    void makeLedgers();
    qint64 priceFor(const Partner& p, const Goods& g) const;
    std::vector<Line> pickLines(const Partner& p, int count, qint64 lineState);
    const Partner& randomCustomer(std::vector<qint64>* used = nullptr);

    DemoSize m_size;
    QDateTime m_now;
    QDate m_today;
    Random m_rng{0x5EED0FD15C0ull};
    std::vector<Subcategory> m_items;
    std::vector<Goods> m_goods;
    std::vector<qint64> m_onSale; // indexes into m_goods
    std::vector<Partner> m_partners;
    std::vector<qint64> m_customers; // indexes of approved customers
    std::vector<qint64> m_suppliers; // indexes of suppliers
    std::vector<Purchase> m_purchases;
    std::vector<Order> m_orders;
    std::vector<Ledger> m_saleLedger, m_buyLedger;
};

void Generator::build()
{
    makeCategories();
    makeGoods();
    makePartners();
    makePurchases();
    makeOrders();
    numberOrders();
    makeLedgers();
}

void Generator::makeCategories()
{
    qint64 item = 0, menu = 0;
    for (const CategoryDef& c : catalogue()) {
        ++menu;
        for (const SubcategoryDef& s : c.items)
            m_items.push_back({++item, menu, &s});
    }
}

QString withCheckDigit(const QString& digits)
{
    return digits + QString::number(gtinCheckDigit(digits));
}

void Generator::makeGoods()
{
    static const std::array<std::pair<qint64, qint64>, 8> packs{
        {{24, 6}, {20, 0}, {30, 10}, {12, 0}, {40, 10}, {48, 12}, {10, 0}, {36, 6}}};
    const qint64 n = m_size.goods;
    m_goods.reserve(size_t(n));
    for (qint64 i = 0; i < n; ++i) {
        const Subcategory& sc = m_items[size_t(i) % m_items.size()];
        const SubcategoryDef& d = *sc.def;
        const qint64 k = i / qint64(m_items.size());
        const qint64 nb = qint64(d.bases.size()), ns = qint64(d.sizes.size()), nm = qint64(d.makers.size());
        const SizeDef& sz = d.sizes[size_t((k / nb) % ns)];
        Goods g;
        g.srl = i + 1;
        g.menu = sc.menu;
        g.item = sc.srl;
        g.maker = 2 + d.makers[size_t((k / (nb * ns)) % nm)];
        g.name = u8(d.bases[size_t(k % nb)]) + u' ' + u8(sz.size);
        if (const qint64 round = k / (nb * ns * nm); round > 0)
            g.name += QStringLiteral(" %1").arg(round + 1);
        g.size = u8(sz.size);
        g.unit = u8(sz.unit);
        const auto [box, ball] = packs[size_t(m_rng.range(0, qint64(packs.size()) - 1))];
        g.boxIn = box;
        g.ballIn = ball;
        // 880 is Korea's prefix; the rest is the maker's and the item's number.
        const qint64 payload = g.srl < 100000 ? (1000 + g.maker * 37) * 100000 + g.srl : g.srl;
        const QString body = QStringLiteral("880%1").arg(payload, 9, 10, QChar(u'0'));
        g.ea = withCheckDigit(body);
        g.box = withCheckDigit(u'1' + body);
        if (ball > 0)
            g.ball = withCheckDigit(u'2' + body);
        const double retail = sz.price * (0.85 + 0.4 * double(m_rng.range(0, 100)) / 100.0);
        g.consumer = std::max<qint64>(100, qint64(retail / 100.0 + 0.5) * 100);
        g.purchase = round10(retail * 0.68);
        g.standard = g.purchase;
        for (int lv = 0; lv < 10; ++lv)
            g.level[size_t(lv)] = round10(double(g.purchase) * (1.30 - 0.02 * lv));
        g.online = {g.consumer, round10(double(g.consumer) * 0.95), round10(double(g.consumer) * 0.9)};
        g.stock = m_rng.chance(8) ? 0 : box * m_rng.range(0, 20) + m_rng.range(0, box - 1);
        g.regdate = ymd(m_today.addDays(-m_rng.range(20, 700)));
        g.saleStop = m_rng.chance(4) ? QStringLiteral("N") : QStringLiteral("Y");
        g.vat = m_rng.chance(8) ? QStringLiteral("N") : QStringLiteral("Y");
        if (ball > 0 && m_rng.chance(30))
            g.deliveryUnit = QStringLiteral("ball");
        else
            g.deliveryUnit = m_rng.chance(55) ? QStringLiteral("box") : QStringLiteral("ea");
        g.deliveryEa = 1;
        g.rackCol = QString::number(1 + (i / 8) % 60);
        g.rackRow = QString::number(1 + i % 4);
        g.typeNew = m_rng.chance(6) ? 1 : 0;
        g.typeEvent = m_rng.chance(8) ? 1 : 0;
        if (g.saleStop == u"Y")
            m_onSale.push_back(i);
        m_goods.push_back(std::move(g));
    }
}

void Generator::makePartners()
{
    const qint64 m = m_size.partners;
    const qint64 suppliers = m <= 1 ? 0 : std::clamp<qint64>(m / 12, 1, 50);
    m_partners.reserve(size_t(m));
    auto address = [&](Partner& p, int region) {
        std::vector<int> fit;
        for (int z = 0; z < kZipCount; ++z)
            if (region <= 0 || kZipcodes[z].region == region)
                fit.push_back(z);
        const ZipDef& z = kZipcodes[m_rng.pick(fit)];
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
        p.income = WithCheckDigit(QString::number(1000000000LL + m_rng.range(0, 8999999999LL)).left(9));
        p.regdate = ymd(m_today.addDays(-m_rng.range(30, 1500)));
        p.regtime = hms(QTime(int(m_rng.range(8, 18)), int(m_rng.range(0, 59)), int(m_rng.range(0, 59))));
        p.manager = m_rng.range(2, kStaffCount);
        if (i < suppliers) {
            const qint64 base = qint64(std::size(kSupplierNames));
            p.type = 1;
            p.level = 111;
            p.company = u8(kSupplierNames[i % base]) +
                        (i >= base ? QStringLiteral(" %1").arg(i / base + 1) : QString());
            p.id = QStringLiteral("sup%1").arg(i + 1, 3, 10, QChar(u'0'));
            p.tel = QStringLiteral("031%1").arg(line);
            address(p, 6);
            m_suppliers.push_back(i);
        } else if (m_rng.chance(4)) {
            // signed up from the ordering app, waiting for approval
            p.tel = QStringLiteral("010%1").arg(mobile);
            p.id = p.tel;
            p.company = p.name;
            p.allow = QStringLiteral("N");
            p.level = 80;
            p.manager = 0;
            address(p, 0);
        } else {
            p.group = m_rng.chance(10) ? 0 : m_rng.range(1, kGroupCount);
            p.level = 71 + m_rng.range(0, 9);
            p.regtype = m_rng.chance(30) ? 1 : 0;
            p.tel = (p.group == 1 || p.group == 2 ? QStringLiteral("02") : QStringLiteral("031")) +
                    QString::number(line);
            address(p, int(p.group));
            p.company = u8(m_rng.pick(kCompanyFirst)) + u8(m_rng.pick(kCompanyKind));
            if (m_rng.chance(60))
                p.company += u' ' + p.dong.left(2) + QStringLiteral("점");
            p.id = QStringLiteral("shop%1").arg(qint64(m_customers.size()) + 1, 4, 10, QChar(u'0'));
            // odd groups on Monday, Wednesday, Friday; even on Tuesday, Thursday, Saturday
            for (int day = 0; day < 6; ++day)
                p.week[size_t(day)] = (day % 2 == int(p.group % 2 == 0)) ? 1 : 0;
            if (m_rng.chance(20))
                std::fill(p.week.begin(), p.week.begin() + 6, 1);
            if (m_rng.chance(15)) {
                p.factory = QStringLiteral("Y");
                const qint64 count = std::min<qint64>(m_rng.range(6, 12), qint64(m_onSale.size()));
                for (qint64 k = 0; k < count; ++k) {
                    const Goods& g = m_goods[size_t(m_rng.pick(m_onSale))];
                    p.lastFactory[g.srl] = round10(double(g.level[size_t(p.level - 71)]) * 0.97);
                }
            }
            if (m_rng.chance(12)) {
                p.discountCheck = QStringLiteral("Y");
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

qint64 Generator::priceFor(const Partner& p, const Goods& g) const
{
    if (p.factory == u"Y")
        if (auto it = p.lastFactory.find(g.srl); it != p.lastFactory.end())
            return it->second;
    const qint64 index = p.level >= 71 && p.level <= 80 ? p.level - 71 : 9;
    qint64 price = g.level[size_t(index)];
    if (auto it = p.discounts.find(g.item); it != p.discounts.end() && it->second > 0)
        price -= qint64(double(price) * double(it->second) / 100.0 + 0.5);
    return price;
}

std::vector<Line> Generator::pickLines(const Partner& p, int count, qint64 lineState)
{
    std::vector<Line> lines;
    count = std::min<int>(count, int(m_onSale.size()));
    std::vector<qint64> taken;
    while (int(lines.size()) < count) {
        const qint64 gi = m_rng.pick(m_onSale);
        if (std::find(taken.begin(), taken.end(), gi) != taken.end())
            continue;
        taken.push_back(gi);
        const Goods& g = m_goods[size_t(gi)];
        Line l;
        l.goods = gi;
        if (g.deliveryUnit == u"box")
            l.qty = g.boxIn * m_rng.range(1, 3);
        else if (g.deliveryUnit == u"ball")
            l.qty = g.ballIn * m_rng.range(1, 4);
        else
            l.qty = m_rng.range(1, 24);
        l.price = priceFor(p, g);
        l.state = lineState;
        l.cost = g.purchase;
        lines.push_back(l);
    }
    return lines;
}

const Partner& Generator::randomCustomer(std::vector<qint64>* used)
{
    for (int attempt = 0; used && attempt < 50; ++attempt) {
        const qint64 c = m_rng.pick(m_customers);
        if (std::find(used->begin(), used->end(), c) == used->end()) {
            used->push_back(c);
            return m_partners[size_t(c)];
        }
    }
    return m_partners[size_t(m_rng.pick(m_customers))];
}

void Generator::makePurchases()
{
    if (m_suppliers.empty() || m_goods.empty())
        return;
    for (qint64 d = 20; d >= 1; --d) {
        const int count = d % 3 == 0 ? 2 : 1;
        for (int k = 0; k < count; ++k) {
            Purchase pu;
            pu.at = QDateTime(m_today.addDays(-d), QTime(8 + k * 2, 10 + int(d % 40)));
            pu.member = m_partners[size_t(m_suppliers[size_t(d + k) % m_suppliers.size()])].srl;
            pu.buyType = (d == 6 && k == 1) ? 1 : 0;
            std::vector<qint64> own;
            for (const Goods& g : m_goods)
                if (g.supplier == pu.member)
                    own.push_back(g.srl - 1);
            if (own.size() < 3)
                for (qint64 gi = 0; gi < qint64(m_goods.size()) && own.size() < 12; ++gi)
                    own.push_back(gi);
            const qint64 lines =
                std::min<qint64>(pu.buyType == 1 ? 1 : m_rng.range(3, 8), qint64(own.size()));
            std::vector<qint64> taken;
            while (qint64(pu.items.size()) < lines) {
                const qint64 gi = m_rng.pick(own);
                if (std::find(taken.begin(), taken.end(), gi) != taken.end())
                    continue;
                taken.push_back(gi);
                const Goods& g = m_goods[size_t(gi)];
                const qint64 qty = pu.buyType == 1 ? m_rng.range(1, 6) : g.boxIn * m_rng.range(2, 10);
                const qint64 price =
                    round10(double(g.purchase) * (0.97 + 0.06 * double(m_rng.range(0, 100)) / 100.0));
                // Older lots are mostly sold already; what remains is what picking takes first.
                const qint64 left = pu.buyType == 1 ? 0
                                    : d > 12        ? qty * m_rng.range(0, 30) / 100
                                                    : qty * m_rng.range(40, 100) / 100;
                pu.items.push_back({gi, qty, price, left});
            }
            m_purchases.push_back(std::move(pu));
        }
    }
    // Purchase numbers restart every day, in time order.
    std::map<QDate, qint64> perDay;
    for (Purchase& pu : m_purchases)
        pu.buyNo = ++perDay[pu.at.date()];
    for (const Purchase& pu : m_purchases)
        if (pu.buyType == 0)
            for (const auto& it : pu.items) {
                Goods& g = m_goods[size_t(it.goods)];
                g.lastPurchasePrice = it.price;
                g.lastPurchaseDate = ymd(pu.at.date());
            }
}

void Generator::makeOrders()
{
    if (m_customers.empty() || m_onSale.empty())
        return;
    // Delivered orders of the last two weeks, a return among them now and then.
    static const qint64 types[] = {2, 3, 4, 1, 5};
    int t = 0;
    for (qint64 d = 14; d >= 1; --d) {
        for (int k = 0; k < 3; ++k) {
            Order o;
            o.at =
                QDateTime(m_today.addDays(-d), QTime(9 + k * 2, 30 + int(d % 20), int(m_rng.range(0, 59))));
            o.delivered = true;
            o.deliveredAt = o.at.addSecs(150 * 60);
            o.saleType = (k == 2 && (d == 4 || d == 9)) ? 1 : 0;
            o.orderType = o.saleType == 1 ? 2 : types[t++ % 5];
            o.state = 3;
            o.deliveryNo = o.saleType == 1 ? 0 : k + 1;
            o.staff = o.orderType == 2 || o.orderType == 3 ? m_rng.range(2, 4) : 0;
            o.deliveryStaff = o.saleType == 1 ? o.staff : 5;
            o.checkState = d >= 2 ? 2 : 0;
            const Partner& p = randomCustomer();
            o.member = p.srl;
            o.lines = pickLines(p, int(m_rng.range(2, 7)), 2);
            for (Line& l : o.lines) {
                if (o.saleType == 1)
                    l.delivered = 0;
                else
                    l.delivered = m_rng.chance(10) ? std::max<qint64>(0, l.qty - m_rng.range(1, 3)) : l.qty;
            }
            m_orders.push_back(std::move(o));
        }
    }
    // Today's orders stay on today also just after midnight: their offsets shrink to fit.
    const qint64 sinceMidnight = QTime(0, 0).secsTo(m_now.time());
    auto earlierToday = [&](qint64 seconds) {
        constexpr qint64 span = 7 * 3600 + 60; // the largest offset used below, and a minute
        return m_now.addSecs(-qint64(double(seconds) * std::min(1.0, double(sinceMidnight) / double(span))));
    };
    // Two of today's orders are already out.
    for (int k = 0; k < 2; ++k) {
        Order o;
        o.at = earlierToday(7 * 3600 - k * 1800);
        o.delivered = true;
        o.deliveredAt = earlierToday(4 * 3600 - k * 1800);
        o.orderType = k == 0 ? 3 : 2;
        o.state = 3;
        o.deliveryNo = k + 1;
        o.staff = 3;
        o.deliveryStaff = 5;
        const Partner& p = randomCustomer();
        o.member = p.srl;
        o.lines = pickLines(p, int(m_rng.range(2, 5)), 2);
        for (Line& l : o.lines)
            l.delivered = l.qty;
        m_orders.push_back(std::move(o));
    }
    // Open orders of every channel and state.
    struct OpenDef
    {
        int daysBack, minutesBack;
        qint64 orderType, saleType, state;
        int picked; // 0 none, 1 some, 2 all lines
    };
    static const OpenDef open[] = {
        {1, 300, 2, 0, 1, 0}, {1, 180, 4, 0, 0, 0}, {0, 400, 2, 0, 2, 1}, {0, 380, 3, 0, 2, 0},
        {0, 350, 4, 0, 2, 2}, {0, 300, 2, 0, 1, 0}, {0, 260, 3, 0, 1, 0}, {0, 220, 3, 1, 1, 0},
        {0, 180, 5, 0, 1, 0}, {0, 150, 1, 0, 1, 0}, {0, 120, 4, 0, 0, 0}, {0, 90, 1, 0, 0, 0},
        {0, 45, 4, 0, 0, 0},  {0, 20, 2, 0, 1, 0},
    };
    std::vector<qint64> used;
    qint64 sequence = 0;
    for (const OpenDef& def : open) {
        Order o;
        o.at = def.daysBack == 0 ? earlierToday(qint64(def.minutesBack) * 60)
                                 : QDateTime(m_today.addDays(-def.daysBack), QTime(20, 0))
                                       .addSecs(-qint64(def.minutesBack) * 60);
        o.orderType = def.orderType;
        o.saleType = def.saleType;
        o.state = def.state;
        o.deliveryNo = def.state == 2 ? ++sequence : 0;
        o.staff = def.orderType == 2 || def.orderType == 3 ? m_rng.range(2, 4) : 0;
        const Partner& p = randomCustomer(&used);
        o.member = p.srl;
        // Lines typed in the office are to be picked (1); device and outside orders start at 0.
        o.lines = pickLines(p, int(m_rng.range(2, 8)), def.orderType == 2 ? 1 : 0);
        for (size_t i = 0; i < o.lines.size(); ++i) {
            Line& l = o.lines[i];
            if (def.picked == 2 || (def.picked == 1 && i % 2 == 0)) {
                l.state = 2;
                l.delivered = i == 0 && l.qty > 1 ? l.qty - 1 : l.qty;
            }
        }
        m_orders.push_back(std::move(o));
    }
}

void Generator::numberOrders()
{
    std::vector<Order*> byTime;
    for (Order& o : m_orders)
        byTime.push_back(&o);
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const Order* a, const Order* b) { return a->at < b->at; });
    std::map<QDate, qint64> perDay;
    for (Order* o : byTime)
        o->saleNo = ++perDay[o->at.date()];
}

void Generator::makeLedgers()
{
    std::vector<Movement> moves;
    int seq = 0;
    for (const Order& o : m_orders) {
        if (!o.delivered)
            continue;
        Movement mv;
        mv.at = o.deliveredAt;
        mv.seq = seq++;
        mv.kind = o.saleType == 1 ? Movement::Return : Movement::Sale;
        mv.member = o.member;
        for (const Line& l : o.lines)
            mv.amount += l.price * (o.saleType == 1 ? l.qty : l.delivered);
        mv.saleNo = o.saleNo;
        mv.regdate = ymd(o.at.date());
        mv.regtime = hms(o.at.time());
        mv.staff = o.deliveryStaff;
        moves.push_back(mv);
    }
    for (qint64 d : {13, 10, 7, 5, 3, 1}) {
        Movement mv;
        mv.at = QDateTime(m_today.addDays(-d), QTime(19, 0));
        mv.seq = seq++;
        mv.kind = Movement::Checkpoint;
        moves.push_back(mv);
    }
    std::sort(moves.begin(), moves.end(), [](const Movement& a, const Movement& b) {
        return a.at != b.at ? a.at < b.at : a.seq < b.seq;
    });

    QHash<qint64, qint64> balance;
    auto partner = [&](qint64 srl) -> Partner& { return m_partners[size_t(srl - 1)]; };
    for (const Movement& mv : moves) {
        if (mv.kind != Movement::Checkpoint) {
            Ledger l;
            l.srl = qint64(m_saleLedger.size()) + 1;
            l.regdate = mv.regdate;
            l.regtime = mv.regtime;
            l.saleNo = mv.saleNo;
            l.member = mv.member;
            l.total = balance.value(mv.member);
            l.amount = mv.amount;
            l.end = mv.kind == Movement::Sale ? l.total + mv.amount : l.total - mv.amount;
            l.datatype = mv.kind == Movement::Sale ? 0 : 1;
            l.saveDate = ymd(mv.at.date());
            l.saveTime = hms(mv.at.time());
            l.staff = mv.staff;
            balance[mv.member] = l.end;
            partner(mv.member).lastOrderDate = dashed(mv.at.date());
            m_saleLedger.push_back(l);
            continue;
        }
        // Collections: some partners pay off what they owe, some part of it.
        int second = 0;
        for (qint64 c : m_customers) {
            const qint64 srl = m_partners[size_t(c)].srl;
            const qint64 owed = balance.value(srl);
            if (owed < 1000 || !m_rng.chance(45))
                continue;
            qint64 pay = 0, discount = 0;
            if (m_rng.chance(50)) {
                pay = owed / 1000 * 1000;
                discount = owed - pay; // the odd won are waived
            } else {
                pay = std::max<qint64>(1000, owed * m_rng.range(30, 80) / 100 / 1000 * 1000);
            }
            const QDateTime at = mv.at.addSecs(second++);
            Ledger l;
            l.srl = qint64(m_saleLedger.size()) + 1;
            l.regdate = ymd(at.date());
            l.regtime = hms(at.time());
            l.member = srl;
            l.total = owed;
            l.pay = pay;
            l.discount = discount;
            l.end = owed - pay - discount;
            l.datatype = 2;
            l.saveDate = l.regdate;
            l.saveTime = l.regtime;
            l.staff = 3;
            balance[srl] = l.end;
            Partner& p = partner(srl);
            p.lastPayPrice = pay;
            p.lastPayDate = dashed(at.date());
            m_saleLedger.push_back(l);
        }
    }

    // Suppliers: purchases raise what the centre owes them, payments settle it.
    std::vector<std::pair<QDateTime, const Purchase*>> buys;
    for (const Purchase& pu : m_purchases)
        buys.push_back({pu.at.addSecs(90 * 60), &pu});
    std::stable_sort(buys.begin(), buys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const QDateTime payDays[] = {QDateTime(m_today.addDays(-8), QTime(18, 0)),
                                 QDateTime(m_today.addDays(-2), QTime(18, 0))};
    size_t next = 0;
    auto payOut = [&](const QDateTime& at) {
        int second = 0;
        for (qint64 s : m_suppliers) {
            const qint64 srl = m_partners[size_t(s)].srl;
            const qint64 owed = balance.value(srl);
            if (owed <= 0 || !m_rng.chance(70))
                continue;
            const QDateTime when = at.addSecs(second++);
            Ledger l;
            l.srl = qint64(m_buyLedger.size()) + 1;
            l.regdate = ymd(when.date());
            l.regtime = hms(when.time());
            l.member = srl;
            l.total = owed;
            l.pay = owed;
            l.end = 0;
            l.datatype = 2;
            l.saveDate = l.regdate;
            l.saveTime = l.regtime;
            l.staff = 2;
            balance[srl] = 0;
            Partner& p = partner(srl);
            p.lastPayPrice = owed;
            p.lastPayDate = dashed(when.date());
            m_buyLedger.push_back(l);
        }
    };
    for (const auto& [at, pu] : buys) {
        while (next < std::size(payDays) && payDays[next] < at)
            payOut(payDays[next++]);
        qint64 amount = 0;
        for (const auto& it : pu->items)
            amount += it.price * it.qty;
        Ledger l;
        l.srl = qint64(m_buyLedger.size()) + 1;
        l.regdate = ymd(pu->at.date());
        l.regtime = hms(pu->at.time());
        l.saleNo = pu->buyNo;
        l.member = pu->member;
        l.total = balance.value(pu->member);
        l.amount = amount;
        l.end = pu->buyType == 1 ? l.total - amount : l.total + amount;
        l.datatype = pu->buyType;
        l.saveDate = ymd(at.date());
        l.saveTime = hms(at.time());
        l.staff = 2;
        balance[pu->member] = l.end;
        m_buyLedger.push_back(l);
    }
    while (next < std::size(payDays))
        payOut(payDays[next++]);

    for (Partner& p : m_partners)
        p.totalTab = balance.value(p.srl);
}

void Generator::write(Database& db, const QString& partnerHash)
{
    auto staffName = [](qint64 srl) {
        return srl >= 1 && srl <= kStaffCount ? u8(kStaff[srl - 1].name) : QString();
    };

    {
        Inserter menu(db, "menu", {"menu_srl", "title", "orderlist"});
        qint64 n = 0;
        for (const CategoryDef& c : catalogue()) {
            ++n;
            menu.add({n, u8(c.title), n});
        }
        Inserter item(db, "menu_item", {"menu_item_srl", "menu_srl", "name", "orderlist"});
        qint64 order = 0, lastMenu = 0;
        for (const Subcategory& sc : m_items) {
            order = sc.menu == lastMenu ? order + 1 : 1;
            lastMenu = sc.menu;
            item.add({sc.srl, sc.menu, u8(sc.def->name), order});
        }
        Inserter maker(db, "maker", {"maker_srl", "name"});
        for (int i = 0; i < kMakerCount; ++i)
            maker.add({qint64(i + 2), u8(kMakers[i])});
        Inserter group(db, "member_group", {"member_group_srl", "group_name", "group_type"});
        for (int i = 0; i < kGroupCount; ++i)
            group.add({qint64(i + 1), u8(kGroups[i].name), kGroups[i].type});
        Inserter zip(db, "zipcode",
                     {"zipcode", "sido", "gugun", "dong", "ri", "bldg", "st_bunji", "ed_bunji"});
        for (const ZipDef& z : kZipcodes)
            zip.add({u8(z.zipcode), u8(z.sido), u8(z.gugun), u8(z.dong), u8(z.ri), u8(z.bldg), u8(z.stBunji),
                     u8(z.edBunji)});
        for (Inserter* i : {&menu, &item, &maker, &group, &zip})
            i->finish();
    }

    {
        // The values below line up with these columns.
        // clang-format off
        Inserter goods(db, "goods", {
            "goods_srl",      "menu_srl",       "menu_item_srl",  "goods_name",    "maker_srl",
            "member_srl",     "standard_size",  "unit",           "ea_barcode",    "ball_barcode",
            "ball_in_ea",     "box_barcode",    "box_in_ea",      "system_stock",  "regdate",
            "standard_price", "consumer_price", "purchase_price", "sale_stop",     "vat_type",
            "delivery_unit",  "delivery_ea",    "rack_col",       "rack_row",      "type_new",
            "type_event",     "last_purchase_price", "last_purchase_date"});
        // clang-format on
        Inserter price(db, "goods_price",
                       {"goods_srl", "company_price1", "company_price2", "company_price3", "company_price4",
                        "company_price5", "company_price6", "company_price7", "company_price8",
                        "company_price9", "company_price10", "consumer_price8", "consumer_price9",
                        "consumer_price10"});
        for (const Goods& g : m_goods) {
            // clang-format off
            goods.add({
                g.srl,          g.menu,         g.item,         g.name,         g.maker,
                g.supplier,     g.size,         g.unit,         g.ea,           g.ball,
                g.ballIn,       g.box,          g.boxIn,        g.stock,        g.regdate,
                g.standard,     g.consumer,     g.purchase,     g.saleStop,     g.vat,
                g.deliveryUnit, g.deliveryEa,   g.rackCol,      g.rackRow,      g.typeNew,
                g.typeEvent,    g.lastPurchasePrice, g.lastPurchaseDate});
            // clang-format on
            const auto& lv = g.level;
            price.add({g.srl, lv[0], lv[1], lv[2], lv[3], lv[4], lv[5], lv[6], lv[7], lv[8], lv[9],
                       g.online[0], g.online[1], g.online[2]});
        }
        goods.finish();
        price.finish();
    }

    {
        // The values below line up with these columns.
        // clang-format off
        Inserter member(db, "member", {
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
        Inserter discount(db, "menu_item_discount", {"menu_srl", "menu_item_srl", "member_srl", "discount"});
        Inserter factory(db, "last_factory", {"member_srl", "goods_srl", "factory_price"});
        for (const Partner& p : m_partners) {
            for (const auto& [item, rate] : p.discounts)
                discount.add({p.discountMenu, item, p.srl, QString::number(rate)});
            for (const auto& [goods, price] : p.lastFactory)
                factory.add({p.srl, goods, price});
        }
        for (Inserter* i : {&member, &discount, &factory})
            i->finish();
    }

    {
        Inserter master(db, "buy_master",
                        {"regdate", "regtime", "buy_no", "buy_name", "member_srl", "buy_price",
                         "discount_price", "buy_type", "delivery_state", "delivery_date", "delivery_time",
                         "officeman_srl", "officeman_name"});
        Inserter detail(db, "buy_detail",
                        {"regdate", "buy_no", "detail_no", "goods_srl", "goods_name", "standard_size", "unit",
                         "standard_price", "order_price", "order_quantity", "delivery_price",
                         "delivery_quantity", "box_in_ea", "ball_in_ea", "out_quantity"});
        for (const Purchase& pu : m_purchases) {
            const QString date = ymd(pu.at.date());
            const QDateTime in = pu.at.addSecs(90 * 60);
            qint64 total = 0, n = 0;
            for (const auto& it : pu.items) {
                const Goods& g = m_goods[size_t(it.goods)];
                total += it.price * it.qty;
                detail.add({date, pu.buyNo, ++n, g.srl, g.name, g.size, g.unit, g.standard, it.price, it.qty,
                            it.price, it.qty, g.boxIn, g.ballIn, it.out});
            }
            const QString first = m_goods[size_t(pu.items.front().goods)].name;
            const QString name =
                pu.items.size() > 1 ? first + QStringLiteral(" 외 %1건").arg(pu.items.size() - 1) : first;
            master.add({date, hms(pu.at.time()), pu.buyNo, name, pu.member, total, qint64(0), pu.buyType,
                        qint64(3), ymd(in.date()), hms(in.time()), qint64(2), staffName(2)});
        }
        master.finish();
        detail.finish();
    }

    {
        Inserter doneMaster(db, "sale_master",
                            {"regdate",        "regtime",       "sale_no",         "sale_name",
                             "member_srl",     "order_type",    "sale_price",      "discount_price",
                             "delivery_price", "sale_type",     "delivery_state",  "delivery_no",
                             "delivery_date",  "delivery_time", "discount_check",  "factory_type",
                             "order_mansrl",   "order_manname", "delivery_mansrl", "delivery_manname"});
        Inserter doneDetail(db, "sale_detail",
                            {"regdate",           "regtime",        "sale_no",        "goods_srl",
                             "ea_barcode",        "goods_name",     "standard_size",  "unit",
                             "ball_in_ea",        "box_in_ea",      "order_quantity", "order_price",
                             "delivery_quantity", "delivery_price", "delivery_state", "detail_no",
                             "sale_type",         "delivery_unit",  "delivery_ea",    "standard_price",
                             "officeman_srl",     "man_name",       "purchase_price", "check_state"});
        Inserter openMaster(db, "sale_master_tmp",
                            {"regdate", "regtime", "sale_no", "sale_name", "member_srl", "order_type",
                             "sale_price", "discount_price", "delivery_price", "sale_type", "delivery_state",
                             "delivery_no", "delivery_date", "delivery_time", "discount_check",
                             "factory_type", "order_mansrl", "order_manname"});
        Inserter openDetail(db, "sale_detail_tmp",
                            {"regdate",           "regtime",        "sale_no",        "goods_srl",
                             "ea_barcode",        "goods_name",     "standard_size",  "unit",
                             "ball_in_ea",        "box_in_ea",      "order_quantity", "order_price",
                             "delivery_quantity", "delivery_price", "delivery_state", "detail_no",
                             "sale_type",         "delivery_unit",  "delivery_ea",    "standard_price",
                             "officeman_srl",     "man_name"});
        std::map<QString, qint64> lastNumber;
        for (const Order& o : m_orders) {
            const Partner& p = m_partners[size_t(o.member - 1)];
            const QString date = ymd(o.at.date());
            const QString time = hms(o.at.time());
            lastNumber[date] = std::max(lastNumber[date], o.saleNo);
            qint64 total = 0, delivered = 0, n = 0;
            for (const Line& l : o.lines) {
                const Goods& g = m_goods[size_t(l.goods)];
                total += l.price * l.qty;
                delivered += l.price * l.delivered;
                ++n;
                if (o.delivered)
                    doneDetail.add({date,
                                    time,
                                    o.saleNo,
                                    g.srl,
                                    g.ea,
                                    g.name,
                                    g.size,
                                    g.unit,
                                    g.ballIn,
                                    g.boxIn,
                                    l.qty,
                                    l.price,
                                    // a return keeps its amounts in the delivered columns
                                    o.saleType == 1 ? l.qty : l.delivered,
                                    l.price,
                                    qint64(2),
                                    n,
                                    qint64(0),
                                    g.deliveryUnit,
                                    g.deliveryEa,
                                    g.standard,
                                    o.deliveryStaff,
                                    staffName(o.deliveryStaff),
                                    o.saleType == 1 ? l.price : l.cost,
                                    o.checkState});
                else {
                    // PDA lines carry the order's kind; picked lines name the picker.
                    const qint64 lineStaff = l.state == 2 ? 5 : o.staff;
                    openDetail.add({date,
                                    time,
                                    o.saleNo,
                                    g.srl,
                                    g.ea,
                                    g.name,
                                    g.size,
                                    g.unit,
                                    g.ballIn,
                                    g.boxIn,
                                    l.qty,
                                    l.price,
                                    l.delivered,
                                    l.state == 2 ? l.price : qint64(0),
                                    l.state,
                                    n,
                                    o.orderType == 3 ? o.saleType : qint64(0),
                                    g.deliveryUnit,
                                    g.deliveryEa,
                                    g.standard,
                                    lineStaff,
                                    staffName(lineStaff)});
                }
            }
            const QString first = m_goods[size_t(o.lines.front().goods)].name;
            QString name = first;
            if (o.lines.size() > 1)
                name += (o.orderType == 2 ? QStringLiteral("외 %1건") : QStringLiteral(" 외 %1건"))
                            .arg(o.lines.size() - 1);
            if (o.delivered) {
                const bool isReturn = o.saleType == 1;
                doneMaster.add({date,
                                time,
                                o.saleNo,
                                name,
                                o.member,
                                o.orderType,
                                total,
                                qint64(0),
                                isReturn ? total : delivered,
                                o.saleType,
                                qint64(3),
                                o.deliveryNo,
                                ymd(o.deliveredAt.date()),
                                hms(o.deliveredAt.time()),
                                isReturn ? QStringLiteral("N") : p.discountCheck,
                                isReturn ? QStringLiteral("N") : p.factory,
                                o.staff,
                                staffName(o.staff),
                                o.deliveryStaff,
                                staffName(o.deliveryStaff)});
            } else {
                openMaster.add({date, time, o.saleNo, name, o.member, o.orderType, total, qint64(0),
                                qint64(0), o.saleType, o.state, o.deliveryNo, QString(), QString(),
                                p.discountCheck, p.factory, o.staff, staffName(o.staff)});
            }
        }
        Inserter counter(db, "sale_statement_tmp", {"regdate", "sale_no"});
        for (const auto& [date, number] : lastNumber)
            counter.add({date, number});
        for (Inserter* i : {&doneMaster, &doneDetail, &openMaster, &openDetail, &counter})
            i->finish();
    }

    {
        Inserter sale(db, "sale_settlement",
                      {"settlement_srl", "regdate", "regtime", "sale_no", "member_srl", "total_tab",
                       "sale_price", "pay_price", "discount_price", "end_total_tab", "datatype",
                       "save_regdate", "save_regtime", "note1", "officeman_srl", "officeman_name"});
        Inserter buy(db, "buy_settlement",
                     {"settlement_srl", "regdate", "regtime", "buy_no", "member_srl", "total_tab",
                      "buy_price", "pay_price", "discount_price", "end_total_tab", "datatype", "save_regdate",
                      "save_regtime", "note1", "officeman_srl", "officeman_name"});
        for (const Ledger& l : m_saleLedger)
            sale.add({l.srl, l.regdate, l.regtime, l.saleNo, l.member, l.total, l.amount, l.pay, l.discount,
                      l.end, l.datatype, l.saveDate, l.saveTime, QString(), l.staff, staffName(l.staff)});
        for (const Ledger& l : m_buyLedger)
            buy.add({l.srl, l.regdate, l.regtime, l.saleNo, l.member, l.total, l.amount, l.pay, l.discount,
                     l.end, l.datatype, l.saveDate, l.saveTime, QString(), l.staff, staffName(l.staff)});
        sale.finish();
        buy.finish();
    }
}

void Generator::fill(DemoResult& r) const
{
    r.goods = int(m_goods.size());
    r.suppliers = int(m_suppliers.size());
    r.customers = int(m_partners.size() - m_suppliers.size());
    r.groups = kGroupCount;
    r.zipcodes = kZipCount;
    for (const Order& o : m_orders)
        ++(o.delivered ? r.deliveredOrders : r.openOrders);
    r.purchases = int(m_purchases.size());
    r.saleSettlements = int(m_saleLedger.size());
    r.buySettlements = int(m_buyLedger.size());
    r.partnerPassword = u8(kPartnerPassword);
    for (qint64 c : m_customers) {
        if (r.samplePartnerIds.size() == 3)
            break;
        r.samplePartnerIds << m_partners[size_t(c)].id;
    }
}

qint64 countRows(Database& db, const char* table, const char* condition = nullptr)
{
    QString sql = QStringLiteral(R"(SELECT COUNT(*) FROM "%1")").arg(QString::fromLatin1(table));
    if (condition)
        sql += QStringLiteral(" WHERE ") + QString::fromLatin1(condition);
    return db.QueryValue(sql, {}).toLongLong();
}

} // namespace

int gtinCheckDigit(const QString& digits)
{
    // Weights 3, 1, 3, ... from the rightmost digit.
    int sum = 0;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i)
        sum += digits[n - 1 - i].digitValue() * (i % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

DemoResult loadDemoData(Database& db, const DemoSize& size, bool force)
{
    DemoResult r;
    if (size.goods < 1 || size.partners < 1) {
        r.refused = QStringLiteral("품목 수와 거래처 수는 1 이상이어야 합니다.");
        return r;
    }
    Transaction tx(db);

    static const char* const orderTables[] = {"sale_master_tmp", "sale_detail_tmp", "sale_master",
                                              "sale_detail",     "sale_settlement", "buy_master",
                                              "buy_detail",      "buy_settlement",  "sale_statement_tmp"};
    for (const char* t : orderTables)
        if (const qint64 n = countRows(db, t)) {
            r.refused = QStringLiteral("주문/매입/거래 자료가 이미 있어(%1 %2건) 데모 자료를 넣지 않습니다.")
                            .arg(QString::fromLatin1(t))
                            .arg(n);
            return r;
        }
    struct Master
    {
        const char* table;
        const char* condition; // rows the defaults create stay
    };
    static const Master masters[] = {{"goods", nullptr},          {"goods_price", nullptr},
                                     {"member", nullptr},         {"member_group", "member_group_srl <> 0"},
                                     {"menu", nullptr},           {"menu_item", nullptr},
                                     {"maker", "maker_srl <> 1"}, {"menu_item_discount", nullptr},
                                     {"last_factory", nullptr},   {"officeman", nullptr},
                                     {"zipcode", nullptr}};
    QStringList present;
    for (const Master& m : masters)
        if (const qint64 n = countRows(db, m.table, m.condition))
            present << QStringLiteral("%1 %2건").arg(QString::fromLatin1(m.table)).arg(n);
    if (!present.isEmpty() && !force) {
        r.refused = QStringLiteral("자료가 이미 있습니다 (%1). 바꾸려면 --force를 쓰세요.")
                        .arg(present.join(QStringLiteral(", ")));
        return r;
    }
    for (const Master& m : masters)
        db.ExecCommand(
            QStringLiteral(R"(DELETE FROM "%1")").arg(QString::fromLatin1(m.table)) +
            (m.condition ? QStringLiteral(" WHERE ") + QString::fromLatin1(m.condition) : QString()));

    const QDateTime now = db.serverNow();
    Generator gen(size, now);
    gen.build();

    // Every demo partner has the same published password, so one salted hash serves them
    // all: hashing thousands of copies would cost seconds and protect nothing.
    const QString partnerHash = hashPassword(u8(kPartnerPassword));

    createStandardLevels(db);
    if (!countRows(db, "member_level", "member_level_srl = 112 AND user_type = 1"))
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "member_level" (member_level_srl, name, user_type)
                                        VALUES (112, :vname, 1))"),
                       {{"vname", QStringLiteral("직거래 입고처")}});
    if (!countRows(db, "maker", "maker_srl = 1"))
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "maker" (maker_srl, name) VALUES (1, :vname))"),
                       {{"vname", QStringLiteral("제조사분류안됨")}});
    if (!countRows(db, "member_group", "member_group_srl = 0"))
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "member_group" (member_group_srl, group_name, group_type)
                                        VALUES (0, :vname, 2))"),
                       {{"vname", QStringLiteral("그룹 미설정")}});
    if (!countRows(db, "Tshop_setup"))
        saveShop(db, {QStringLiteral("Velmora 물류센터"), QStringLiteral("031-777-0100"),
                      QStringLiteral("홍성민"), QStringLiteral("1248100998"), QStringLiteral("031-777-0109"),
                      QStringLiteral("445390"), QStringLiteral("경기 화성시 병점동 123-4"),
                      QStringLiteral("도소매"), QStringLiteral("식품, 생활용품")});

    {
        QStringList staffPasswords;
        for (const StaffDef& s : kStaff)
            staffPasswords << u8(s.password);
        const QStringList staffHashes = hashPasswords(staffPasswords);
        Inserter staff(db, "officeman",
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

    gen.write(db, partnerHash);
    gen.fill(r);
    tx.commit();
    return r;
}

} // namespace velmora
