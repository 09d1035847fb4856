#pragma once
// Tcompanysalef, "주문 내역 조회": one partner's account history of a period with the goods
// lines of its deliveries and returns.

#include <QDate>
#include <QDialog>
#include <QPair>
#include <functional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;

class Tcompanysalef : public QDialog
{
    Q_OBJECT
public:
    explicit Tcompanysalef(Station& station, QWidget* parent = nullptr);
    ~Tcompanysalef() override;

    // Runs the partner search window (modal); tests replace it.
    std::function<int(QDialog&)> execDialog;

    // kind "1": a supplier; anything else a customer.
    void setPartner(qint64 memberSrl, const QString& company, const QString& kind);
    qint64 partnerSrl() const { return m_memberSrl; }
    QString partnerKind() const { return m_kind; }

    void FormShow();
    void rdoallClick();
    void GridReLoad(int dataType); // -1: every kind
    void dtpdate1CloseUp();
    void txtkeywordEnter();
    void grdmasterClickCell(int col, int row);
    void btncloseClick();
    // "거래명세서": the statement of the current row's delivery or return.
    void btnstatementClick();

    GridModel& masterModel() { return *m_master; }
    GridModel& detailModel() { return *m_detail; }

    QLineEdit* txtkeyword;
    QLabel* lblmembersrl;
    QDateEdit *dtpdate1, *dtpdate2;
    QRadioButton *rdoall, *rdoin, *rdosettlement, *rdoreturn;
    QPushButton *btnexcel, *btnprint, *btnclose, *btnstatement;
    Grid *grdmaster, *grddetail;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int filter() const;

    Station& m_station;
    GridModel *m_master, *m_detail;
    qint64 m_memberSrl = 0;
    QString m_kind;
    bool m_shown = false;
    QPair<QDate, QDate> m_loadedPeriod; // the period the list was last loaded for
};

} // namespace velmora
