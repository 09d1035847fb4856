/*
 * Gives the fuzz targets their shared ground: a check that ends the process, a Qt application, an
 * in-memory SQLite database with a small fixed set of rows, and rules to test afterwards. The rows
 * are built once and copied to an attached database, and an update hook then notes each main table
 * that is written to. A target calls restore() before an input, runs the code under test, and then
 * asks unchanged() or checkOpenOrders() about the result. unchanged() compares only the noted
 * tables, so it speaks of the time since the last restore().
 */
#include "fuzz_support.h"

#include "core/schema.h"
#include "orders/order_fixtures.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlRecord>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <utility>

namespace velmora::fuzz {

// Aborts instead of returning an error, because a fuzzer takes a crash as a finding and keeps the
// input. Unlike assert, it also works in builds with NDEBUG.
void check(bool ok, const char* what)
{
    if (ok)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

// QCoreApplication keeps references to argc and argv, so they are static like the application
// itself. Later calls do nothing. It must run before a database is opened, since Qt needs the
// application to load its SQL driver plugins.
void startQt()
{
    static int argc = 1;
    static char name[] = "velmora-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

namespace {

// The driver returns a QVariant that holds the pointer, so constData() is the address of a
// sqlite3* and is dereferenced once. The type name is checked first because the cast itself would
// accept any content. The handle stays the driver's and must not be closed here.
sqlite3* rawHandle(Database& db)
{
    const QVariant v = db.handle().driver()->handle();
    check(v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0, "no SQLite handle");
    return *static_cast<sqlite3* const*>(v.constData());
}

// Fills the tables with orders in several states. The open orders must start out meeting
// checkOpenOrders(), or inputs that change nothing would fail.
void buildCentre(Database& db)
{
    using namespace velmora::test;
    addStaff(db, 5, QStringLiteral("홍길동"), QStringLiteral("123456"), QStringLiteral("010-1111-2222"));
    addStaff(db, 6, QStringLiteral("김철수"), QStringLiteral("567890"), QStringLiteral("010-3333-4444"));
    addPartner(db, {.srl = 7,
                    .company = QStringLiteral("가나상회"),
                    .tel = QStringLiteral("01012345678"),
                    .password = QStringLiteral("pw"),
                    .level = 75,
                    .discountCheck = QStringLiteral("Y"),
                    .totalTab = 52000});
    // The name holds separator characters of the device text, so stored data can meet the framing
    // rules.
    addPartner(db, {.srl = 8,
                    .company = QStringLiteral("A|B^C$D상회"),
                    .tel = QStringLiteral("0311112222"),
                    .password = QStringLiteral("pw"),
                    .allow = QStringLiteral("N")});
    addGoods(db, {.srl = 1,
                  .name = QStringLiteral("새우깡"),
                  .menu = 1,
                  .menuItem = 2,
                  .ea = QStringLiteral("8801"),
                  .ball = QStringLiteral("8802"),
                  .box = QStringLiteral("8803"),
                  .ballIn = 6,
                  .boxIn = 24,
                  .stock = 500,
                  .purchasePrice = 700,
                  .prices = levelPrices(1000)});
    addGoods(db, {.srl = 2, .name = QStringLiteral("감자깡"), .stock = 40, .prices = levelPrices(2000)});
    // Besides separators, the name has a syllable that code page 949 can hold but the older KS X
    // 1001 set cannot.
    addGoods(db, {.srl = 3, .name = QStringLiteral("새우|깡$똠")});
    addDiscount(db, 1, 2, 7, QStringLiteral("10"));
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "buy_master" (regdate, buy_no, member_srl)
        VALUES ('20240201', 1, 9))"));
    db.ExecCommand(
        QStringLiteral(R"(INSERT INTO "buy_detail" (regdate, buy_no, detail_no, goods_srl, goods_name,
        delivery_price, delivery_quantity, out_quantity) VALUES ('20240201', 1, 1, 1, '새우깡', 650, 100, 20))"));
    // in picking (sequence 1): two lines, one picked
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, regtime, sale_no, sale_name,
        member_srl, order_type, sale_price, delivery_state, delivery_no)
        VALUES ('20240305', '080000', 1, '새우깡 외 1건', 7, 2, 31000, 2, 1))"));
    // 30 x 1000 and 1 x 1000 make the master row's sale_price of 31000; change them together.
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, regtime, sale_no, goods_srl,
        goods_name, box_in_ea, ball_in_ea, order_quantity, order_price, delivery_quantity, delivery_price,
        delivery_state, detail_no) VALUES
        ('20240305', '080000', 1, 1, '새우깡', 24, 6, 30, 1000, 0, 1000, 1, 1),
        ('20240305', '080000', 1, 2, '감자깡', 0, 0, 1, 1000, 1, 1000, 2, 2))"));
    // taken by PDA, waiting
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, regtime, sale_no, sale_name,
        member_srl, order_type, sale_price, delivery_state, order_mansrl, order_manname)
        VALUES ('20240305', '081000', 2, '감자깡', 7, 3, 4010, 1, 5, '홍길동'))"));
    // 2 x 2005 is the order's 4010, so the PDA orders start with no gap between lines and
    // sale_price.
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, regtime, sale_no, goods_srl,
        goods_name, order_quantity, order_price, delivery_state, detail_no)
        VALUES ('20240305', '081000', 2, 2, '감자깡', 2, 2005, 0, 1))"));
    // a return in picking
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master_tmp" (regdate, regtime, sale_no, sale_name,
        member_srl, order_type, sale_price, sale_type, delivery_state, delivery_no)
        VALUES ('20240304', '170000', 9, '새우깡', 7, 2, 5000, 1, 2, 2))"));
    // A return is held to the same sum: 5 x 1000 is its 5000.
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_detail_tmp" (regdate, regtime, sale_no, goods_srl,
        goods_name, order_quantity, order_price, sale_type, delivery_state, detail_no)
        VALUES ('20240304', '170000', 9, 1, '새우깡', 5, 1000, 1, 1, 1))"));
    // delivered, for the outbound check
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_master" (regdate, sale_no, member_srl, delivery_state,
        sale_price) VALUES ('20240302', 2, 7, 3, 10000))"));
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "sale_detail" (regdate, sale_no, goods_srl, goods_name,
        delivery_quantity, box_in_ea, ball_in_ea, delivery_price, ea_barcode, detail_no, check_state)
        VALUES ('20240302', 2, 1, '새우깡', 10, 24, 6, 500, '8801', 1, 0),
               ('20240302', 2, 2, '감자깡', 10, 0, 0, 500, '', 2, 0))"));
    db.ExecCommand(QStringLiteral(R"(INSERT INTO "Tsystem_setup" (setup_part, setup_srl, setup_key1)
        VALUES ('rackrow', '0', '6단'))"));
}

} // namespace

