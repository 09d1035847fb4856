#pragma once
// Tpartnerledgerf, "거래처원장": one partner's ledger for a chosen period with its running
// balance, printed on A4 and exported for spreadsheets. The closing balance of a period
// that reaches today is checked against the stored receivable.

#include "partners/partner_ledger.h"

#include <QDialog>
#include <functional>

class QDateEdit;
class QLabel;
class QPushButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;

namespace LedgerCol {
enum : int { Date, Time, Kind, Content, Amount, Pay, Discount, Balance, Staff, Count };
}

class Tpartnerledgerf : public QDialog
{
    Q_OBJECT
public:
    Tpartnerledgerf(Station& station, qint64 memberSrl, QWidget* parent = nullptr);
    qint64 memberSrl() const { return m_memberSrl; }
    ~Tpartnerledgerf() override;

    // Shows or prints the A4 list; tests replace it.
    std::function<bool(const BandReport&)> printA4;

    void FormShow();
    void btnsearchClick();
    void btnprintClick();

    const PartnerLedger& ledger() const { return m_ledger; }
    GridModel& ledgerModel() { return *m_grid; }

    QDateEdit *dtpdate1, *dtpdate2;
    QPushButton *btnsearch, *btnprint, *btnexcel, *btnclose;
    QLabel *lblcompany, *lblopening, *lblclosing, *lblcheck;
    Grid* grdledger;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Station& m_station;
    qint64 m_memberSrl;
    GridModel* m_grid;
    PartnerLedger m_ledger;
    QDate m_today;
    bool m_shown = false;
};

} // namespace velmora
