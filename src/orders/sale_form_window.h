#pragma once
// Tsaleformf, "주문 입력": composing or changing the open order of one partner.

#include "orders/order_save.h"

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;
class OrderBoardListener;

class Tsaleformf : public QDialog
{
    Q_OBJECT
public:
    Tsaleformf(Station& station, OrderBoardListener& board, QWidget* parent = nullptr);
    ~Tsaleformf() override;

    // What the opener gives before showing: the partner, its name, and for a change the
    // order code (regdate followed by the number).
    void setPartner(qint64 memberSrl, const QString& company, const QString& orderCode = {});
    qint64 partnerSrl() const { return m_memberSrl; }
    QString orderCode() const { return m_orderCode; }
    // True once the window asked to close (saved, cancelled, deleted partner).
    bool closeRequested() const { return m_closeRequested; }

    void FormShow();
    void FormClear(const QString& mode);
    void FixPanelClear();
    void SaleSumGrid();
    void GoodsQry(const QString& menuSrl, const QString& menuItemSrl, const QString& mode);
    void MemberQry(qint64 memberSrl, const QString& orderCode);
    void MemberSelect(qint64 memberSrl, const QString& orderCode);

    // Handlers; grid rows count the header row as 0.
    void grdmenuClickCell(int col, int row);
    void grdmenuitemClickCell(int col, int row);
    void btnssearchgoodsClick();
    void grdgoodsDblClickCell(int col, int row);
    void grdgoodsKeyDown(int key);
    void btnaddClick();
    void btnfixaddClick();
    void btnfixcancelClick();
    bool grdsaleCanEditCell(int col, int row) const;
    // What was typed into a cell goes to the order's lines; false when the cell takes no
    // typing or the value is refused (with a message), leaving the line as it was.
    bool grdsaleCellValidate(int col, int row, const QString& text);
    // Typing a value into a cell of the order grid, as the grid's editor does.
    bool typeIntoSale(int col, int row, const QString& text);
    void rdooutClick();
    void btnsaledelClick();
    // True when the order was stored; otherwise the user was told why.
    bool btnsaleokClick();
    void btnsalecancelClick();
    void btncloseClick();

    // Current rows of the goods and order grids (1 when nothing is selected).
    int goodsRow() const;
    void setGoodsRow(int row);
    int saleRow() const;
    void setSaleRow(int row);

    GridModel& menuModel() { return *m_menu; }
    GridModel& menuItemModel() { return *m_menuItem; }
    GridModel& goodsModel() { return *m_goods; }
    GridModel& saleModel() { return *m_sale; }

    // Null until built: the event filter hears the children being added while the window is made.
    QLineEdit *txtcompany = nullptr, *txtkeywordgoods = nullptr;
    QLabel *lbltotaltab = nullptr, *lblordercode = nullptr, *lblstate = nullptr;
    QRadioButton *rdoout = nullptr, *rdooutreturn = nullptr;
    Grid *grdmenu = nullptr, *grdmenuitem = nullptr, *grdgoods = nullptr, *grdsale = nullptr;
    QPushButton *btnssearchgoods = nullptr, *btnadd = nullptr, *btnsaledel = nullptr, *btnsaleok = nullptr,
                *btnsalecancel = nullptr, *btnclose = nullptr;
    QFrame *pnlfixadd = nullptr;
    QLabel *lblfixtitle = nullptr;
    QLineEdit *txtfixprice = nullptr, *txtfixbox = nullptr, *txtfixball = nullptr, *txtfixea = nullptr;
    QPushButton *btnfixadd = nullptr, *btnfixcancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLines();
    // The partner's receivable as stored now (a save, or another station, changed it).
    void showReceivable();
    void showLine(qsizetype index);
    void tooLargeMessage();
    void entryMessage(EntryOutcome outcome, LineField field);
    SaleOrder orderOfWindow() const;
    void requestClose();
    qint64 kind() const;

    Station& m_station;
    OrderBoardListener& m_board;
    GridModel *m_menu, *m_menuItem, *m_goods, *m_sale;
    qint64 m_memberSrl = 0;
    QString m_factoryType, m_discountCheck, m_userLevel;
    QString m_orderCode;   // given by the opener
    QString m_orderStatus = QStringLiteral("0");
    QString m_menuSrl = QStringLiteral("0"), m_menuItemSrl = QStringLiteral("0");
    OrderLines m_lines;
    std::optional<OrderSnapshot> m_loaded; // the stored order as the window last read or wrote it
    GoodsPick m_fix;                       // the item panel's goods item
    bool m_shown = false;
    bool m_closeRequested = false;
};

} // namespace velmora
