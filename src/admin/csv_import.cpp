/*
 * Turns the bytes of a CSV file into checked rows and writes them to the tables of one kind.
 * importCsv() makes an Importer, whose run() maps the header to columns, reads the cells into
 * m_rows, hashes passwords and then, in one transaction, lets the kind's check method look at the
 * rows before they are written. The steps share m_rows and m_result, where they leave what they
 * found wrong. The checks must precede store(), which relies on the key and the exists flag in
 * each row. What differs between kinds comes from kindDef(), so insertRows() and updateRow() build
 * their SQL from the column list.
 */
#include "admin/csv_import.h"

#include "admin/admin_tasks.h"
#include "admin/batch_insert.h"
#include "admin/csv_import_parts.h"
#include "core/password.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

namespace velmora {

namespace csvimport {

// Builds the description anew on each call, so a caller may keep or change its copy freely.
Kind kindDef(ImportKind id)
{
    Kind k;
    switch (id) {
    case ImportKind::Categories:
        k = categoriesKind();
        break;
    case ImportKind::Subcategories:
        k = subcategoriesKind();
        break;
    case ImportKind::Makers:
        k = makersKind();
        break;
    case ImportKind::Goods:
        k = goodsKind();
        break;
    case ImportKind::Partners:
        k = partnersKind();
        break;
    case ImportKind::Staff:
        k = staffKind();
        break;
    case ImportKind::Purchases:
        k = purchasesKind();
        break;
    case ImportKind::Zipcode:
        k = zipcodeKind();
        break;
    }
    // A kind with a key column is matched by that column alone in both of its tables: a goods row
    // and its goods_price row are found by the same goods_srl. A kind with an empty key keeps
    // whatever keys its own function set.
    if (!k.key.isEmpty()) {
        k.keys[0] = {k.key};
        k.keys[1] = {k.key};
    }
    return k;
}

namespace {

// The kinds that can be found by name, in the order importKindNames() returns them; a new kind
// needs an entry here as well as a case in kindDef() and in run().
const QList<ImportKind> kAllKinds{ImportKind::Categories, ImportKind::Subcategories, ImportKind::Makers,
                                  ImportKind::Goods,      ImportKind::Partners,      ImportKind::Staff,
                                  ImportKind::Purchases,  ImportKind::Zipcode};

} // namespace

// Returns early, with stored still false, as soon as a stage has found problems. A CSV syntax
// problem ends the run before the header is looked at and a header problem before any row is read,
// but bad rows are gathered over the whole file and reported together.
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

    // The checks belong inside the transaction as well: the numbers they take for new rows are
    // held under the key lock until the commit.
    Transaction tx(m_db);
    // One server time serves the whole file; checkGoods() takes the date of new items from it, not
    // from this computer's clock.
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
    // Reading and checking add to the same list, so a bad row gives one problem with all its
    // reasons joined, in file order.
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
    // Set after commit() has returned; an exception before this leaves the caller with no result
    // at all.
    m_result.stored = true;
    m_result.counts = m_counts;
    return m_result;
}

// Matches each field, trimmed and in lower case, with a column of the kind and fills
// m_headerColumns and m_named for readRows(). Unknown, internal, repeated and missing names are
// collected separately, so that one run reports them all. False means a problem was added and the
// rows must not be read.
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
        // Pushed for unknown names too, as a negative index: position f here must stay the
        // position of field f in every record.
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
    // With update on, a goods file headed "goods_srl,sale_stop" passes although goods_name is
    // required. If a row in it has a key that is not stored, requireForNew() refuses that row.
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

// Makes one Row per record after the header, each with a slot for every column of the kind, named
// in the file or not. A bad cell adds an error and reading goes on, so a row can report several.
void Importer::readRows(const QList<CsvRecord>& records)
{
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
        // A row of the wrong length is already refused, but the cells that have a heading are
        // still read for their own errors: with 5 headings and 3 fields, n is 3.
        const qsizetype n = std::min<qsizetype>(rec.fields.size(), qsizetype(m_headerColumns.size()));
        for (qsizetype f = 0; f < n; ++f) {
            const int c = m_headerColumns[size_t(f)];
            // An empty cell is not given: the default on insert, the stored value on update.
            if (c < 0 || rec.fields[f].trimmed().isEmpty())
                continue;
            // Kept as written, because hashPasswords() works from it; readCell() refuses a
            // password with blanks around it, so an accepted one is the same text.
            if (m_kind.columns[c].type == Type::Password)
                r.clearPassword = rec.fields[f];
            const QString why = readCell(m_kind.columns[c], rec.fields[f], r.v[size_t(c)]);
            if (!why.isEmpty()) {
                r.errors << why;
                // A refused cell ends up like an empty one, so the later checks don't work with a
                // half-read value.
                r.v[size_t(c)] = QVariant();
            }
        }
        m_rows.push_back(std::move(r));
        progress(QStringLiteral("검사"), qint64(m_rows.size()));
    }
}

