#include "admin/csv_import.h"

#include "admin/admin_tasks.h"
#include "core/business_number.h"
#include "core/code_page.h"
#include "core/password.h"
#include "core/staff_password.h"
#include "core/wire_text.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <algorithm>
#include <vector>

namespace velmora {

namespace {

constexpr qint64 kMoney = 999'999'999'999; // whole won; products and sums are checked besides
constexpr qint64 kKey = 999'999'999'999;
constexpr qint64 kProgressStep = 5000;

enum class Type {
    Text,
    Int,
    IntText, // a text column the program fills with a whole number (rack position)
    Choice,
    Date,
    Time,
    Zip,
    BusinessNo, // the business registration number, checked by its check digit
    Password,
    Internal // written by the import itself, never named in a file
};

// Which of the kind's tables a column belongs to (a key may belong to both).
constexpr int kFirst = 1;
constexpr int kSecond = 2;
constexpr int kBoth = 3;

struct Column
{
    QString name;
    Type type = Type::Text;
    int tables = kFirst;
    qint64 lo = 0, hi = 0;
    QStringList choices;
    int minLength = 0, maxLength = 0;
    bool required = false;   // for a new row
    bool insertOnly = false; // a balance only the program's own atomic changes move afterwards

    Column& in(int t)
    {
        tables = t;
        return *this;
    }
    Column& req()
    {
        required = true;
        return *this;
    }
    Column& once()
    {
        insertOnly = true;
        return *this;
    }
    Column& length(int lo_, int hi_)
    {
        minLength = lo_;
        maxLength = hi_;
        return *this;
    }
};

Column typed(const char* name, Type type)
{
    Column c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    return c;
}
Column text(const char* name)
{
    return typed(name, Type::Text);
}
Column integer(const char* name, qint64 lo, qint64 hi)
{
    Column c = typed(name, Type::Int);
    c.lo = lo;
    c.hi = hi;
    return c;
}
Column money(const char* name)
{
    return integer(name, 0, kMoney);
}
Column flag(const char* name)
{
    return integer(name, 0, 1);
}
Column choice(const char* name, QStringList values)
{
    Column c = typed(name, Type::Choice);
    c.choices = std::move(values);
    return c;
}
Column yesNo(const char* name)
{
    return choice(name, {QStringLiteral("Y"), QStringLiteral("N")});
}

struct Kind
{
    ImportKind id;
    QString name;
    QStringList tables;
    QStringList keys[2]; // key columns of each table
    QString key;         // the one number a row is found by; empty: none or a compound key
    QList<Column> columns;

    int index(const QString& column) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name == column)
                return i;
        return -1;
    }
};

