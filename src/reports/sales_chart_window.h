#pragma once
// The charts of the reports: the daily report's deliveries and collections per day with
// the receivable total, its ten largest customers, and the receivables by age. Each is
// built from the widget-free figures, shown in a chart view, printed and saved as PNG.

#include "reports/receivable_aging.h"
#include "reports/sales_chart_data.h"

#include <QImage>
#include <QWidget>

class QChart;
class QChartView;

namespace velmora {

// New charts over the figures; the caller owns them (or hands them to a view or scene).
QChart* MakeDailySalesChart(const SalesChartData& data);
QChart* MakeTopPartnersChart(const SalesChartData& data);
QChart* MakeAgingChart(const AgeBuckets& totals);

// The chart drawn at `logical` size into an image `scale` times as large (for print).
QImage RenderChart(QChart* chart, const QSize& logical, qreal scale = 1);

// The daily report's chart page: the two charts side by side, above each other on narrow
// screens.
class SalesChartPanel : public QWidget
{
    Q_OBJECT
public:
    explicit SalesChartPanel(QWidget* parent = nullptr);

    void setData(const SalesChartData& data);
    const SalesChartData& data() const { return m_data; }
    QChart* dailyChart() const;
    QChart* topChart() const;

    // The two charts for print, each a page wide.
    QList<QImage> printImages() const;
    // Writes "<base> 일별.png" and "<base> 거래처.png" into the folder; the paths, or none
    // on failure with the reason in *error.
    QStringList savePng(const QString& folder, const QString& base, QString* error) const;

private:
    SalesChartData m_data;
    QChartView *m_daily, *m_top;
};

} // namespace velmora
