#pragma once
// Tgoodsf, "품목관리": the goods list by category and subcategory or by keyword, the door
// to the goods record, the category window, the bulk price edit and a goods item's
// in/out status.

#include "goods/goods_list.h"
#include "ui/run_guarded.h"

#include <QDialog>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;
class Tgoodsformf;
class Tcategoryf;
class Tpriceeditf;
class Tgoodsfixsalebuyf;

// What the record window did, for the list to follow.
enum class GoodsEditOutcome { None, Inserted, Deleted, Updated };

class Tgoodsf : public QDialog
{
    Q_OBJECT
public:
    explicit Tgoodsf(Station& station, QWidget* parent = nullptr);
    ~Tgoodsf() override;

    void FormShow();
    void menuReload();
    void menuitemReload(qint64 menuSrl);
    // mode "0": one subcategory; "1": the keyword search.
    void goodsReload(qint64 menuSrl, qint64 menuItemSrl, const QString& mode);
    void goodsRowAdd(qint64 goodsSrl);
    void goodsRowReLoad(qint64 goodsSrl);
    void goodsRowDelete(qint64 goodsSrl);

    // Handlers; grid rows count the header row as 0.
    void grdmenuClickCell(int col, int row);
    void grdmenuitemClickCell(int col, int row);
    void grdgoodsDblClickCell(int col, int row);
    void grdgoodsRightClickCell(int col, int row, const QPoint& globalPos);
    void btncategoryClick();
    void btninsertClick();
    void btneditClick();
    void btnrefreshClick();
    void rdosortClick();
    void btnpriceeditClick();
    void mnuhistoryClick();
    void hidePopup();

    GoodsEditOutcome editOutcome = GoodsEditOutcome::None;
    GoodsSort sort() const;

    // How the modal windows are shown; tests replace them to drive the windows.
    std::function<int(Tgoodsformf&)> execGoodsForm;
    std::function<int(Tcategoryf&)> execCategory;
    std::function<int(Tpriceeditf&)> execPriceEdit;
    std::function<int(Tgoodsfixsalebuyf&)> execMovements;

    GridModel& goodsModel() { return *m_goods; }
    GridModel& menuModel() { return *m_menu; }
    GridModel& menuItemModel() { return *m_menuItem; }

    QFrame *pnltop, *pnlcategory, *pnlpopup, *wait_pnl;
    QPushButton *btncategory, *btninsert, *btnedit, *btnrefresh, *btnpriceedit, *btnclose;
    QPushButton *mnuedit, *mnuhistory, *mnuclose;
    QLabel* lblpopuptitle;
    QLineEdit* txtkeyword;
    QRadioButton *rdosortsrl, *rdosortname;
    Grid *grdmenu, *grdmenuitem, *grdgoods;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showWait(bool on);
    void sortGoods();
    void selectGoods(qint64 goodsSrl);
    qint64 currentGoodsSrl() const;
    void openRecord(qint64 goodsSrl);

    Station& m_station;
    WindowGuard guarded; // a failed action also takes the wait panel down
    GridModel *m_goods, *m_menu, *m_menuItem;
    bool m_shown = false;
};

} // namespace velmora
