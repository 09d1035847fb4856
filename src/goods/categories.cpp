/*
 * Reads, saves and deletes the categories, subcategories and makers of the goods. A save first
 * checks the typed rows and returns a message before touching the database; then one transaction
 * goes through them, updating a row that has a number and inserting one that has none. The deletes
 * look for rows that still refer to the entry, or move them, in the same transaction that deletes
 * it. Where a function returns text, a message means nothing was written and empty means success.
 */
#include "goods/categories.h"

#include "core/field_text.h"
#include "core/text.h"

#include <QSqlQuery>

namespace velmora {

namespace {

constexpr qint64 MaxOrder = 99'999;

// The display order as typed: empty or 0 sorts last (255); nullopt for anything but a
// whole number from 0 to MaxOrder.
std::optional<qint64> orderOf(const QString& text)
{
    // "1,500" is read as 1500, since ReadTypedNumber takes thousands commas; "2.5" is refused.
    const TypedNumber n = ReadTypedNumber(text);
    if (!n.ok() || n.value < 0 || n.value > MaxOrder)
        return std::nullopt;
    return n.value == 0 ? 255 : n.value;
}

// The first named row whose order is refused, as the message that names it.
QString badOrder(const QList<CategoryEdit>& rows, const QString& field)
{
    // Rows without a name are passed over here as in the save, so a stray order beside a blank
    // name does not block the others.
    for (const CategoryEdit& e : rows)
        if (!e.name.trimmed().isEmpty() && !orderOf(e.order))
            return QStringLiteral("%1는 0에서 %2까지의 숫자로 입력하세요.\r%3 : %4")
                .arg(field, FormatThousands(MaxOrder), e.name.trimmed(), e.order.trimmed());
    return {};
}

// The first name that does not fit its column, as the message that names it.
QString badName(const QList<CategoryEdit>& rows, const QString& field)
{
    for (const CategoryEdit& e : rows)
        if (QString p = FieldProblem({field, CategoryNameBytes}, e.name.trimmed()); !p.isEmpty())
            return p + QStringLiteral("\r") + e.name.trimmed();
    return {};
}

// Columns are read by position, so each statement has to select number, name and order in that
// sequence.
QList<CategoryRow> categoryRows(Database& db, const QString& sql, const Params& params)
{
    QList<CategoryRow> out;
    QSqlQuery q = db.select(sql, params);
    while (q.next())
        out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong()});
    return out;
}

} // namespace

QList<CategoryRow> CategoryRows(Database& db)
{
    // The number breaks ties, so rows sharing an order, such as the default 255, keep a fixed
    // sequence.
    return categoryRows(
        db, QStringLiteral(R"(SELECT menu_srl, title, orderlist FROM "menu" ORDER BY orderlist, menu_srl)"),
        {});
}

QList<CategoryRow> SubcategoryRows(Database& db, qint64 menuSrl)
{
    return categoryRows(db, QStringLiteral(R"(SELECT menu_item_srl, name, orderlist FROM "menu_item"
                                               WHERE menu_srl = :vmenu ORDER BY orderlist, menu_item_srl)"),
                        {{"vmenu", menuSrl}});
}

QString SaveCategories(Database& db, const QList<CategoryEdit>& rows)
{
    if (QString refused = badName(rows, QStringLiteral("대분류명")); !refused.isEmpty())
        return refused;
    // This has to stay ahead of the loop, which dereferences orderOf without a test: an unchecked
    // bad order would have no value there.
    if (QString refused = badOrder(rows, QStringLiteral("순서")); !refused.isEmpty())
        return refused;
    db.EnsureConnected();
    Transaction tx(db);
    // Asked once and then counted up here: if the next number is 12, two new rows get 12 and 13.
    qint64 next = db.NextSerial(QStringLiteral("menu"), QStringLiteral("menu_srl"));
    for (const CategoryEdit& e : rows) {
        const QString title = e.name.trimmed();
        if (title.isEmpty())
            continue;
        // An empty number reads as 0, the mark of a new row. A number beyond 64 bits throws
        // NumberRangeError, before the commit.
        const qint64 srl = TextToInt64(e.number);
        const Params p{{"vsrl", srl != 0 ? srl : next}, {"vtitle", title}, {"vorder", *orderOf(e.order)}};
        if (srl != 0) {
            db.ExecCommand(
                QStringLiteral(
                    R"(UPDATE "menu" SET title = :vtitle, orderlist = :vorder WHERE menu_srl = :vsrl)"),
                p);
        } else {
            db.ExecCommand(
                QStringLiteral(
                    R"(INSERT INTO "menu" (menu_srl, title, orderlist) VALUES (:vsrl, :vtitle, :vorder))"),
                p);
            // Counted up after an insert only, so updated and skipped rows use up no number.
            ++next;
        }
    }
    tx.commit();
    return {};
}

