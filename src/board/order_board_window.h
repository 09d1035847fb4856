#pragma once
// The order board of the main window: the two lists of open orders, the lines of the
// selected order, the filters, the partner strip and the order actions of the bottom
// panel. The main window mounts it in its board area; device handlers and the order
// entry window keep it current through OrderBoardListener.
//
// Mounting: `auto* board = new OrderBoard(station, pnlboard);` in a layout of the board
// area; at start-up `board->FormClear("1"); board->Refresh(); board->ActivateMaster(1);`
// and hand `board->listener()` to the device handlers.

#include "board/order_board_listener.h"
#include "ui/run_guarded.h"

#include <QWidget>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;

namespace velmora {

struct BoardFilter;
struct Station;
class Grid;
class GridModel;
class PickingDesk;
class Tsaleformf;

class OrderBoard : public QWidget, public OrderBoardListener
{
    Q_OBJECT
public:
    OrderBoard(Station& station, QWidget* parent = nullptr);
    ~OrderBoard() override;

    OrderBoardListener& listener() { return *this; }
    // Inside the main window: its weekday list and "Refresh" button serve the board, and
    // the board's actions go into the main window's bottom bar.
    void adoptMainControls(QComboBox* weekend, QPushButton* refresh, QLayout* actions);
    // The picking desk that "PICKING 전송" and "PDA주문완료" work through; without one they
    // stay off.
    void setPicking(PickingDesk* desk);

    // Row routines (OrderBoardListener): they do not look at the filters.
    void MasterRowAdd1(const QString& regdate, qint64 saleNo) override;
    void MasterRowAdd2(const QString& regdate, qint64 saleNo) override;
    void MasterRowReLoad1(const QString& regdate, qint64 saleNo) override;
    void MasterRowReLoad2(const QString& regdate, qint64 saleNo) override;
    void MasterRowDelete1(const QString& regdate, qint64 saleNo) override;
    void MasterRowDelete2(const QString& regdate, qint64 saleNo) override;
    // A notification named the order: re-read, it goes where a refresh would put it.
    void MasterRowChanged(const QString& regdate, qint64 saleNo) override;

    void MasterGrid();
    void MasterGrid2();
    void DetailGrid(const QString& regdate, qint64 saleNo);
    void DetailSumGrid();
    void CompanyInfoLoad(qint64 memberSrl);
    void CompanyClear();
    void FormClear(const QString& mode);
    // Empties both lists, the lines and the partner strip (nobody logged in).
    void ClearBoard();
    // Reloads both lists and restores the selection of the active list.
    void Refresh();
    // Makes list 1 or 2 the active one (ActiveMaster, panel colours, "PDA주문완료").
    void ActivateMaster(int list);

    // Handlers; grid rows count the header row as 0.
    void grdmasterClickCell(int col, int row);
    void grdmaster2ClickCell(int col, int row);
    void grdmasterDblClickCell(int col, int row);
    void grdmaster2DblClickCell(int col, int row);
    void btnsearchClick() { Refresh(); }
    void rdostateClick();
    void rdoallClick();
    void cbxgroupChange();
    void chkcheckallClick();
    void btneditokClick();
    void btnordercancelClick();
    // "주문서인쇄" ("감열지" / "A4용지" / "거래명세서") for the selected order of the first list; "라벨출력"
    // for the selected order of the active list.
    void btnorderprint1Click();
    void btnstickerClick();
    void btnpickingsendClick();
    void btnpickingokClick();

    // The selected data row of a list (1 when nothing is selected) and selecting one.
    int selectedRow(int list) const;
    void selectRow(int list, int row);
    GridModel& masterModel(int list);
    GridModel& detailModel() { return *m_detail; }

    // How the order entry window is shown; tests replace it to look into the window.
    std::function<int(Tsaleformf&)> execSaleForm;

    QRadioButton *rdostate0, *rdostate1, *rdoall, *rdoweek;
    QComboBox *cbxweekend, *cbxgroup;
    QCheckBox* chkcheckall;
    QPushButton* btnsearch;
    QLabel *lblcompany, *lbltel, *lbltotaltab, *lbllastpay, *lblpaydate;
    QFrame *pnlmaster1, *pnlmaster2, *pnlbottom, *wait_pnl;
    Grid *grdmaster, *grdmaster2, *grddetail;
    QPushButton *btnordercancel, *btneditok, *btnorderprint1, *btnsticker, *btnpickingsend, *btnpickingok;
    QRadioButton *rdobill1, *rdoa41, *rdostatement1; // "거래명세서": the order as it stands
    QSpinBox* txtstickerno; // label copies, 1 to 999

    // Pixels the lines grid needs to show every visible column and its total.
    int detailWidthNeeded() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void masterClick(int list, int col, int row);
    void rowAdd(int list, const QString& regdate, qint64 saleNo);
    void putRow(int list, const QString& regdate, qint64 saleNo, const QStringList& cells);
    BoardFilter currentFilter() const;
    void rowReLoad(int list, const QString& regdate, qint64 saleNo);
    void rowDelete(int list, const QString& regdate, qint64 saleNo);
    void fillMaster(int list);
    void showDetailOf(int list, int row);
    void showWait(bool on);
    // For the row routines other code calls after its change is committed (a device
    // request, a confirmation): a failed re-read leaves the row as it was, without a
    // message. A modal message there would hold the caller, e.g. a device's request,
    // until someone closes it.
    void quietly(const std::function<void()>& action);
    Grid* view(int list) const { return list == 2 ? grdmaster2 : grdmaster; }

    void afterPickingSend();
    // "[partner] date amount원" of a list's row, for the questions that name the order.
    QString orderCaption(int list, int row) const;
    // A first line for actions on the upper list taken while the lower list is in use.
    QString upperListNotice() const;

    Station& m_station;
    WindowGuard guarded; // a failed action also takes the wait panel down
    PickingDesk* m_picking = nullptr;
    GridModel *m_master1, *m_master2, *m_detail;
    QSplitter* m_middle = nullptr;
    bool m_splitMoved = false; // the user moved the divider: it stays where they put it
};

} // namespace velmora
