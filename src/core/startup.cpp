/*
 * Reads what a program start needs from the database and supplies the weekday filter. Both reads
 * catch DbError and turn it into a return value, so a failed query does not stop the start. The
 * weekday functions use no database and share one numbering.
 */
#include "core/startup.h"

#include "core/database.h"
#include "core/station.h"

namespace velmora {

ShopIdentity LoadShopIdentity(Station& station)
{
    try {
        QSqlQuery q = station.db.select(
            QStringLiteral(R"(SELECT shop_tel FROM "Tshop_setup" ORDER BY shop_srl LIMIT 1)"));
        if (!q.next())
            return ShopIdentity::Missing;
        station.ShopTel = q.value(0).toString();
        station.QuietClose = QStringLiteral("F");
        return ShopIdentity::Found;
    } catch (const DbError&) {
        return ShopIdentity::Unreadable;
    }
}

QString ReadTmsServerAddress(Station& station)
{
    try {
        return station.db.QueryValue(
            QStringLiteral(R"(SELECT setup_key1 FROM "Tsystem_setup" WHERE setup_part = :vpart
                              ORDER BY setup_srl LIMIT 1)"),
            {{"vpart", QStringLiteral("outserverip")}});
    } catch (const DbError&) {
        return {};
    }
}

// Each row's position equals its code, and WeekdayFilterRow returns that position, so the order
// must not change.
QList<QPair<QString, QString>> WeekdayFilterRows()
{
    return {{QStringLiteral("0"), QStringLiteral("일요일")}, {QStringLiteral("1"), QStringLiteral("월요일")},
            {QStringLiteral("2"), QStringLiteral("화요일")}, {QStringLiteral("3"), QStringLiteral("수요일")},
            {QStringLiteral("4"), QStringLiteral("목요일")}, {QStringLiteral("5"), QStringLiteral("금요일")},
            {QStringLiteral("6"), QStringLiteral("토요일")}};
}

// Wednesday is 3 and stays 3, Sunday is 7 and becomes 0. An invalid date has day 0 and so also
// lands on Sunday.
int WeekdayFilterRow(const QDate& date)
{
    return date.dayOfWeek() % 7; // Qt counts Monday 1 .. Sunday 7
}

} // namespace velmora
