/*
 * Describes the postal code table to the CSV importer and adds the rows it does not hold yet.
 * zipcodeKind() fixes the column order, and storeZipcodes() compares whole rows by position, so
 * the column list, the SELECT and the count of 8 in its loop must change together.
 */
#include "admin/csv_import_parts.h"

#include <QSqlQuery>

namespace velmora::csvimport {

Kind zipcodeKind()
{
    Kind k;
    k.id = ImportKind::Zipcode;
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
    return k;
}

void Importer::checkZipcodes()
{
    for (Row& r : m_rows)
        requireForNew(r);
}

void Importer::storeZipcodes()
{
    // The directory has no key: a row equal to one already there is left as it is.
    ImportCount count{QStringLiteral("zipcode")};
    // The separator keeps the cell borders in the key: without it the cells "ab", "c" and "a",
    // "bc" would both give "abc".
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
        // Remembers the new row as well, so a second copy of it further down the file counts as
        // unchanged.
        present.insert(key);
        fresh.push_back(&r);
    }
    insertRows(0, fresh, count);
    m_counts = {count};
}

} // namespace velmora::csvimport
