#pragma once
// The CSV import's own parts, shared by its files: the column types, a kind's columns and
// tables, one row of the file, and the importer that checks and stores the rows. Each
// kind's columns and checks live in csv_import_<kind>.cpp; what every kind shares in
// csv_import.cpp and csv_import_cells.cpp.

#include "admin/csv_import.h"

#include <QSet>
#include <QVariant>
#include <algorithm>
#include <vector>

namespace velmora::csvimport {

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

inline Column typed(const char* name, Type type)
{
    Column c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    return c;
}
inline Column text(const char* name)
{
    return typed(name, Type::Text);
}
inline Column integer(const char* name, qint64 lo, qint64 hi)
{
    Column c = typed(name, Type::Int);
    c.lo = lo;
    c.hi = hi;
    return c;
}
inline Column money(const char* name)
{
    return integer(name, 0, kMoney);
}
inline Column flag(const char* name)
{
    return integer(name, 0, 1);
}
inline Column choice(const char* name, QStringList values)
{
    Column c = typed(name, Type::Choice);
    c.choices = std::move(values);
    return c;
}
inline Column yesNo(const char* name)
{
    return choice(name, {QStringLiteral("Y"), QStringLiteral("N")});
}

struct Kind
{
    ImportKind id = ImportKind::Categories;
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

// The columns and tables of each kind.
Kind categoriesKind();
Kind subcategoriesKind();
Kind makersKind();
Kind goodsKind();
Kind partnersKind();
Kind staffKind();
Kind purchasesKind();
Kind zipcodeKind();
Kind kindDef(ImportKind id);

struct Row
{
    qint64 line = 0;
    std::vector<QVariant> v; // by the kind's column index; invalid = not given
    QStringList errors;
    bool exists = false; // its key is in the database: an update
    qint64 key = 0;
    QString clearPassword;
};

inline bool has(const Row& r, int c)
{
    return c >= 0 && r.v[size_t(c)].isValid();
}
inline qint64 num(const Row& r, int c, qint64 otherwise = 0)
{
    return has(r, c) ? r.v[size_t(c)].toLongLong() : otherwise;
}
inline QString str(const Row& r, int c)
{
    return has(r, c) ? r.v[size_t(c)].toString() : QString();
}
inline void setDefault(Row& r, int c, const QVariant& value)
{
    if (c >= 0 && !has(r, c))
        r.v[size_t(c)] = value;
}

// Reads one cell into `out`; a reason when it cannot. A text may not hold a wire
// separator nor anything code page 949 lacks: names and addresses go to the devices.
QString readCell(const Column& c, const QString& raw, QVariant& out);

// The named placeholder of a column ("vgoodssrl" for goods_srl).
QString mark(const QString& column);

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

} // namespace velmora::csvimport
