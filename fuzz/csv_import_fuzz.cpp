// Any file as a CSV import of any kind: a file that is not stored leaves every table as it
// was (no partial import), a stored one stores every row, and no transaction stays open.
// The first byte chooses the kind (bits 0-2), update mode (bit 3) and the encoding
// (bits 4-5: detect, UTF-8, code page 949); the rest is the file.

#include "admin/csv_import.h"
#include "fuzz_support.h"
#include "fuzz_targets.h"

namespace velmora::fuzz {

int FuzzCsvImport(const uint8_t* data, size_t size)
{
    static FuzzDatabase* centre = [] {
        startQt();
        return new FuzzDatabase; // lives for the run
    }();
    if (size == 0)
        return 0;
    centre->restore();
    Database& db = centre->db();
    static const ImportKind kinds[] = {ImportKind::Categories, ImportKind::Subcategories, ImportKind::Makers,
                                       ImportKind::Goods,      ImportKind::Partners,      ImportKind::Staff,
                                       ImportKind::Purchases,  ImportKind::Zipcode};
    const ImportKind kind = kinds[data[0] & 7u];
    ImportOptions options;
    options.update = (data[0] & 8u) != 0;
    static const CsvEncoding encodings[] = {CsvEncoding::Detect, CsvEncoding::Utf8, CsvEncoding::Cp949,
                                            CsvEncoding::Detect};
    options.encoding = encodings[(data[0] >> 4) & 3u];
    const QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    ImportResult result;
    bool failed = false;
    try {
        result = importCsv(db, kind, file, options);
    } catch (const DbError&) {
        failed = true; // a database failure: nothing may stay either
    }
    check(!db.inTransaction(), "the import left its transaction open");
    if (failed || !result.stored) {
        check(centre->unchanged(), "an import that was not stored changed the database");
        check(failed || !result.problems.isEmpty(), "an import refused without a reason");
        return 0;
    }
    check(result.problems.isEmpty(), "an import stored with problems reported");
    check(!result.counts.isEmpty(), "a stored import without counts");
    if (!options.update) {
        // Without update mode every row is new: each must have been added.
        const ImportCount& rows =
            kind == ImportKind::Purchases ? result.counts.value(1) : result.counts.first();
        const qint64 stored = rows.added + (kind == ImportKind::Zipcode ? rows.unchanged : 0);
        check(stored == result.rows, "a stored import left rows out");
    }
    centre->checkOpenOrders();
    return 0;
}

} // namespace velmora::fuzz