QString SaveSubcategories(Database& db, qint64 menuSrl, const QList<CategoryEdit>& rows)
{
    if (QString refused = badName(rows, QStringLiteral("소분류명")); !refused.isEmpty())
        return refused;
    if (QString refused = badOrder(rows, QStringLiteral("표시순서")); !refused.isEmpty())
        return refused;
    db.EnsureConnected();
    Transaction tx(db);
    qint64 next = db.NextSerial(QStringLiteral("menu_item"), QStringLiteral("menu_item_srl"));
    for (const CategoryEdit& e : rows) {
        const QString name = e.name.trimmed();
        if (name.isEmpty())
            continue;
        const qint64 srl = TextToInt64(e.number);
        // An update goes by the subcategory's own number and leaves its category alone; menuSrl
        // counts only for new rows, which are passed over when it is 0.
        if (srl != 0) {
            db.ExecCommand(
                QStringLiteral(
                    R"(UPDATE "menu_item" SET name = :vname, orderlist = :vorder WHERE menu_item_srl = :vsrl)"),
                {{"vsrl", srl}, {"vname", name}, {"vorder", *orderOf(e.order)}});
        } else if (menuSrl != 0) {
            db.ExecCommand(
                QStringLiteral(R"(INSERT INTO "menu_item" (menu_item_srl, menu_srl, name, orderlist)
                                              VALUES (:vsrl, :vmenu, :vname, :vorder))"),
                {{"vsrl", next}, {"vmenu", menuSrl}, {"vname", name}, {"vorder", *orderOf(e.order)}});
            ++next;
        }
    }
    tx.commit();
    return {};
}

QString SaveMakers(Database& db, const QList<CategoryEdit>& rows)
{
    if (QString refused = badName(rows, QStringLiteral("제조사명")); !refused.isEmpty())
        return refused;
    db.EnsureConnected();
    Transaction tx(db);
    qint64 next = db.NextSerial(QStringLiteral("maker"), QStringLiteral("maker_srl"));
    for (const CategoryEdit& e : rows) {
        const QString name = e.name.trimmed();
        const qint64 srl = TextToInt64(e.number);
        // Maker 1 stays as it is even if a typed row carries its number.
        if (name.isEmpty() || srl == 1)
            continue;
        if (srl != 0) {
            db.ExecCommand(QStringLiteral(R"(UPDATE "maker" SET name = :vname WHERE maker_srl = :vsrl)"),
                           {{"vsrl", srl}, {"vname", name}});
        } else {
            db.ExecCommand(QStringLiteral(R"(INSERT INTO "maker" (maker_srl, name) VALUES (:vsrl, :vname))"),
                           {{"vsrl", next}, {"vname", name}});
            ++next;
        }
    }
    tx.commit();
    return {};
}

void DeleteMaker(Database& db, qint64 makerSrl)
{
    // Maker 1 takes over the goods of the others and so cannot go itself; 0 stands for a row that
    // was never stored.
    if (makerSrl <= 1)
        return;
    db.EnsureConnected();
    Transaction tx(db);
    // Goods move first, so that at no point do they refer to a maker that is gone.
    db.ExecCommand(QStringLiteral(R"(UPDATE "goods" SET maker_srl = 1 WHERE maker_srl = :vmaker)"),
                   {{"vmaker", makerSrl}});
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "maker" WHERE maker_srl = :vmaker)"),
                   {{"vmaker", makerSrl}});
    tx.commit();
}

QString DeleteCategory(Database& db, qint64 menuSrl)
{
    db.EnsureConnected();
    Transaction tx(db);
    const Params p{{"vmenu", menuSrl}};
    // One row is enough to refuse, hence LIMIT 1. The early return skips the commit, with nothing
    // written by then.
    if (!db.QueryValue(
               QStringLiteral(R"(SELECT menu_item_srl FROM "menu_item" WHERE menu_srl = :vmenu LIMIT 1)"), p)
             .isEmpty() ||
        !db.QueryValue(QStringLiteral(R"(SELECT goods_srl FROM "goods" WHERE menu_srl = :vmenu LIMIT 1)"), p)
             .isEmpty())
        return QStringLiteral("소분류나 품목이 있는 대분류는 삭제할 수 없습니다.");
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "menu" WHERE menu_srl = :vmenu)"), p);
    tx.commit();
    return {};
}

QString DeleteSubcategory(Database& db, qint64 menuItemSrl)
{
    db.EnsureConnected();
    Transaction tx(db);
    const Params p{{"vitem", menuItemSrl}};
    if (!db.QueryValue(
               QStringLiteral(R"(SELECT goods_srl FROM "goods" WHERE menu_item_srl = :vitem LIMIT 1)"), p)
             .isEmpty())
        return QStringLiteral("품목이 있는 소분류는 삭제할 수 없습니다.");
    db.ExecCommand(QStringLiteral(R"(DELETE FROM "menu_item" WHERE menu_item_srl = :vitem)"), p);
    tx.commit();
    return {};
}

} // namespace velmora
