#pragma once
// The reads of a program start that need no window: the shop's identity, the TMS server
// address of a client station and the weekday filter's rows.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace velmora {

struct Station;

enum class ShopIdentity { Found, Missing, Unreadable };

// Reads the single "Tshop_setup" row: on Found the station takes its telephone and
// closing asks for confirmation from now on.
ShopIdentity LoadShopIdentity(Station& station);

// The address the TMS link of a client station connects to; empty without the row or
// when it cannot be read.
QString ReadTmsServerAddress(Station& station);

// (code, name) rows of the weekday filter, Sunday "0" first.
QList<QPair<QString, QString>> WeekdayFilterRows();
// The filter row of a date's weekday: 0 for Sunday through 6 for Saturday.
int WeekdayFilterRow(const QDate& date);

} // namespace velmora
