#pragma once
// A realistic, repeatable data set for demonstrations, tests and benchmarks: levels,
// categories, makers, goods with barcodes and level prices, partners with groups and
// discounts, staff, postal codes, open and delivered orders, purchases and the partner
// ledgers, all consistent with each other and dated relative to the server's today.

#include "core/database.h"

#include <QList>
#include <QString>
#include <functional>

namespace velmora {

struct DemoSize
{
    int goods = 300;
    int partners = 60; // customers and suppliers together
};

struct DemoStaffLogin
{
    qint64 srl = 0;
    QString name;
    QString password;
    qint64 level = 0;
};

struct DemoResult
{
    QString refused; // why nothing was loaded; empty when the data went in

    int goods = 0;
    int customers = 0;
    int suppliers = 0;
    int groups = 0;
    int staff = 0;
    int zipcodes = 0;
    int openOrders = 0;
    int deliveredOrders = 0;
    int purchases = 0;
    int saleSettlements = 0;
    int buySettlements = 0;

    QList<DemoStaffLogin> staffLogins;
    QString partnerPassword;      // the password of every demo partner
    QStringList samplePartnerIds; // a few approved customers' user_id
};

// Loads the set in one transaction; the same size gives the same rows (only the dates
// follow the server's clock and the password hashes their salts). Loads nothing and says
// why in `refused` when the database already holds goods, partners, staff or categories,
// unless `force` is set; with `force` those are replaced, but only while no order,
// purchase or ledger row exists. Throws DbError on a database failure (nothing stays).
DemoResult loadDemoData(Database& db, const DemoSize& size = {}, bool force = false);

// Years of a busy centre's trade before the demo's own: working days (Monday to Saturday)
// of delivered orders with their ledger rows, returns, evening collections, purchases with
// their lots (sold long ago) and the suppliers' Saturday payments.
struct DemoHistory
{
    int years = 1;
    int days = 0; // calendar days of history instead of years, for small sets
    int ordersPerDay = 600;
    int lines = 20;
    // From this many order lines on, the trade tables' indexes are dropped for the load
    // and made again after it: one sort each instead of a random insert per row.
    qint64 reindexFromLines = 1'000'000;
};

struct DemoHistoryResult
{
    qint64 orders = 0, lines = 0, ledgerRows = 0, purchases = 0;
};

// Adds the history to a database that holds the demo set (loadDemoData) and no trade
// before it, in one transaction. The history ends three weeks back, before the demo's
// trade; the demo's ledger rows, which opened at zero, and the partners' balances are
// raised by what each partner owed when it ended, so the running balances chain on into
// today's. `progress` hears the days done and their number. Throws DbError (nothing stays).
DemoHistoryResult loadDemoHistory(Database& db, const DemoHistory& history,
                                  const std::function<void(qsizetype, qsizetype)>& progress = {});

// The EAN/GTIN check digit of a string of digits (the code without its check digit).
int gtinCheckDigit(const QString& digits);

} // namespace velmora
