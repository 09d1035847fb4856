#pragma once
// Tpaymentformf, "수금 및 결제": records collections from a customer or payments to a
// supplier and shows the partner's ledger of a period.

#include <QDialog>
#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;

class Tpaymentformf : public QDialog
{
    Q_OBJECT
public:
    // kind "1": a supplier; anything else a customer.
    Tpaymentformf(Station& station, qint64 memberSrl, const QString& kind, QWidget* parent = nullptr);
    ~Tpaymentformf() override;

    // Told after each stored collection (the partner list reloads when this closes).
    std::function<void()> collectionsSaved;
    // Where "엑셀변환" writes; the export folder unless a test sets another.
    QString exportFolder;
    QString lastExportPath;

    void FormShow();
    void FormClear(qint64 memberSrl);
    void SettlementGrid(qint64 memberSrl);
    void btnsearchClick();
    void btnpaymentClick();
    void btnexcel1Click();

    GridModel& settlementModel() { return *m_settlement; }

    QLabel *lblcompany, *lbltel, *lbltotaltab;
    QLineEdit *txtpayprice, *txtdiscountprice;
    QPushButton *btnpayment, *btnsearch, *btnexcel1;
    QComboBox* cbxdatatype;
    QDateEdit *dtpdate1, *dtpdate2;
    Grid* grdsettlement;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Station& m_station;
    qint64 m_memberSrl;
    QString m_kind;
    GridModel* m_settlement;
    bool m_shown = false;
};

} // namespace velmora