// The order matters: schema, rows, copy, and the hook last, so that building the centre does not
// count as a change.
FuzzDatabase::FuzzDatabase()
{
    DbConfig config;
    config.driver = QStringLiteral("QSQLITE");
    config.path = QStringLiteral(":memory:");
    config.staffKey = QByteArray(32, 'f'); // the centre's staff password key, as its key file holds it
    m_db = std::make_unique<Database>(config);
    QString error;
    check(m_db->open(&error), "cannot open the in-memory database");
    // A fixed clock makes an input give the same result on every run. It stands shortly after the
    // day's two orders of 08:00 and 08:10.
    m_db->pinClock(QDateTime(QDate(2024, 3, 5), QTime(8, 30, 15)));
    migrateSchema(*m_db);
    buildCentre(*m_db);
    // The centre's rows are kept in a database of the same connection; an input's changes
    // are undone table by table. (Copying the whole database back would make SQLite parse
    // the schema again on every input, which costs more than the input itself.)
    m_tables = schemaTables(*m_db);
    m_db->ExecCommand(QStringLiteral("ATTACH DATABASE ':memory:' AS centre"));
    // CREATE TABLE AS copies columns and rows but no keys or indexes. That is enough here, since
    // the copies are only read whole, and the column order stays the same for the SELECT * in
    // restore().
    for (const QString& table : std::as_const(m_tables))
        m_db->ExecCommand(
            QStringLiteral(R"(CREATE TABLE centre."%1" AS SELECT * FROM main."%1")").arg(table));
    // SQLite calls this for rows inserted, updated or deleted in rowid tables. The callback must
    // not use the connection, so it just notes the name. It is given this object's address, so the
    // object must stay where it is.
    sqlite3_update_hook(
        rawHandle(*m_db),
        [](void* self, int, const char* database, const char* table, sqlite3_int64) {
            // Writes to other databases of the connection, such as filling temporary tables, are
            // not changes to the centre.
            if (qstrcmp(database, "main") == 0)
                static_cast<FuzzDatabase*>(self)->m_changed.insert(QString::fromUtf8(table));
        },
        this);
}

FuzzDatabase::~FuzzDatabase() = default;

// Puts the noted tables back to their first rows and leaves the set of changes empty. Call it
// before each input.
void FuzzDatabase::restore()
{
    // An input may have stopped in the middle of a transaction; it has to end before the one below
    // begins.
    if (m_db->inTransaction())
        m_db->RollbackWork();
    // The set is taken out first because the DELETE and INSERT below fire the hook again, which
    // would add to m_changed during the loop over it.
    const QSet<QString> changed = std::exchange(m_changed, {});
    if (!changed.isEmpty()) {
        Transaction tx(*m_db);
        for (const QString& table : changed) {
            m_db->ExecCommand(QStringLiteral(R"(DELETE FROM main."%1")").arg(table));
            m_db->ExecCommand(
                QStringLiteral(R"(INSERT INTO main."%1" SELECT * FROM centre."%1")").arg(table));
        }
        tx.commit();
    }
    // VELMORA_FUZZ_VERIFY_RESTORE=1: compare every table, not only those written to.
    static const bool verify = qEnvironmentVariableIntValue("VELMORA_FUZZ_VERIFY_RESTORE") != 0;
    // unchanged() looks only at the tables in m_changed, so naming all of them makes it compare
    // the whole centre.
    m_changed = verify ? QSet<QString>(m_tables.cbegin(), m_tables.cend()) : QSet<QString>();
    check(!verify || unchanged(), "the centre was not restored");
    m_changed.clear();
}

