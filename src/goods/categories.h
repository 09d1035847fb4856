#pragma once
// Categories (menu), subcategories (menu_item) and manufacturers (maker) as the category
// window saves them: every typed row at once, in one transaction. Manufacturer 1
// ("제조사분류안됨") is the default row and is never listed, changed or deleted here.

#include "core/database.h"

#include <QList>
#include <QString>

namespace velmora {

// A row of the category window's grids as typed: numbers as text ("" or 0 = new row).
struct CategoryEdit
{
    QString number;
    QString name;
    QString order; // "" or 0 is stored as 255, after the numbered ones
};

struct CategoryRow
{
    qint64 srl = 0;
    QString name;
    qint64 order = 0;
};
QList<CategoryRow> CategoryRows(Database& db);
QList<CategoryRow> SubcategoryRows(Database& db, qint64 menuSrl);

// Names of categories, subcategories and makers: bytes of code page 949.
constexpr int CategoryNameBytes = 40;

// Updates the numbered rows and inserts the others with the next numbers, skipping rows
// whose name is blank. New subcategories go under `menuSrl`. A name longer than
// CategoryNameBytes, or an order that is no whole number from 0 to 99,999, refuses the
// whole save: the message naming the row comes back and nothing is stored. Throw DbError.
QString SaveCategories(Database& db, const QList<CategoryEdit>& rows);
QString SaveSubcategories(Database& db, qint64 menuSrl, const QList<CategoryEdit>& rows);
QString SaveMakers(Database& db, const QList<CategoryEdit>& rows);

// Moves the manufacturer's goods to manufacturer 1 and deletes it. Throws DbError.
void DeleteMaker(Database& db, qint64 makerSrl);

// A category is deleted only while no subcategory or goods item refers to it, a
// subcategory only while no goods item does; otherwise the refusal text comes back.
QString DeleteCategory(Database& db, qint64 menuSrl);
QString DeleteSubcategory(Database& db, qint64 menuItemSrl);

} // namespace velmora
