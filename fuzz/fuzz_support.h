#pragma once
// What the fuzz targets share: a check that stops the run, an in-memory SQLite database
// holding a small centre that each input starts from afresh, and the checks of what a
// device or a file must never leave behind.

#include "core/database.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QStringList>
#include <memory>

namespace velmora::fuzz {

// Stops the run with `what` on standard error: libFuzzer keeps the input that did it.
void check(bool ok, const char* what);

// Qt's application object and plugin paths; call once from LLVMFuzzerInitialize.
void startQt();

// The centre every input starts from: staff 5 "홍길동" (password 1234) and 6, partner 7
// "가나상회" (telephone 01012345678, password pw, level 75) and partner 8 who may not
// order yet, goods 1 (barcode 8801, 6 per pack, 24 per case, a purchase lot) to 3, a
// subcategory discount, an order in picking (20240305/1), a PDA order (20240305/2), a
// return (20240304/9) and a delivered order (20240302/2). The clock stands at
// 2024-03-05 08:30:15.
class FuzzDatabase
{
public:
    FuzzDatabase();
    ~FuzzDatabase();
    Database& db() { return *m_db; }
    // Back to the centre as it was built: every table the input wrote to.
    void restore();
    // Whether every table holds the centre's rows as built (since the last restore).
    bool unchanged();
    // Every open order's sale_price is the sum of its lines (order_price × order_quantity),
    // but for orders taken by PDA, whose line discounts come off sale_price: theirs fall
    // short of their lines by the discounts the input got accepted, in all.
    void checkOpenOrders(__int128 pdaDiscounts = 0);

private:
    std::unique_ptr<Database> m_db;
    QStringList m_tables;
    QSet<QString> m_changed; // tables written to since the last restore
};

// Receipt sheet lines as they go to the printer: no line holds a control byte but the
// printer commands, and every text line fits the 42 columns of the paper (a double-byte
// character takes two).
void checkSheetLines(const QList<QByteArray>& lines);

} // namespace velmora::fuzz