Kind kindDef(ImportKind id)
{
    Kind k{id, {}, {}, {}, {}, {}};
    switch (id) {
    case ImportKind::Categories:
        k.name = QStringLiteral("categories");
        k.tables = {QStringLiteral("menu")};
        k.key = QStringLiteral("menu_srl");
        k.columns = {integer("menu_srl", 1, kKey), text("title").req(), integer("orderlist", 0, 999999)};
        break;
    case ImportKind::Subcategories:
        k.name = QStringLiteral("subcategories");
        k.tables = {QStringLiteral("menu_item")};
        k.key = QStringLiteral("menu_item_srl");
        k.columns = {integer("menu_item_srl", 1, kKey), integer("menu_srl", 1, kKey).req(),
                     text("name").req(), integer("orderlist", 0, 999999)};
        break;
    case ImportKind::Makers:
        k.name = QStringLiteral("makers");
        k.tables = {QStringLiteral("maker")};
        k.key = QStringLiteral("maker_srl");
        k.columns = {integer("maker_srl", 1, kKey), text("name").req()};
        break;
    case ImportKind::Goods: {
        k.name = QStringLiteral("goods");
        k.tables = {QStringLiteral("goods"), QStringLiteral("goods_price")};
        k.key = QStringLiteral("goods_srl");
        k.columns = {
            integer("goods_srl", 1, kKey).in(kBoth),
            integer("menu_srl", 1, kKey).req(),
            integer("menu_item_srl", 1, kKey).req(),
            text("goods_name").req(),
            integer("maker_srl", 0, kKey),
            integer("member_srl", 0, kKey),
            text("standard_size"),
            text("unit"),
            text("ea_barcode").req(),
            text("ball_barcode"),
            integer("ball_in_ea", 0, 999'999'999),
            text("box_barcode"),
            integer("box_in_ea", 0, 999'999'999),
            integer("system_stock", -kMoney, kMoney),
            typed("regdate", Type::Date),
            money("standard_price"),
            money("consumer_price"),
            money("purchase_price"),
            yesNo("sale_stop"),
            yesNo("vat_type"),
            choice("delivery_unit", {QStringLiteral("box"), QStringLiteral("ball"), QStringLiteral("ea")}),
            integer("delivery_ea", 0, 999'999'999),
            typed("rack_col", Type::IntText),
            typed("rack_row", Type::IntText),
            flag("type_new"),
            flag("type_event"),
            money("last_purchase_price"),
            typed("last_purchase_date", Type::Date)};
        for (int n = 1; n <= 10; ++n)
            k.columns.append(money(qPrintable(QStringLiteral("company_price%1").arg(n))).in(kSecond));
        for (int n = 8; n <= 10; ++n)
            k.columns.append(money(qPrintable(QStringLiteral("consumer_price%1").arg(n))).in(kSecond));
        break;
    }
    case ImportKind::Partners:
        k.name = QStringLiteral("partners");
        k.tables = {QStringLiteral("member")};
        k.key = QStringLiteral("member_srl");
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
        break;
    case ImportKind::Staff:
        k.name = QStringLiteral("staff");
        k.tables = {QStringLiteral("officeman")};
        k.key = QStringLiteral("officeman_srl");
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
        break;
    case ImportKind::Purchases:
        k.name = QStringLiteral("purchases");
        k.tables = {QStringLiteral("buy_master"), QStringLiteral("buy_detail")};
        k.keys[0] = {QStringLiteral("regdate"), QStringLiteral("buy_no")};
        k.keys[1] = {QStringLiteral("regdate"), QStringLiteral("buy_no"), QStringLiteral("detail_no")};
        k.columns = {typed("regdate", Type::Date).in(kBoth).req(),
                     typed("regtime", Type::Time),
                     integer("buy_no", 1, kKey).in(kBoth).req(),
                     text("buy_name"),
                     integer("member_srl", 1, kKey).req(),
                     money("buy_price"),
                     money("discount_price"),
                     integer("buy_type", 0, 1),
                     integer("delivery_state", 0, 3),
                     typed("delivery_date", Type::Date),
                     typed("delivery_time", Type::Time),
                     integer("officeman_srl", 0, kKey),
                     text("officeman_name"),
                     integer("detail_no", 1, 999'999).in(kSecond),
                     integer("goods_srl", 1, kKey).in(kSecond).req(),
                     text("goods_name").in(kSecond),
                     text("standard_size").in(kSecond),
                     text("unit").in(kSecond),
                     money("standard_price").in(kSecond),
                     money("order_price").in(kSecond),
                     integer("order_quantity", 0, kMoney).in(kSecond),
                     money("delivery_price").in(kSecond).req(),
                     integer("delivery_quantity", 0, kMoney).in(kSecond).req(),
                     integer("box_in_ea", 0, 999'999'999).in(kSecond),
                     integer("ball_in_ea", 0, 999'999'999).in(kSecond),
                     integer("out_quantity", 0, kMoney).in(kSecond).once()};
        break;
    case ImportKind::Zipcode:
        k.name = QStringLiteral("zipcode");
        k.tables = {QStringLiteral("zipcode")};
        k.columns = {typed("zipcode", Type::Zip).req(),
                     text("sido").req(),
                     text("gugun"),
                     text("dong").req(),
                     text("ri"),
                     text("bldg"),
                     text("st_bunji"),
                     text("ed_bunji")};
        break;
    }
    if (!k.key.isEmpty()) {
        k.keys[0] = {k.key};
        k.keys[1] = {k.key};
    }
    return k;
}

const QList<ImportKind> kAllKinds{ImportKind::Categories, ImportKind::Subcategories, ImportKind::Makers,
                                  ImportKind::Goods,      ImportKind::Partners,      ImportKind::Staff,
                                  ImportKind::Purchases,  ImportKind::Zipcode};

// ---- one row of the file --------------------------------------------------------------

struct Row
{
    qint64 line = 0;
    std::vector<QVariant> v; // by the kind's column index; invalid = not given
    QStringList errors;
    bool exists = false; // its key is in the database: an update
    qint64 key = 0;
    QString clearPassword;
};

bool has(const Row& r, int c)
{
    return c >= 0 && r.v[size_t(c)].isValid();
}
qint64 num(const Row& r, int c, qint64 otherwise = 0)
{
    return has(r, c) ? r.v[size_t(c)].toLongLong() : otherwise;
}
QString str(const Row& r, int c)
{
    return has(r, c) ? r.v[size_t(c)].toString() : QString();
}
void setDefault(Row& r, int c, const QVariant& value)
{
    if (c >= 0 && !has(r, c))
        r.v[size_t(c)] = value;
}

std::optional<qint64> parseInteger(const QString& s)
{
    static const QRegularExpression plain(QStringLiteral("^[-+]?[0-9]+$"));
    static const QRegularExpression grouped(QStringLiteral("^[-+]?[0-9]{1,3}(,[0-9]{3})+$"));
    QString t = s;
    if (grouped.match(t).hasMatch())
        t.remove(u',');
    else if (!plain.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

class TextCheck
{
public:
    // Names, sizes and addresses go to the devices and printers: no wire separator, and
    // nothing code page 949 lacks. Empty when the text may be stored.
    QString problem(const QString& s) const { return WireTextReason(s); }
};

// Reads one cell into row.v; a reason when it cannot.
QString readCell(const Column& c, const QString& raw, QVariant& out, TextCheck& check)
{
    const QString s = raw.trimmed();
    auto bad = [&](const QString& why) { return QStringLiteral("%1: %2").arg(c.name, why); };
    switch (c.type) {
    case Type::Int:
    case Type::IntText: {
        const auto v = parseInteger(s);
        if (!v)
            return bad(QStringLiteral("정수가 아닙니다 (\"%1\")").arg(s));
        const qint64 lo = c.type == Type::IntText ? 0 : c.lo;
        const qint64 hi = c.type == Type::IntText ? 999'999 : c.hi;
        if (*v < lo || *v > hi)
            return bad(QStringLiteral("%1은(는) %2에서 %3 사이여야 합니다").arg(*v).arg(lo).arg(hi));
        out = c.type == Type::IntText ? QVariant(QString::number(*v)) : QVariant(*v);
        return {};
    }
    case Type::Choice:
        for (const QString& choice : c.choices)
            if (s.compare(choice, Qt::CaseInsensitive) == 0) {
                out = choice;
                return {};
            }
        return bad(QStringLiteral("\"%1\"은(는) %2 중 하나여야 합니다")
                       .arg(s, c.choices.join(QStringLiteral(", "))));
    case Type::Date: {
        QDate d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
        if (!d.isValid())
            d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            return bad(QStringLiteral("날짜가 아닙니다 (\"%1\", YYYYMMDD 또는 YYYY-MM-DD)").arg(s));
        out = d.toString(QStringLiteral("yyyyMMdd"));
        return {};
    }
    case Type::Time: {
        QTime t = QTime::fromString(s, QStringLiteral("HHmmss"));
        if (!t.isValid())
            t = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
        if (!t.isValid())
            return bad(QStringLiteral("시각이 아닙니다 (\"%1\", HHMMSS 또는 HH:MM:SS)").arg(s));
        out = t.toString(QStringLiteral("HHmmss"));
        return {};
    }
    case Type::Zip: {
        static const QRegularExpression zip(QStringLiteral("^[0-9]{3}-?[0-9]{2,3}$"));
        if (!zip.match(s).hasMatch())
            return bad(QStringLiteral("우편번호가 아닙니다 (\"%1\")").arg(s));
        out = s;
        return {};
    }
    case Type::BusinessNo:
        if (const QString problem = BusinessNumberProblem(s); !problem.isEmpty())
            return bad(problem + QStringLiteral(" (\"%1\")").arg(s));
        out = BusinessNumberDigits(s);
        return {};
    case Type::Password:
        // The logins trim what is typed, so blanks around a password could never match.
        if (raw != s)
            return bad(QStringLiteral("비밀번호의 앞뒤에 공백을 둘 수 없습니다"));
        if (c.minLength > 0 && s.size() < c.minLength)
            return bad(QStringLiteral("%1자 이상이어야 합니다").arg(c.minLength));
        out = s;
        return {};
    case Type::Text:
        if (c.minLength > 0 && s.size() < c.minLength)
            return bad(QStringLiteral("%1자 이상이어야 합니다 (\"%2\")").arg(c.minLength).arg(s));
        if (c.maxLength > 0 && s.size() > c.maxLength)
            return bad(QStringLiteral("%1자를 넘을 수 없습니다 (\"%2\")").arg(c.maxLength).arg(s));
        if (const QString why = check.problem(s); !why.isEmpty())
            return bad(QStringLiteral("%1 (\"%2\")").arg(why, s));
        out = s;
        return {};
    case Type::Internal:
        break;
    }
    return bad(QStringLiteral("파일에서 줄 수 없는 열입니다"));
}

// ---- rows into tables -----------------------------------------------------------------

QString mark(const QString& column)
{
    return QStringLiteral("v") + QString(column).remove(u'_');
}

QVariant bindable(const QVariant& v)
{
    // Text columns are NOT NULL; a null QString would bind as NULL.
    return v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral("")) : v;
}

// Multi-row INSERTs of one prepared statement: a round trip per batch, not per row.
class BatchInsert
{
public:
    BatchInsert(Database& db, const QString& table, const QStringList& columns)
        : m_db(db), m_table(table), m_columns(columns)
    {
        // Placeholders are looked up by name (by Qt and by SQLite) at a cost that grows with
        // their number, so a batch stays near five hundred of them.
        m_batch = std::clamp<qsizetype>(500 / std::max<qsizetype>(1, columns.size()), 1, 100);
    }
    void add(const QVariantList& values)
    {
        for (const QVariant& v : values)
            m_values << bindable(v);
        if (m_values.size() >= m_batch * m_columns.size())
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
            for (qsizetype r = 0; r < rows; ++r) {
                QStringList marks;
                for (const QString& c : m_columns)
                    marks << u':' + mark(c) + u'_' + QString::number(r);
                tuples << u'(' + marks.join(QStringLiteral(", ")) + u')';
            }
            m_query = QSqlQuery(m_db.handle());
            if (!m_query.prepare(QStringLiteral(R"(INSERT INTO "%1" (%2) VALUES %3)")
                                     .arg(m_table, m_columns.join(QStringLiteral(", ")),
                                          tuples.join(QStringLiteral(", ")))))
                throw DbError(
                    QStringLiteral("prepare failed for %1: %2").arg(m_table, m_query.lastError().text()));
            m_preparedRows = rows;
        }
        // By position (each placeholder appears once, in order): a look-up by name is a
        // linear search per value, quadratic in the batch.
        for (qsizetype i = 0; i < m_values.size(); ++i)
            m_query.bindValue(int(i), m_values[i]);
        if (!m_query.exec())
            throw DbError(
                QStringLiteral("insert into %1 failed: %2").arg(m_table, m_query.lastError().text()));
        m_values.clear();
    }

    Database& m_db;
    QString m_table;
    QStringList m_columns;
    qsizetype m_batch = 1;
    QVariantList m_values;
    QSqlQuery m_query;
    qsizetype m_preparedRows = 0;
};

// ---- the import -----------------------------------------------------------------------

class Importer
{
public:
    Importer(Database& db, ImportKind kind, const ImportOptions& options)
        : m_db(db), m_kind(kindDef(kind)), m_options(options)
    {
    }

    ImportResult run(const QByteArray& file);

private:
    int col(const char* name) const { return m_kind.index(QString::fromLatin1(name)); }
    void progress(const QString& stage, qint64 done)
    {
        if (m_options.progress && (done % kProgressStep == 0 || done == m_total))
            m_options.progress(stage, done, m_total);
    }
    bool readHeader(const CsvRecord& header);
    void readRows(const QList<CsvRecord>& records);
    bool anyErrors() const
    {
        return std::any_of(m_rows.begin(), m_rows.end(), [](const Row& r) { return !r.errors.isEmpty(); });
    }
    void hashPasswords();

    // Inside the transaction.
    void checkKeys(qint64 next, const QSet<qint64>& existing);
    void assignKeys(qint64 next);
    void requireForNew(Row& r);
    void checkCategories();
    void checkSubcategories();
    void checkMakers();
    void checkGoods();
    void checkPartners();
    void checkStaff();
    void checkPurchases();
    void checkZipcodes();
    void store();
    void storePurchases();
    void storeZipcodes();
    void insertRows(int table, const std::vector<const Row*>& rows, ImportCount& count);
    void updateRow(int table, const Row& r, ImportCount& count);

    QSet<qint64> keySet(const QString& table, const QString& column, const QString& where = {});

    Database& m_db;
    Kind m_kind;
    ImportOptions m_options;
    ImportResult m_result;
    std::vector<int> m_headerColumns; // file column -> kind column
    QSet<int> m_named;                // kind columns the header names
    std::vector<Row> m_rows;
    qint64 m_total = 0; // data rows of the file
    ServerStamp m_now;
    QList<ImportCount> m_counts;
};

ImportResult Importer::run(const QByteArray& file)
{
    const CsvDocument doc = readCsv(file, m_options.encoding);
    m_result.encoding = doc.encoding;
    for (const CsvProblem& p : doc.problems)
        m_result.problems.append({p.line, p.reason});
    if (!doc.problems.isEmpty())
        return m_result;
    if (doc.records.isEmpty()) {
        m_result.problems.append(
            {0, QStringLiteral("파일이 비어 있습니다 (첫 줄에 열 이름이 있어야 합니다).")});
        return m_result;
    }
    if (!readHeader(doc.records.first()))
        return m_result;
    readRows(doc.records);
    m_result.rows = qint64(m_rows.size());
    if (m_rows.empty()) {
        m_result.problems.append({0, QStringLiteral("열 이름 줄 뒤에 자료가 없습니다.")});
        return m_result;
    }
    if (!anyErrors())
        hashPasswords(); // before the transaction: hashing is the slow part

    Transaction tx(m_db);
    m_now = m_db.ServerDateTime();
    switch (m_kind.id) {
    case ImportKind::Categories:
        checkCategories();
        break;
    case ImportKind::Subcategories:
        checkSubcategories();
        break;
    case ImportKind::Makers:
        checkMakers();
        break;
    case ImportKind::Goods:
        // The goods window's lock: barcodes are checked and written by one writer at a time.
        m_db.lockKey(QStringLiteral("goods.barcode"));
        checkGoods();
        break;
    case ImportKind::Partners:
        checkPartners();
        break;
    case ImportKind::Staff:
        checkStaff();
        break;
    case ImportKind::Purchases:
        checkPurchases();
        break;
    case ImportKind::Zipcode:
        checkZipcodes();
        break;
    }
    for (const Row& r : m_rows)
        if (!r.errors.isEmpty())
            m_result.problems.append({r.line, r.errors.join(QStringLiteral("; "))});
    if (!m_result.problems.isEmpty())
        return m_result; // the transaction rolls back: nothing was written
    if (m_kind.id == ImportKind::Purchases)
        storePurchases();
    else if (m_kind.id == ImportKind::Zipcode)
        storeZipcodes();
    else
        store();
    tx.commit();
    m_result.stored = true;
    m_result.counts = m_counts;
    return m_result;
}

bool Importer::readHeader(const CsvRecord& header)
{
    QStringList unknown, twice, internal;
    for (const QString& field : header.fields) {
        const QString name = field.trimmed().toLower();
        const int c = m_kind.index(name);
        if (c < 0)
            unknown << (name.isEmpty() ? QStringLiteral("(빈 칸)") : name);
        else if (m_kind.columns[c].type == Type::Internal)
            internal << name;
        else if (m_named.contains(c))
            twice << name;
        m_headerColumns.push_back(c);
        if (c >= 0)
            m_named.insert(c);
    }
    QStringList allowed;
    for (const Column& c : std::as_const(m_kind.columns))
        if (c.type != Type::Internal)
            allowed << c.name;
    if (!unknown.isEmpty())
        m_result.problems.append({header.line, QStringLiteral("알 수 없는 열: %1 (%2에 쓸 수 있는 열: %3)")
                                                   .arg(unknown.join(QStringLiteral(", ")), m_kind.name,
                                                        allowed.join(QStringLiteral(", ")))});
    if (!internal.isEmpty())
        m_result.problems.append({header.line, QStringLiteral("가져오기가 스스로 채우는 열입니다: %1")
                                                   .arg(internal.join(QStringLiteral(", ")))});
    if (!twice.isEmpty())
        m_result.problems.append(
            {header.line, QStringLiteral("두 번 나온 열: %1").arg(twice.join(QStringLiteral(", ")))});
    // An update-only file names the key and what changes; new rows are checked one by one.
    const bool keyed = !m_kind.key.isEmpty() && m_named.contains(m_kind.index(m_kind.key));
    if (!(m_options.update && keyed)) {
        QStringList missing;
        for (int c = 0; c < m_kind.columns.size(); ++c)
            if (m_kind.columns[c].required && !m_named.contains(c))
                missing << m_kind.columns[c].name;
        if (!missing.isEmpty())
            m_result.problems.append(
                {header.line,
                 QStringLiteral("꼭 있어야 할 열이 없습니다: %1").arg(missing.join(QStringLiteral(", ")))});
    }
    return m_result.problems.isEmpty();
}

void Importer::readRows(const QList<CsvRecord>& records)
{
    TextCheck check;
    m_total = records.size() - 1;
    m_rows.reserve(size_t(m_total));
    for (qsizetype i = 1; i < records.size(); ++i) {
        const CsvRecord& rec = records[i];
        Row r;
        r.line = rec.line;
        r.v.resize(size_t(m_kind.columns.size()));
        if (rec.fields.size() != qsizetype(m_headerColumns.size()))
            r.errors << QStringLiteral("칸이 %1개입니다 (열 이름은 %2개)")
                            .arg(rec.fields.size())
                            .arg(m_headerColumns.size());
        const qsizetype n = std::min<qsizetype>(rec.fields.size(), qsizetype(m_headerColumns.size()));
        for (qsizetype f = 0; f < n; ++f) {
            const int c = m_headerColumns[size_t(f)];
            // An empty cell is not given: the default on insert, the stored value on update.
            if (c < 0 || rec.fields[f].trimmed().isEmpty())
                continue;
            if (m_kind.columns[c].type == Type::Password)
                r.clearPassword = rec.fields[f];
            const QString why = readCell(m_kind.columns[c], rec.fields[f], r.v[size_t(c)], check);
            if (!why.isEmpty()) {
                r.errors << why;
                r.v[size_t(c)] = QVariant();
            }
        }
        m_rows.push_back(std::move(r));
        progress(QStringLiteral("검사"), qint64(m_rows.size()));
    }
}

void Importer::hashPasswords()
{
    const int c = m_kind.id == ImportKind::Partners ? col("user_password")
                  : m_kind.id == ImportKind::Staff  ? col("man_password")
                                                    : -1;
    if (c < 0)
        return;
    QStringList clear;
    std::vector<Row*> owners;
    for (Row& r : m_rows) {
        if (!has(r, c))
            continue;
        // A partner password that is a hash already (a file from another Velmora) stays.
        if (m_kind.id == ImportKind::Partners && isPasswordHash(r.clearPassword))
            continue;
        clear << r.clearPassword;
        owners.push_back(&r);
    }
    if (m_options.progress && !clear.isEmpty())
        m_options.progress(QStringLiteral("비밀번호 해시"), 0, clear.size());
    const QStringList hashes = velmora::hashPasswords(clear);
    for (size_t i = 0; i < owners.size(); ++i)
        owners[i]->v[size_t(c)] = hashes[qsizetype(i)];
}

QSet<qint64> Importer::keySet(const QString& table, const QString& column, const QString& where)
{
    QSet<qint64> keys;
    QSqlQuery q = m_db.select(QStringLiteral(R"(SELECT %1 FROM "%2" %3)").arg(column, table, where));
    while (q.next())
        keys.insert(q.value(0).toLongLong());
    return keys;
}

void Importer::checkKeys(qint64 next, const QSet<qint64>& existing)
{
    const int k = m_kind.index(m_kind.key);
    QHash<qint64, qint64> seen; // key -> line
    for (Row& r : m_rows) {
        if (!has(r, k))
            continue;
        r.key = num(r, k);
        if (const auto it = seen.constFind(r.key); it != seen.cend())
            r.errors << QStringLiteral("%1 %2이(가) %3행에도 있습니다").arg(m_kind.key).arg(r.key).arg(*it);
        else
            seen.insert(r.key, r.line);
        r.exists = existing.contains(r.key);
        if (r.exists && !m_options.update)
            r.errors
                << QStringLiteral("%1 %2이(가) 이미 있습니다 (고치려면 --update)").arg(m_kind.key).arg(r.key);
        if (r.exists)
            for (int c = 0; c < m_kind.columns.size(); ++c)
                if (m_kind.columns[c].insertOnly && has(r, c))
                    r.errors << QStringLiteral(
                                    "%1은(는) 새 행에만 넣을 수 있습니다 (있는 행에서는 프로그램만 바꿉니다)")
                                    .arg(m_kind.columns[c].name);
    }
    assignKeys(next);
}

void Importer::assignKeys(qint64 next)
{
    // New rows without a number get the next ones; the key lock is held until commit.
    const int k = m_kind.index(m_kind.key);
    for (const Row& r : m_rows)
        if (has(r, k))
            next = std::max(next, r.key + 1);
    for (Row& r : m_rows)
        if (!has(r, k))
            r.key = next++;
}

void Importer::requireForNew(Row& r)
{
    if (r.exists)
        return;
    QStringList missing;
    const int key = m_kind.index(m_kind.key);
    for (int c = 0; c < m_kind.columns.size(); ++c)
        if (m_kind.columns[c].required && !has(r, c) && c != key)
            missing << m_kind.columns[c].name;
    if (!missing.isEmpty())
        r.errors << QStringLiteral("새 행에 값이 없습니다: %1").arg(missing.join(QStringLiteral(", ")));
}

void Importer::checkCategories()
{
    checkKeys(m_db.NextSerial(QStringLiteral("menu"), QStringLiteral("menu_srl")),
              keySet(QStringLiteral("menu"), QStringLiteral("menu_srl")));
    const int order = col("orderlist");
    for (Row& r : m_rows) {
        requireForNew(r);
        // As the category window stores it: an order of 0 sorts last.
        if (!r.exists && num(r, order) == 0)
            r.v[size_t(order)] = qint64(255);
    }
}

void Importer::checkSubcategories()
{
    checkKeys(m_db.NextSerial(QStringLiteral("menu_item"), QStringLiteral("menu_item_srl")),
              keySet(QStringLiteral("menu_item"), QStringLiteral("menu_item_srl")));
    const QSet<qint64> menus = keySet(QStringLiteral("menu"), QStringLiteral("menu_srl"));
    const int menu = col("menu_srl"), order = col("orderlist");
    for (Row& r : m_rows) {
        requireForNew(r);
        if (has(r, menu) && !menus.contains(num(r, menu)))
            r.errors << QStringLiteral("menu_srl %1: 없는 대분류입니다").arg(num(r, menu));
        if (!r.exists && num(r, order) == 0)
            r.v[size_t(order)] = qint64(255);
    }
}

void Importer::checkMakers()
{
    // Maker 1 is "unclassified", made at the program's first start and hidden from the
    // category window; a real maker stored under 1 would vanish there.
    checkKeys(std::max<qint64>(2, m_db.NextSerial(QStringLiteral("maker"), QStringLiteral("maker_srl"))),
              keySet(QStringLiteral("maker"), QStringLiteral("maker_srl")));
    for (Row& r : m_rows) {
        requireForNew(r);
        if (r.key == 1)
            r.errors << QStringLiteral("maker_srl 1은 '제조사분류안됨' 자리입니다");
    }
}

void Importer::checkGoods()
{
    checkKeys(m_db.NextSerial(QStringLiteral("goods"), QStringLiteral("goods_srl")),
              keySet(QStringLiteral("goods"), QStringLiteral("goods_srl")));
    const QSet<qint64> menus = keySet(QStringLiteral("menu"), QStringLiteral("menu_srl"));
    QHash<qint64, qint64> items; // menu_item_srl -> menu_srl
    {
        QSqlQuery q = m_db.select(QStringLiteral(R"(SELECT menu_item_srl, menu_srl FROM "menu_item")"));
        while (q.next())
            items.insert(q.value(0).toLongLong(), q.value(1).toLongLong());
    }
    const QSet<qint64> makers = keySet(QStringLiteral("maker"), QStringLiteral("maker_srl"));
    const QSet<qint64> suppliers = keySet(QStringLiteral("member"), QStringLiteral("member_srl"),
                                          QStringLiteral("WHERE user_type = 1 AND user_level <> 255"));
    // Every barcode of the stored goods, whichever of the three columns holds it.
    QHash<QString, qint64> stored;
    {
        QSqlQuery q = m_db.select(
            QStringLiteral(R"(SELECT goods_srl, ea_barcode, ball_barcode, box_barcode FROM "goods")"));
        while (q.next())
            for (int i = 1; i <= 3; ++i) {
                const QString b = q.value(i).toString().trimmed();
                if (!b.isEmpty())
                    stored.insert(b, q.value(0).toLongLong());
            }
    }
    const int menu = col("menu_srl"), item = col("menu_item_srl"), maker = col("maker_srl"),
              supplier = col("member_srl");
    const int barcodes[] = {col("ea_barcode"), col("ball_barcode"), col("box_barcode")};
    QHash<QString, qint64> inFile; // barcode -> line
    std::vector<int> levelPrices, onlinePrices;
    for (int n = 1; n <= 10; ++n)
        levelPrices.push_back(m_kind.index(QStringLiteral("company_price%1").arg(n)));
    for (int n = 8; n <= 10; ++n)
        onlinePrices.push_back(m_kind.index(QStringLiteral("consumer_price%1").arg(n)));
    const int regdate = col("regdate"), standard = col("standard_price"), purchase = col("purchase_price"),
              consumer = col("consumer_price"), saleStop = col("sale_stop"), vat = col("vat_type"),
              unit = col("delivery_unit"), unitCount = col("delivery_ea"), rackCol = col("rack_col"),
              rackRow = col("rack_row");
    for (Row& r : m_rows) {
        requireForNew(r);
        if (has(r, menu) != has(r, item))
            r.errors << QStringLiteral("menu_srl과 menu_item_srl은 함께 주어야 합니다");
        else if (has(r, item)) {
            const auto it = items.constFind(num(r, item));
            if (!menus.contains(num(r, menu)))
                r.errors << QStringLiteral("menu_srl %1: 없는 대분류입니다").arg(num(r, menu));
            else if (it == items.cend())
                r.errors << QStringLiteral("menu_item_srl %1: 없는 소분류입니다").arg(num(r, item));
            else if (*it != num(r, menu))
                r.errors << QStringLiteral("menu_item_srl %1은(는) 대분류 %2의 소분류가 아닙니다")
                                .arg(num(r, item))
                                .arg(num(r, menu));
        }
        if (num(r, maker) != 0 && !makers.contains(num(r, maker)))
            r.errors << QStringLiteral("maker_srl %1: 없는 제조사입니다").arg(num(r, maker));
        if (num(r, supplier) != 0 && !suppliers.contains(num(r, supplier)))
            r.errors << QStringLiteral("member_srl %1: 없는 입고처입니다").arg(num(r, supplier));
        QSet<QString> own;
        for (int b : barcodes) {
            const QString code = str(r, b);
            if (code.isEmpty())
                continue;
            if (own.contains(code)) {
                r.errors << QStringLiteral("바코드 %1이(가) 이 행에 두 번 있습니다").arg(code);
                continue;
            }
            own.insert(code);
            if (const auto it = stored.constFind(code); it != stored.cend() && !(r.exists && *it == r.key))
                r.errors << QStringLiteral("바코드 %1은(는) 이미 품목 %2의 바코드입니다").arg(code).arg(*it);
            else if (const auto at = inFile.constFind(code); at != inFile.cend())
                r.errors << QStringLiteral("바코드 %1이(가) %2행에도 있습니다").arg(code).arg(*at);
            else
                inFile.insert(code, r.line);
        }
        if (r.exists || !r.errors.isEmpty())
            continue;
        // What the goods window stores for what it was not given.
        setDefault(r, regdate, m_now.date);
        setDefault(r, standard, num(r, purchase));
        setDefault(r, saleStop, QStringLiteral("Y"));
        setDefault(r, vat, QStringLiteral("Y"));
        setDefault(r, unit, QStringLiteral("ea"));
        setDefault(r, unitCount, qint64(1));
        setDefault(r, rackCol, QStringLiteral("0"));
        setDefault(r, rackRow, QStringLiteral("0"));
        const bool anyLevelPrice =
            std::any_of(levelPrices.begin(), levelPrices.end(), [&](int c) { return num(r, c) > 0; });
        const bool anyOnlinePrice =
            std::any_of(onlinePrices.begin(), onlinePrices.end(), [&](int c) { return num(r, c) > 0; });
        for (int c : levelPrices)
            setDefault(r, c, anyLevelPrice ? qint64(0) : num(r, standard));
        for (int c : onlinePrices)
            setDefault(r, c, anyOnlinePrice ? qint64(0) : num(r, consumer));
    }
}

void Importer::checkPartners()
{
    // The sign-up of the ordering app looks telephones up under this same lock.
    checkKeys(m_db.NextSerial(QStringLiteral("member"), QStringLiteral("member_srl")),
              keySet(QStringLiteral("member"), QStringLiteral("member_srl")));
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
        if (num(r, group) != 0 && !groups.contains(num(r, group)))
            r.errors << QStringLiteral("user_group %1: 없는 그룹입니다").arg(num(r, group));
        if (num(r, manager) != 0 && !staff.contains(num(r, manager)))
            r.errors << QStringLiteral("manager %1: 없는 직원입니다").arg(num(r, manager));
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
        if (r.errors.isEmpty())
            r.v[size_t(digest)] = StaffPasswordDigest(m_db, clear);
    }
}

