/*
 * Makes the date boxes of a list window and finds today's date, taking the PC's clock when asking
 * the server throws a DbError.
 */
#include "ui/period.h"

#include "core/database.h"

#include <QDateEdit>

namespace velmora {

QDateEdit* MakeDateEdit(QWidget* parent)
{
    auto* d = new QDateEdit(parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

QDate ServerToday(Database& db)
{
    try {
        db.EnsureConnected();
        return db.serverNow().date();
    } catch (const DbError&) {
        return QDate::currentDate();
    }
}

} // namespace velmora
