#pragma once
// The demo data's own parts, shared by its files: the seeded random numbers, the rows the
// generator makes, and the generator itself. The catalogue (categories, makers, goods) is
// made in demo_catalogue.cpp, the people (groups, postal codes, partners, staff) in
// demo_people.cpp, the trade (purchases, orders, ledgers) in demo_trade.cpp.

#include "admin/demo_data.h"

#include <QDateTime>
#include <QStringList>
#include <array>
#include <map>
#include <vector>

namespace velmora::demo {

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

inline QString u8(const char* s)
{
    return QString::fromUtf8(s);
}
inline QString ymd(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMMdd"));
}
inline QString hms(const QTime& t)
{
    return t.toString(QStringLiteral("HHmmss"));
}
inline QString dashed(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}
inline qint64 round10(double v)
{
    return std::max<qint64>(10, qint64(v / 10.0 + 0.5) * 10);
}

// The columns the demo writes of delivered orders, purchases and the ledgers: today's
// trade and the years of history before it fill the same ones.
inline constexpr const char* kSaleMasterColumns[] = {
    "regdate",        "regtime",      "sale_no",        "sale_name",       "member_srl",
    "order_type",     "sale_price",   "discount_price", "delivery_price",  "sale_type",
    "delivery_state", "delivery_no",  "delivery_date",  "delivery_time",   "discount_check",
    "factory_type",   "order_mansrl", "order_manname",  "delivery_mansrl", "delivery_manname"};
inline constexpr const char* kSaleDetailColumns[] = {
    "regdate",           "regtime",        "sale_no",        "goods_srl", "ea_barcode",     "goods_name",
    "standard_size",     "unit",           "ball_in_ea",     "box_in_ea", "order_quantity", "order_price",
    "delivery_quantity", "delivery_price", "delivery_state", "detail_no", "sale_type",      "delivery_unit",
    "delivery_ea",       "standard_price", "officeman_srl",  "man_name",  "purchase_price", "check_state"};
inline constexpr const char* kBuyMasterColumns[] = {
    "regdate",       "regtime",        "buy_no",        "buy_name",       "member_srl",
    "buy_price",     "discount_price", "buy_type",      "delivery_state", "delivery_date",
    "delivery_time", "officeman_srl",  "officeman_name"};
inline constexpr const char* kBuyDetailColumns[] = {
    "regdate",   "buy_no",         "detail_no",   "goods_srl",      "goods_name",     "standard_size",
    "unit",      "standard_price", "order_price", "order_quantity", "delivery_price", "delivery_quantity",
    "box_in_ea", "ball_in_ea",     "out_quantity"};
inline constexpr const char* kSaleLedgerColumns[] = {
    "settlement_srl", "regdate",   "regtime",        "sale_no",       "member_srl", "total_tab",
    "sale_price",     "pay_price", "discount_price", "end_total_tab", "datatype",   "save_regdate",
    "save_regtime",   "note1",     "officeman_srl",  "officeman_name"};
inline constexpr const char* kBuyLedgerColumns[] = {
    "settlement_srl", "regdate",   "regtime",        "buy_no",        "member_srl", "total_tab",
    "buy_price",      "pay_price", "discount_price", "end_total_tab", "datatype",   "save_regdate",
    "save_regtime",   "note1",     "officeman_srl",  "officeman_name"};

template <size_t N> QStringList columnNames(const char* const (&names)[N])
{
    QStringList out;
    for (const char* n : names)
        out << QString::fromLatin1(n);
    return out;
}

struct StaffDef
{
    const char *name, *password, *position, *tel, *hp;
    qint64 level;
};

inline constexpr StaffDef kStaff[] = {
    {"관리자", "123456", "관리자", "031-777-0100", "010-2000-0001", 1},
    {"김영수", "234567", "물류팀장", "031-777-0101", "010-2000-0002", 2},
    {"이지은", "345678", "사무직원", "031-777-0102", "010-2000-0003", 3},
    {"박민호", "456789", "배송기사", "031-777-0103", "010-2000-0004", 3},
    {"최서연", "567890", "피킹담당", "031-777-0104", "010-2000-0005", 3},
};
inline constexpr qint64 kStaffCount = qint64(std::size(kStaff));
inline constexpr const char* kPartnerPassword = "1111";

// The name of staff member `srl` of the demo, empty for none.
inline QString staffName(qint64 srl)
{
    return srl >= 1 && srl <= kStaffCount ? u8(kStaff[srl - 1].name) : QString();
}

// Counts for the result; the lists are in demo_people.cpp.
extern const int kGroupCount;
extern const int kZipCount;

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

// The categories with their subcategories, goods names, sizes and makers.
const std::vector<CategoryDef>& catalogue();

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
    // The staff and their logins, before the rest.
    static void writeStaff(Database& db, DemoResult& r);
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
    void writeCatalogue(Database& db);
    void writePeople(Database& db, const QString& partnerHash);
    void writeTrade(Database& db);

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

} // namespace velmora::demo