struct PurchaseKey
{
    QString date;
    qint64 no = 0;
    QString text() const { return date + u'-' + QString::number(no); }
};

void Importer::checkPurchases()
{
    m_db.lockKey(QStringLiteral("buy_master.buy_no"));
    const int date = col("regdate"), no = col("buy_no"), supplier = col("member_srl"),
              goods = col("goods_srl"), staffCol = col("officeman_srl"), detail = col("detail_no"),
              type = col("buy_type"), state = col("delivery_state"), qty = col("delivery_quantity"),
              out = col("out_quantity");
    struct Stored
    {
        qint64 type = 0, state = 0, maxDetail = 0;
        QSet<qint64> details;
    };
    QHash<QString, Stored> stored; // purchases of the file that exist
    {
        QSqlQuery q = m_db.select(
            QStringLiteral(R"(SELECT regdate, buy_no, buy_type, delivery_state FROM "buy_master")"));
        while (q.next())
            stored.insert(PurchaseKey{q.value(0).toString().trimmed(), q.value(1).toLongLong()}.text(),
                          {q.value(2).toLongLong(), q.value(3).toLongLong(), 0, {}});
    }
    const QSet<qint64> suppliers = keySet(QStringLiteral("member"), QStringLiteral("member_srl"),
                                          QStringLiteral("WHERE user_type = 1 AND user_level <> 255"));
    QHash<qint64, QString> staff;
    {
        QSqlQuery q = m_db.select(QStringLiteral(R"(SELECT officeman_srl, man_name FROM "officeman")"));
        while (q.next())
            staff.insert(q.value(0).toLongLong(), q.value(1).toString().trimmed());
    }
    struct Goods
    {
        QString name, size, unit;
        qint64 price = 0, box = 0, ball = 0;
    };
    QHash<qint64, Goods> catalogue;
    {
        QSqlQuery q = m_db.select(QStringLiteral(
            R"(SELECT goods_srl, goods_name, standard_size, unit, standard_price, box_in_ea, ball_in_ea FROM "goods")"));
        while (q.next())
            catalogue.insert(q.value(0).toLongLong(),
                             {q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                              q.value(3).toString().trimmed(), q.value(4).toLongLong(),
                              q.value(5).toLongLong(), q.value(6).toLongLong()});
    }

    // Lines by purchase, in file order.
    QHash<QString, std::vector<Row*>> purchases;
    QStringList order;
    for (Row& r : m_rows) {
        if (!has(r, date) || !has(r, no)) {
            if (r.errors.isEmpty())
                r.errors << QStringLiteral("regdate와 buy_no가 있어야 합니다");
            continue;
        }
        const QString key = PurchaseKey{str(r, date), num(r, no)}.text();
        if (!purchases.contains(key))
            order << key;
        purchases[key].push_back(&r);
    }
    for (const QString& key : std::as_const(order)) {
        std::vector<Row*>& lines = purchases[key];
        Row& first = *lines.front();
        const auto existing = stored.find(key);
        const bool exists = existing != stored.end();
        if (exists && !m_options.update)
            first.errors << QStringLiteral("매입 %1이(가) 이미 있습니다 (고치려면 --update)").arg(key);
        if (exists) {
            QSqlQuery q = m_db.select(
                QStringLiteral(
                    R"(SELECT detail_no FROM "buy_detail" WHERE regdate = :vregdate AND buy_no = :vbuyno)"),
                {{"vregdate", str(first, date)}, {"vbuyno", num(first, no)}});
            while (q.next()) {
                existing->details.insert(q.value(0).toLongLong());
                existing->maxDetail = std::max(existing->maxDetail, q.value(0).toLongLong());
            }
        }
        // Every line repeats the purchase's own columns; they must agree.
        for (Row* r : lines)
            for (int c = 0; c < m_kind.columns.size(); ++c) {
                if (!(m_kind.columns[c].tables & kFirst) || m_kind.columns[c].tables == kBoth || !has(*r, c))
                    continue;
                for (Row* earlier : lines) {
                    if (earlier == r)
                        break;
                    if (has(*earlier, c) && earlier->v[size_t(c)] != r->v[size_t(c)]) {
                        r->errors << QStringLiteral("%1이(가) 같은 매입 %2의 %3행과 다릅니다")
                                         .arg(m_kind.columns[c].name, key)
                                         .arg(earlier->line);
                        break;
                    }
                }
            }
        qint64 nextDetail = exists ? existing->maxDetail + 1 : 1;
        for (Row* r : lines)
            if (has(*r, detail))
                nextDetail = std::max(nextDetail, num(*r, detail) + 1);
        QHash<qint64, qint64> details; // detail_no -> line
        qint64 total = 0;
        bool totalOk = true;
        for (Row* r : lines) {
            r->exists = exists;
            if (!has(*r, detail))
                r->v[size_t(detail)] = nextDetail++;
            const qint64 d = num(*r, detail);
            if (const auto at = details.constFind(d); at != details.cend())
                r->errors << QStringLiteral("detail_no %1이(가) %2행에도 있습니다").arg(d).arg(*at);
            details.insert(d, r->line);
            const bool lineExists = exists && existing->details.contains(d);
            if (lineExists && has(*r, out))
                r->errors << QStringLiteral(
                    "out_quantity는 새 매입 줄에만 넣을 수 있습니다 (있는 줄은 출고 확정이 줄입니다)");
            if (!exists || !lineExists) {
                QStringList missing;
                for (int c = 0; c < m_kind.columns.size(); ++c)
                    if (m_kind.columns[c].required && !has(*r, c) &&
                        (!exists || m_kind.columns[c].tables & kSecond))
                        missing << m_kind.columns[c].name;
                if (!missing.isEmpty())
                    r->errors << QStringLiteral("새 행에 값이 없습니다: %1")
                                     .arg(missing.join(QStringLiteral(", ")));
            }
            if (has(*r, supplier) && !suppliers.contains(num(*r, supplier)))
                r->errors << QStringLiteral("member_srl %1: 없는 입고처입니다").arg(num(*r, supplier));
            if (num(*r, staffCol) != 0 && !staff.contains(num(*r, staffCol)))
                r->errors << QStringLiteral("officeman_srl %1: 없는 직원입니다").arg(num(*r, staffCol));
            const auto g = catalogue.constFind(num(*r, goods));
            if (has(*r, goods) && g == catalogue.cend())
                r->errors << QStringLiteral("goods_srl %1: 없는 품목입니다").arg(num(*r, goods));
            if (has(*r, out) && num(*r, out) > num(*r, qty))
                r->errors << QStringLiteral("out_quantity %1이(가) delivery_quantity %2보다 큽니다")
                                 .arg(num(*r, out))
                                 .arg(num(*r, qty));
            qint64 amount = 0;
            if (qMulOverflow(num(*r, col("delivery_price")), num(*r, qty), &amount) ||
                qAddOverflow(total, amount, &total)) {
                r->errors << QStringLiteral("금액 합계가 너무 큽니다");
                totalOk = false;
            }
            if (lineExists || g == catalogue.cend())
                continue;
            setDefault(*r, col("goods_name"), g->name);
            setDefault(*r, col("standard_size"), g->size);
            setDefault(*r, col("unit"), g->unit);
            setDefault(*r, col("standard_price"), g->price);
            setDefault(*r, col("box_in_ea"), g->box);
            setDefault(*r, col("ball_in_ea"), g->ball);
            setDefault(*r, col("order_price"), num(*r, col("delivery_price")));
            setDefault(*r, col("order_quantity"), num(*r, qty));
            // Received goods of a purchase are a lot the oldest-lot cost draws on.
            const qint64 kind = has(first, type) ? num(first, type) : exists ? existing->type : 0;
            const qint64 st = has(first, state) ? num(first, state) : exists ? existing->state : 3;
            setDefault(*r, out, kind == 0 && st == 3 ? num(*r, qty) : 0);
        }
        if (exists || !totalOk)
            continue;
        // The purchase's own columns go in from its first line.
        for (int c = 0; c < m_kind.columns.size(); ++c)
            if (m_kind.columns[c].tables == kFirst && !has(first, c))
                for (Row* r : lines)
                    if (has(*r, c)) {
                        first.v[size_t(c)] = r->v[size_t(c)];
                        break;
                    }
        setDefault(first, col("regtime"), QStringLiteral("000000"));
        const QString name = str(first, col("goods_name"));
        setDefault(first, col("buy_name"),
                   lines.size() > 1 ? QStringLiteral("%1 외 %2건").arg(name).arg(lines.size() - 1) : name);
        setDefault(first, col("buy_price"), total);
        setDefault(first, type, qint64(0));
        setDefault(first, state, qint64(3));
        setDefault(first, col("delivery_date"), str(first, date));
        setDefault(first, col("delivery_time"), str(first, col("regtime")));
        setDefault(first, col("officeman_name"), staff.value(num(first, staffCol)));
    }
}

