#pragma once
// Tsalebuyf, "입고 및 출고 현황": completed deliveries and purchases of a period with
// their lines, and the receipt sheet of the selected one.

#include "reports/sale_buy_status.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;

namespace velmora {

struct Station;
class Grid;
class GridModel;

class Tsalebuyf : public QDialog
{
    Q_OBJECT
public:
    explicit Tsalebuyf(Station& station, QWidget* parent = nullptr);
    ~Tsalebuyf() override;

    void FormShow();
    void Page1MasterReload();
    // side "1": a purchase; anything else a sale.
    void Page1DetailGrid(const QString& date, qint64 number, const QString& side);
    void btnsearch1Click();
    void grdmaster1RowChanging(int row);
    void grdmaster1DblClickCell(int col, int row);
    void btnbillprint1Click();
    // The next page of a list longer than a page, as the user scrolls to its end.
    void fetchMoreRows();
    bool hasMoreRows() const { return !m_cursor.atEnd(); }

    // Rows read at a time: a year's list shows its first rows at once.
    int pageRows = 1000;

    GridModel& masterModel() { return *m_master; }
    GridModel& detailModel() { return *m_detail; }

    QDateEdit *dtpdate1_1, *dtpdate1_2;
    QComboBox *cbxusertype1, *cbxsaletype1;
    QLineEdit* txtkeyword;
    QPushButton *btnsearch1, *btnbillprint1, *btnclose;
    QRadioButton *rdoa4, *rdothermal;
    Grid *grdmaster1, *grddetail1;
    QLabel *lblouttotalprice, *lbloutreturnprice, *lblintotalprice, *lblinreturnprice;
    QLabel* pnlwait;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The records list at the width its columns need (they widen for wide numbers), the
    // lines the rest; the window grows within the screen when both do not fit.
    void fitLists();

    Station& m_station;
    GridModel* m_master;
    GridModel* m_detail;
    QSplitter* m_split = nullptr;
    bool m_splitMoved = false; // the user moved the divider: it stays where they put it
    bool m_shown = false;
    SaleBuyFilter m_filter;
    SaleBuyCursor m_cursor;
    bool m_filling = false; // rows going in or the selection set: no page is fetched
};

} // namespace velmora