// True when the noted tables hold the same rows as their copies. The hook also notes writes that
// are rolled back later, so a noted table may well be equal; the comparison decides.
bool FuzzDatabase::unchanged()
{
    // A row in one and not in the other, either way round.
    const QString differ =
        QStringLiteral(R"(SELECT 1 FROM (SELECT * FROM main."%1" EXCEPT SELECT * FROM centre."%1")
        UNION ALL SELECT 1 FROM (SELECT * FROM centre."%1" EXCEPT SELECT * FROM main."%1") LIMIT 1)");
    for (const QString& table : std::as_const(m_changed))
        if (m_db->select(differ.arg(table)).next())
            return false;
    return true;
}

// Adds up the lines of each open order and compares them with its sale_price. Orders other than
// PDA ones must match exactly. For PDA orders the differences are summed over all orders and must
// equal pdaDiscounts: lines of 4010 against a sale_price of 4000 add 10.
void FuzzDatabase::checkOpenOrders(__int128 pdaDiscounts)
{
    // The LEFT JOIN keeps orders without lines, whose sum is 0. The sorting keeps an order's rows
    // together, which the loop relies on to see where one ends.
    QSqlQuery q = m_db->select(QStringLiteral(R"(SELECT m.regdate, m.sale_no, m.order_type, m.sale_price,
        d.order_price, d.order_quantity, d.goods_srl FROM "sale_master_tmp" m LEFT JOIN "sale_detail_tmp" d
        ON d.regdate = m.regdate AND d.sale_no = m.sale_no ORDER BY m.regdate, m.sale_no)"));
    constexpr qint64 kPdaOrder = 3;
    QString date;
    qint64 number = -1, type = 0;
    // A product of two 64-bit numbers can need up to 127 bits, so the sums are kept in 128.
    __int128 stored = 0, sum = 0, pdaGap = 0;
    bool any = false;
    // Settles the order read so far. Before the first row there is none, and any keeps that call
    // from checking the starting values.
    auto close = [&] {
        if (!any)
            return;
        if (type == kPdaOrder) {
            pdaGap += sum - stored;
        } else if (stored != sum) {
            std::fprintf(stderr, "open order %s/%lld: sale_price %lld, lines %lld\n", qPrintable(date),
                         static_cast<long long>(number), static_cast<long long>(stored),
                         static_cast<long long>(sum));
            check(false, "an open order's sale_price is not the sum of its lines");
        }
    };
    while (q.next()) {
        const QString d = q.value(0).toString();
        const qint64 n = q.value(1).toLongLong();
        if (!any || d != date || n != number) {
            close();
            any = true;
            date = d;
            number = n;
            type = q.value(2).toLongLong();
            stored = q.value(3).toLongLong();
            sum = 0;
        }
        if (!q.value(6).isNull()) // an order may have no lines
            sum += __int128(q.value(4).toLongLong()) * q.value(5).toLongLong();
    }
    // No row follows the last order to trigger its check, so it is settled here.
    close();
    if (pdaGap != pdaDiscounts)
        std::fprintf(stderr, "PDA orders: lines less sale_price %lld, line discounts accepted %lld\n",
                     static_cast<long long>(pdaGap), static_cast<long long>(pdaDiscounts));
    check(pdaGap == pdaDiscounts,
          "the PDA orders' sale_price is not their lines less the accepted discounts");
}

void checkSheetLines(const QList<QByteArray>& lines)
{
    static const QByteArray barcode("\x1D\x68\x32\x1D\x6B\x02", 6);
    static const QByteArray feedAndCut("\x1B\x64\x04\x1B\x69", 5);
    for (const QByteArray& line : lines) {
        // This command has no line feed at its end and holds control bytes, so the checks below
        // would refuse it.
        if (line == feedAndCut)
            continue;
        // The order code after the barcode command is the bar code's data, not columns of text.
        const bool code = line.startsWith(barcode);
        // The barcode command holds control bytes itself, so only what follows it is examined.
        QByteArray text = code ? line.mid(barcode.size()) : line;
        check(text.endsWith('\n'), "a sheet line without its line feed");
        text.chop(1);
        for (char c : std::as_const(text)) {
            // As a signed char, the bytes of double-byte characters would be negative and fail the
            // lower bound.
            const auto b = static_cast<unsigned char>(c);
            check(b >= 0x20 && b != 0x7F, "a control byte inside a sheet line");
        }
        // In code page 949 a byte is a column: one for ASCII, two for a double-byte character.
        if (code)
            continue;
        // The line is printed before the check, which ends the process. 21 double-byte characters
        // fill the 42 columns exactly.
        if (text.size() > 42)
            std::fprintf(stderr, "sheet line of %lld columns: %s\n", static_cast<long long>(text.size()),
                         text.toHex(' ').constData());
        check(text.size() <= 42, "a sheet line wider than the paper");
    }
}

} // namespace velmora::fuzz