void Importer::checkZipcodes()
{
    for (Row& r : m_rows)
        requireForNew(r);
}

void Importer::insertRows(int table, const std::vector<const Row*>& rows, ImportCount& count)
{
    if (rows.empty())
        return;
    QStringList names;
    std::vector<int> cols;
    for (int c = 0; c < m_kind.columns.size(); ++c)
        if (m_kind.columns[c].tables & (table == 0 ? kFirst : kSecond)) {
            names << m_kind.columns[c].name;
            cols.push_back(c);
        }
    const bool keyed = !m_kind.key.isEmpty() && !names.contains(m_kind.key);
    if (keyed)
        names.prepend(m_kind.key);
    BatchInsert insert(m_db, m_kind.tables[table], names);
    const int keyColumn = m_kind.index(m_kind.key);
    for (const Row* r : rows) {
        QVariantList values;
        if (keyed)
            values << r->key;
        for (int c : cols) {
            if (c == keyColumn)
                values << r->key;
            else if (has(*r, c))
                values << r->v[size_t(c)];
            else
                values << (m_kind.columns[c].type == Type::Int ? QVariant(qint64(0))
                                                               : QVariant(QStringLiteral("")));
        }
        insert.add(values);
        ++count.added;
        progress(QStringLiteral("저장"), count.added + count.updated);
    }
    insert.finish();
}

