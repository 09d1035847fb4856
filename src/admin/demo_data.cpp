/*
 * Loads the demo data set into a database, or refuses and says why. loadDemoData() first checks
 * the sizes, the trade tables and the master tables, then clears the master tables and puts back
 * the default rows that are absent. A Generator builds its rows in memory before writing them, and
 * its fill() reports the counts. Deletes and inserts share one transaction, so they take effect
 * together at the commit.
 */
#include "admin/demo_data.h"

#include "admin/admin_tasks.h"
#include "admin/demo_data_parts.h"
#include "core/password.h"

namespace velmora {

namespace demo {

// The order matters: goods are dealt out over the subcategories, so these come first. The steps
// also share one random sequence, so moving a step that draws from it changes the data of the
// later ones.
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

void Generator::write(Database& db, const QString& partnerHash)
{
    writeCatalogue(db);
    writePeople(db, partnerHash);
    writeTrade(db);
}

// Customers are the partners who are not suppliers, approved or not, while the sample ids come
// from m_customers and so name approved ones only. There are at most three, fewer in a small set.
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

} // namespace demo

namespace {

// Table and condition become part of the SQL text, as a table name cannot be bound as a value.
// Pass only constants from the code.
qint64 countRows(Database& db, const char* table, const char* condition = nullptr)
{
    QString sql = QStringLiteral(R"(SELECT COUNT(*) FROM "%1")").arg(QString::fromLatin1(table));
    if (condition)
        sql += QStringLiteral(" WHERE ") + QString::fromLatin1(condition);
    return db.QueryValue(sql, {}).toLongLong();
}

} // namespace

using namespace demo;

int gtinCheckDigit(const QString& digits)
{
    // Weights 3, 1, 3, ... from the rightmost digit.
    int sum = 0;
    const qsizetype n = digits.size();
    // Counting from the right keeps each digit's weight when a pack digit is put in front, so the
    // bodies of 12 and 13 digits both work.
    for (qsizetype i = 0; i < n; ++i)
        sum += digits[n - 1 - i].digitValue() * (i % 2 == 0 ? 3 : 1);
    // A sum of 59 gives 1. The outer remainder is for sums that end in 0, where 10 - 0 must become
    // 0 and not a two-digit 10.
    return (10 - sum % 10) % 10;
}

DemoResult loadDemoData(Database& db, const DemoSize& size, bool force)
{
    DemoResult r;
    if (size.goods < 1 || size.partners < 1) {
        r.refused = QStringLiteral("품목 수와 거래처 수는 1 이상이어야 합니다.");
        return r;
    }
    // The refusals below return before anything has been written.
    Transaction tx(db);

    static const char* const orderTables[] = {"sale_master_tmp", "sale_detail_tmp", "sale_master",
                                              "sale_detail",     "sale_settlement", "buy_master",
                                              "buy_detail",      "buy_settlement",  "sale_statement_tmp"};
    // Checked whatever `force` says: orders and purchases refer to goods by number, and replacing
    // the goods would leave those numbers pointing at other items.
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
    // The same condition counts and deletes, so group 0 and maker 1 neither cause a refusal nor
    // get removed. A table without a condition is emptied completely.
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

    // Dates count back from the server's clock, not from that of the machine running the load.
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
    // Maker 1 and group 0 survive the deletes above, so they are inserted only when absent; a
    // second insert would double them or fail.
    if (!countRows(db, "maker", "maker_srl = 1"))
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "maker" (maker_srl, name) VALUES (1, :vname))"),
                       {{"vname", QStringLiteral("제조사분류안됨")}});
    if (!countRows(db, "member_group", "member_group_srl = 0"))
        db.ExecCommand(QStringLiteral(R"(INSERT INTO "member_group" (member_group_srl, group_name, group_type)
                                        VALUES (0, :vname, 2))"),
                       {{"vname", QStringLiteral("그룹 미설정")}});
    // A shop that is already set up keeps its own details, even with `force`.
    if (!countRows(db, "Tshop_setup"))
        saveShop(db, {QStringLiteral("Velmora 물류센터"), QStringLiteral("031-777-0100"),
                      QStringLiteral("홍성민"), QStringLiteral("1248100998"), QStringLiteral("031-777-0109"),
                      QStringLiteral("445390"), QStringLiteral("경기 화성시 병점동 123-4"),
                      QStringLiteral("도소매"), QStringLiteral("식품, 생활용품")});

    // Gets the result because fill() sets neither the staff count nor the logins.
    Generator::writeStaff(db, r);

    gen.write(db, partnerHash);
    gen.fill(r);
    tx.commit();
    return r;
}

} // namespace velmora
