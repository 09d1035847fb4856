#pragma once
// Treceivablef, "미수금 현황": every customer with a receivable split by age, the oldest
// money first, with a totals row, the grid export and a bar chart of the four totals.

#include "reports/receivable_aging.h"

#include <QDialog>

class QChartView;
class QLabel;
class QPushButton;

namespace velmora {

struct Station;
class Grid;
class GridModel;

namespace AgingCol {
enum : int { Member, Company, Tel, Balance, UpTo30, UpTo60, UpTo90, Over90, LastPay, Count };
}

class Treceivablef : public QDialog
{
    Q_OBJECT
public:
    explicit Treceivablef(Station& station, QWidget* parent = nullptr);
    ~Treceivablef() override;

    void FormShow();
    void btnsearchClick();

    const ReceivableAging& aging() const { return m_aging; }
    GridModel& agingModel() { return *m_grid; }
    QChartView* chartView() const { return m_chart; }

    QPushButton *btnsearch, *btnexcel, *btnclose;
    QLabel* lbldate;
    Grid* grdaging;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Station& m_station;
    GridModel* m_grid;
    QChartView* m_chart;
    ReceivableAging m_aging;
    bool m_shown = false;
};

} // namespace velmora
