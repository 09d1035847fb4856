#pragma once
// Tgoodsfixsalebuyf, "품목 입출고 현황": one goods item's completed purchases (left) and
// deliveries (right) of a period, with four totals.

#include <QDialog>

class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;

class Tgoodsfixsalebuyf : public QDialog
{
    Q_OBJECT
public:
    explicit Tgoodsfixsalebuyf(Station& station, QWidget* parent = nullptr);
    ~Tgoodsfixsalebuyf() override;

    // What the goods list gives before showing.
    void setGoods(qint64 goodsSrl, const QString& name, const QString& standardSize);

    void FormShow();
    void GridReLoad();
    void dtpdate2CloseUp() { GridReLoad(); }
    void btncloseClick() { reject(); }

    GridModel& inModel() { return *m_in; }
    GridModel& outModel() { return *m_out; }

    QLabel *lblgoodssrl, *lblgoodsname, *lblstandardsize;
    QDateEdit *dtpdate1, *dtpdate2;
    QFrame *pnlin, *pnlout;
    Grid *grdin, *grdout;
    QLineEdit *txtinbuy, *txtinreturn, *txtoutsale, *txtoutreturn;
    QPushButton* btnclose;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Station& m_station;
    GridModel *m_in, *m_out;
    qint64 m_goodsSrl = 0;
    bool m_shown = false;
};

} // namespace velmora
