#pragma once
// Treceivablef, "미수금 현황": every customer with a receivable split by age, the oldest
// money first, with a totals row, the grid export, a bar chart of the four totals and
// the A4 list.

#include "reports/receivable_aging.h"

#include <QDialog>
#include <functional>

class QChartView;
class QLabel;
class QPushButton;
class QSplitter;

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

    // Shows or prints the A4 list; tests replace it.
    std::function<bool(const BandReport&)> printA4;

    void FormShow();
    void btnsearchClick();
    // "인 쇄": the list and its chart on A4.
    void btnprintClick();

    const ReceivableAging& aging() const { return m_aging; }
    GridModel& agingModel() { return *m_grid; }
    QChartView* chartView() const { return m_chart; }

    QPushButton *btnsearch, *btnprint, *btnexcel, *btnclose;
    QLabel* lbldate;
    Grid* grdaging;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitList();

    Station& m_station;
    GridModel* m_grid;
    QChartView* m_chart;
    QSplitter* m_split;
    bool m_splitMoved = false;
    ReceivableAging m_aging;
    QDate m_today;
    bool m_shown = false;
};

} // namespace velmora