void Importer::updateRow(int table, const Row& r, ImportCount& count)
{
    QStringList sets;
    Params p;
    const QStringList& keys = m_kind.keys[table];
    for (int c = 0; c < m_kind.columns.size(); ++c) {
        const Column& column = m_kind.columns[c];
        if (!(column.tables & (table == 0 ? kFirst : kSecond)) || keys.contains(column.name) || !has(r, c))
            continue;
        sets << column.name + QStringLiteral(" = :") + mark(column.name);
        p.insert(mark(column.name), r.v[size_t(c)]);
    }
    if (sets.isEmpty())
        return;
    QStringList where;
    for (const QString& k : keys) {
        where << k + QStringLiteral(" = :") + mark(k);
        p.insert(mark(k), k == m_kind.key ? QVariant(r.key) : r.v[size_t(m_kind.index(k))]);
    }
    const int n = m_db.ExecCommand(
        QStringLiteral(R"(UPDATE "%1" SET %2 WHERE %3)")
            .arg(m_kind.tables[table], sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))),
        p);
    if (n > 0)
        ++count.updated;
}

void Importer::store()
{
    for (int t = 0; t < m_kind.tables.size(); ++t) {
        ImportCount count{m_kind.tables[t]};
        std::vector<const Row*> fresh;
        for (const Row& r : m_rows)
            if (!r.exists)
                fresh.push_back(&r);
        insertRows(t, fresh, count);
        QSet<qint64> priced;
        if (t == 1) {
            // A goods item stored without its price row gets one now.
            priced = keySet(m_kind.tables[1], m_kind.key);
            std::vector<const Row*> missing;
            for (const Row& r : m_rows)
                if (r.exists && !priced.contains(r.key))
                    missing.push_back(&r);
            insertRows(t, missing, count);
        }
        for (const Row& r : m_rows)
            if (r.exists && (t == 0 || priced.contains(r.key))) {
                updateRow(t, r, count);
                progress(QStringLiteral("저장"), count.added + count.updated);
            }
        m_counts.append(count);
    }
}

