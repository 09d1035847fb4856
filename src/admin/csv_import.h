#pragma once
// Moving a centre in: rows of a CSV file into the tables of one kind (categories,
// subcategories, makers, goods with their level prices, partners, staff, purchases with
// their lines, postal codes). The header names the columns by the tables' column names.
// Every row is checked first; a file with any bad row stores nothing and every bad row is
// reported with its line. A good file is stored in one transaction, with new numbers taken
// under the same key locks the program uses, so it can run while workstations work.
// Database failures are DbError (and nothing stays).

#include "admin/csv_reader.h"
#include "core/database.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace velmora {

enum class ImportKind { Categories, Subcategories, Makers, Goods, Partners, Staff, Purchases, Zipcode };

// "goods", "partners", ... as typed on the command line.
std::optional<ImportKind> importKindFromName(const QString& name);
QStringList importKindNames();

struct ImportColumnInfo
{
    QString name;
    bool required = false; // for a new row
};
// The columns a file of this kind may name, in table order.
QList<ImportColumnInfo> importColumns(ImportKind kind);

struct ImportOptions
{
    CsvEncoding encoding = CsvEncoding::Detect;
    bool update = false; // rows whose key exists are updated instead of refused
    // Called now and then on long files: what is being done, rows done, rows in all.
    std::function<void(const QString& stage, qint64 done, qint64 total)> progress;
};

struct ImportProblem
{
    qint64 line = 0; // 0: the file as a whole
    QString reason;
};

struct ImportCount
{
    QString table;
    qint64 added = 0;
    qint64 updated = 0;
    qint64 unchanged = 0; // rows already there as they stand (postal codes)
};

struct ImportResult
{
    bool stored = false;
    CsvEncoding encoding = CsvEncoding::Utf8;
    qint64 rows = 0; // data rows read
    QList<ImportProblem> problems;
    QList<ImportCount> counts;
};

ImportResult importCsv(Database& db, ImportKind kind, const QByteArray& file,
                       const ImportOptions& options = {});

} // namespace velmora