// Collects the clear passwords and their rows in two parallel lists, hashes them in one call and
// writes each hash over the clear text in the row's value. The pointers stay valid because m_rows
// does not grow after readRows().
void Importer::hashPasswords()
{
    // A column index of -1 stands for a kind without passwords.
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
    // The namespace must be spelled out: inside this method the bare name finds the member, which
    // takes no arguments.
    const QStringList hashes = velmora::hashPasswords(clear);
    // hashes[i] belongs to owners[i], so both lists must be filled in the same step above.
    for (size_t i = 0; i < owners.size(); ++i)
        owners[i]->v[size_t(c)] = hashes[qsizetype(i)];
}

// The three names become part of the SQL text, so they must come from the program, not from cells.
// `where` includes the word WHERE itself; left empty, every row of the table is read.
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

// Two passes are needed: the first moves `next` past every number given in the file, the second
// hands numbers out. With next 6 and rows giving 9, blank, blank, the blanks get 10 and 11; in a
// single pass an early blank row could take a number that a later row gives.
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

// Relies on r.exists, so checkKeys() has to run first for a kind with a key. The key column is
// left out because assignKeys() fills it where the file does not.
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

// Writes the given rows to table 0 or 1 of the kind, taking the columns whose mask includes that
// table. BatchInsert wants the values in the order of the names, so both are built from the same
// column order, with the key in front when it had to be added.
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
    // Adds the key for a table whose own column list lacks it; goods_srl is marked for both tables
    // and is not added twice.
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
            // Taken from r.key, not from the cell, which is empty when assignKeys() chose the
            // number.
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
    // The last rows may still be in the batch, and BatchInsert declares no destructor that would
    // write them.
    insert.finish();
}

// Changes just the columns the file gives a value for; the rest keep what is stored. For goods_srl
// 12 with sale_stop N, table 0 gets SET sale_stop = :vsalestop WHERE goods_srl = :vgoodssrl, and
// goods_price gets no statement because nothing is left to set.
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

// Goes table by table, the first one before the second: new rows are inserted, stored ones
// updated, and each table gets its own count.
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
        // Read before the missing rows go in, so that a row inserted below is not in the set and
        // is not updated again in the last loop.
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

} // namespace csvimport

using namespace csvimport;

// Ignores case and blanks around the name; an unknown name gives nullopt.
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

// Leaves out the internal columns, the same ones readHeader() refuses in a file.
QList<ImportColumnInfo> importColumns(ImportKind kind)
{
    QList<ImportColumnInfo> out;
    const Kind k = kindDef(kind);
    for (const Column& c : k.columns)
        if (c.type != Type::Internal)
            out.append({c.name, c.required});
    return out;
}

// Each call needs a new Importer, since run() adds to rows, counts and problems kept in its
// members.
ImportResult importCsv(Database& db, ImportKind kind, const QByteArray& file, const ImportOptions& options)
{
    Importer importer(db, kind, options);
    return importer.run(file);
}

} // namespace velmora
