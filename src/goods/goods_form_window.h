#pragma once
// Tgoodsformf, "품목 입력": one goods item with its barcodes, pack sizes, stock, prices
// and level prices, new or edited.

#include "goods/goods_record.h"
#include "goods/goods_window.h"

#include <QDialog>
#include <functional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;

class Tgoodsformf : public QDialog
{
    Q_OBJECT
public:
    explicit Tgoodsformf(Station& station, QWidget* parent = nullptr);
    ~Tgoodsformf() override;

    // What the opener gives before showing.
    void setNew(qint64 menuSrl, qint64 menuItemSrl);
    void setEdit(qint64 goodsSrl);
    GoodsEditOutcome outcome() const { return m_outcome; }
    // Called with the number of each item inserted (the window stays open for the next).
    std::function<void(qint64)> rowAdded;
    bool closeRequested() const { return m_closeRequested; }

    void FormShow();
    void FormClear(const QString& mode);
    void cbxmenuClick();
    void txtpurchasepriceExit();
    void btnokClick();
    void btndelClick();
    void btncancelClick();

    GridModel& companyPriceModel() { return *m_companyPrice; }
    GridModel& memberPriceModel() { return *m_memberPrice; }

    QComboBox *cbxmenu, *cbxmenuitem, *cbxmaker, *cbxpurchase, *cbxsalestop, *cbxvattype;
    QLineEdit *txtgoodsname, *txtstandardsize, *txtunit, *txteabarcode, *txtballbarcode, *txtballinea,
        *txtboxbarcode, *txtboxinea, *txtpurchaseprice, *txtconsumerprice, *txtstandardprice, *txtstockbox,
        *txtstockball, *txtstockea, *txtdeliveryea, *txtrackcol, *txtrackrow;
    QRadioButton *rdodeliverybox, *rdodeliveryball, *rdodeliveryea;
    QCheckBox *typenew, *typeevent;
    Grid *grdcompanyprice, *grdmemberprice;
    QPushButton *btnok, *btndel, *btncancel;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillMenuItems();
    void fillPriceGrid(GridModel& m, const QList<LevelRow>& levels);
    void loadRecord();
    GoodsRecord readRecord() const;
    // The first number field (or price cell) holding letters, a negative or too large a
    // number: the message naming it; the field takes the focus.
    std::optional<QString> checkNumbers();
    std::optional<QString> checkTexts();
    std::optional<QString> checkPackedStock();
    std::optional<qint64> typedStockDelta() const;
    // The first field whose number does not fit, with its caption, for the message.
    std::pair<QWidget*, QString> tooBigField() const;
    void requestClose();
    void focusField(const QString& field);
    QWidget* nextField(QWidget* w) const;

    Station& m_station;
    GridModel *m_companyPrice, *m_memberPrice;
    qint64 m_goodsSrl = 0;
    bool m_editMode = false;
    qint64 m_presetMenu = 0, m_presetItem = 0;
    // The stock as loaded and the split shown for it.
    qint64 m_loadedStock = 0;
    StockSplit m_loadedSplit;
    GoodsEditOutcome m_outcome = GoodsEditOutcome::None;
    bool m_shown = false;
    bool m_closeRequested = false;
};

} // namespace velmora