void Importer::storePurchases()
{
    ImportCount masters{m_kind.tables[0]}, lines{m_kind.tables[1]};
    const int date = col("regdate"), no = col("buy_no"), detail = col("detail_no");
    QSet<QString> seen;
    std::vector<const Row*> newMasters, newLines;
    QSet<QString> storedLines;
    {
        QSqlQuery q = m_db.select(QStringLiteral(R"(SELECT regdate, buy_no, detail_no FROM "buy_detail")"));
        while (q.next())
            storedLines.insert(q.value(0).toString().trimmed() + u'-' + q.value(1).toString() + u'-' +
                               q.value(2).toString());
    }
    for (const Row& r : m_rows) {
        const QString key = PurchaseKey{str(r, date), num(r, no)}.text();
        const bool firstLine = !seen.contains(key);
        seen.insert(key);
        if (firstLine) {
            if (r.exists)
                updateRow(0, r, masters);
            else
                newMasters.push_back(&r);
        }
        if (storedLines.contains(key + u'-' + QString::number(num(r, detail))))
            updateRow(1, r, lines);
        else
            newLines.push_back(&r);
    }
    insertRows(0, newMasters, masters);
    insertRows(1, newLines, lines);
    m_counts = {masters, lines};
}

void Importer::storeZipcodes()
{
    // The directory has no key: a row equal to one already there is left as it is.
    ImportCount count{QStringLiteral("zipcode")};
    auto joined = [](const QStringList& cells) { return cells.join(QChar(0x1F)); };
    QSet<QString> present;
    {
        QSqlQuery q = m_db.select(QStringLiteral(
            R"(SELECT zipcode, sido, gugun, dong, ri, bldg, st_bunji, ed_bunji FROM "zipcode")"));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < 8; ++i)
                cells << q.value(i).toString().trimmed();
            present.insert(joined(cells));
        }
    }
    std::vector<const Row*> fresh;
    for (const Row& r : m_rows) {
        QStringList cells;
        for (int c = 0; c < m_kind.columns.size(); ++c)
            cells << str(r, c);
        const QString key = joined(cells);
        if (present.contains(key)) {
            ++count.unchanged;
            continue;
        }
        present.insert(key);
        fresh.push_back(&r);
    }
    insertRows(0, fresh, count);
    m_counts = {count};
}

} // namespace

std::optional<ImportKind> importKindFromName(const QString& name)
{
    for (ImportKind k : kAllKinds)
        if (kindDef(k).name == name.trimmed().toLower())
            return k;
    return std::nullopt;
}

QStringList importKindNames()
{
    QStringList names;
    for (ImportKind k : kAllKinds)
        names << kindDef(k).name;
    return names;
}

QList<ImportColumnInfo> importColumns(ImportKind kind)
{
    QList<ImportColumnInfo> out;
    const Kind k = kindDef(kind);
    for (const Column& c : k.columns)
        if (c.type != Type::Internal)
            out.append({c.name, c.required});
    return out;
}

ImportResult importCsv(Database& db, ImportKind kind, const QByteArray& file, const ImportOptions& options)
{
    Importer importer(db, kind, options);
    return importer.run(file);
}

} // namespace velmora
