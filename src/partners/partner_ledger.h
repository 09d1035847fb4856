#pragma once
// The partner ledger (거래처원장) of a period: the balance carried in, every delivery,
// return and collection in the order they were recorded with the balance after each,
// and the balance carried out. For a period that reaches today the closing balance is
// compared with the partner's stored receivable; a difference is reported, not hidden.

#include "printing/band_report.h"

#include <QDate>
#include <QString>
#include <vector>

namespace velmora {

class Database;

struct LedgerEntry
{
    QString date, time; // YYYYMMDD, HHNNSS: when the movement was recorded
    qint64 orderNo = 0;
    qint64 datatype = 0;
    QString kind;    // "출고"/"입고", "반품", "수금"/"결제"
    QString content; // the order's title, or the kind for a payment
    qint64 amount = 0, pay = 0, discount = 0;
    qint64 balance = 0; // running balance after this movement
    QString staff;
};

struct PartnerLedger
{
    qint64 memberSrl = 0;
    bool supplier = false;
    QString company, tel;
    QDate from, to;
    qint64 opening = 0, closing = 0;
    std::vector<LedgerEntry> entries;
    qint64 amountTotal = 0, returnTotal = 0, payTotal = 0, discountTotal = 0;
    // The stored balance, compared when the period reaches today.
    qint64 stored = 0;
    bool checked = false;
    bool mismatch() const { return checked && closing != stored; }
};

// What a settlement row does to the balance: deliveries raise it, returns, payments and
// discounts lower it.
qint64 SettlementEffect(qint64 datatype, qint64 amount, qint64 pay, qint64 discount);

// Rows are taken by the day they were recorded (save_regdate); only the period's rows
// are read. The opening balance is the one stored before the period's first movement (a
// balance brought in for the partner's first row), else the one stored after the last
// movement before the period, else the partner's balance when it never moved. Throws
// DbError, or NumberRangeError for a balance beyond 64 bits.
PartnerLedger ReadPartnerLedger(Database& db, qint64 memberSrl, const QDate& from, const QDate& to,
                                const QDate& today);

// The A4 list: opening line, the movements, closing line, and the mismatch when there is one.
BandReport PartnerLedgerReport(const PartnerLedger& ledger);

} // namespace velmora
