#pragma once
// Tpriceeditf, "출고가 일괄 수정": one markup rate per customer level and online price
// kind, applied to every goods item at once.

#include "goods/price_edit.h"

#include <QDialog>

class QFrame;
class QProgressBar;
class QPushButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;

class Tpriceeditf : public QDialog
{
    Q_OBJECT
public:
    explicit Tpriceeditf(Station& station, QWidget* parent = nullptr);
    ~Tpriceeditf() override;

    void FormShow();
    void btnokClick();
    // "되돌리기": gives back the prices from before the last edit.
    void btnundoClick();
    // The rates as typed, matched to their levels.
    PriceRates rates() const;
    // True once the prices were changed.
    bool pricesChanged() const { return m_done; }

    GridModel& companyModel() { return *m_company; }
    GridModel& memberModel() { return *m_member; }

    Grid *grdcompanyprice, *grdmemberprice;
    QPushButton *btnok, *btncancel, *btnundo;
    QFrame* wait_pnl;
    QProgressBar* prgwait;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showWait(bool on);
    // The first rate outside the allowed range, as the message naming its level.
    QString rateProblem() const;

    Station& m_station;
    GridModel *m_company, *m_member;
    bool m_shown = false;
    bool m_done = false;
};

} // namespace velmora
