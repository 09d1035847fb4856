/*
 * Builds the report charts from finished figures and shows, prints and saves them. Each Make
 * function returns a new chart with its series already attached to its axes, and RenderChart
 * paints a chart into an image through a scene of its own. SalesChartPanel keeps a copy of the
 * last figures: the charts on screen belong to its two views, while printing and saving build
 * fresh ones from the copy and delete them afterwards, so the visible charts stay in place.
 */
#include "reports/sales_chart_window.h"

#include "core/text.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>

namespace velmora {

namespace {

const QColor kDeliveries(0x44, 0x72, 0xC4), kCollections(0x70, 0xAD, 0x47), kReceivable(0xC0, 0x00, 0x00);
const QColor kAge[4] = {QColor(0x70, 0xAD, 0x47), QColor(0xFF, 0xC0, 0x00), QColor(0xED, 0x7D, 0x31),
                        QColor(0xC0, 0x00, 0x00)};

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    QFont f = chart->titleFont();
    f.setPointSizeF(11);
    f.setBold(true);
    chart->setTitleFont(f);
    // RenderChart paints right after a chart is built, when an animation would still be under way.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(6, 6, 6, 6));
    return chart;
}

// A money axis from 0 (or the lowest value) to a round top, labels with thousands commas.
QValueAxis* moneyAxis(qint64 low, qint64 high)
{
    auto* axis = new QValueAxis;
    axis->setLabelFormat(QStringLiteral("%'.0f"));
    // The range takes in 0 and is at least 1 high, so figures that are all zero still give an axis
    // with some length. applyNiceNumbers works on the range in force, so it comes after setRange.
    axis->setRange(double(std::min<qint64>(low, 0)), double(std::max<qint64>(high, 1)));
    axis->applyNiceNumbers();
    return axis;
}

} // namespace

QChart* MakeDailySalesChart(const SalesChartData& data)
{
    QChart* chart = newChart(QStringLiteral("일별 출고 · 수금과 미수금 잔액"));
    auto* deliveries = new QBarSet(QStringLiteral("출고금액"));
    auto* collections = new QBarSet(QStringLiteral("수금금액"));
    deliveries->setColor(kDeliveries);
    collections->setColor(kCollections);
    auto* receivable = new QLineSeries;
    receivable->setName(QStringLiteral("미수금 합계"));
    QPen pen(kReceivable);
    pen.setWidthF(2.5);
    receivable->setPen(pen);
    // Point markers are shown for up to 31 days; on longer periods they would crowd the line.
    receivable->setPointsVisible(data.days.size() <= 31);
    QStringList days;
    qint64 barTop = 0, lineLow = 0, lineTop = 0;
    for (size_t i = 0; i < data.days.size(); ++i) {
        const DaySales& d = data.days[i];
        *deliveries << double(d.deliveries);
        *collections << double(d.collections);
        // A bar category axis centres category i on the value i, so the index puts each point over
        // its day's bars.
        receivable->append(double(i), double(d.receivable));
        days << d.day.toString(QStringLiteral("MM-dd"));
        barTop = std::max({barTop, d.deliveries, d.collections});
        lineLow = std::min(lineLow, d.receivable);
        lineTop = std::max(lineTop, d.receivable);
    }
    auto* bars = new QBarSeries;
    bars->append(deliveries);
    bars->append(collections);
    // Series and axes have to be in the chart before attachAxis can join them.
    chart->addSeries(bars);
    chart->addSeries(receivable);
    auto* x = new QBarCategoryAxis;
    x->append(days);
    if (days.size() > 16)
        x->setLabelsAngle(-90);
    chart->addAxis(x, Qt::AlignBottom);
    bars->attachAxis(x);
    receivable->attachAxis(x);
    QValueAxis* left = moneyAxis(0, barTop);
    left->setTitleText(QStringLiteral("출고 · 수금 (원)"));
    chart->addAxis(left, Qt::AlignLeft);
    bars->attachAxis(left);
    // The receivable total has its own scale on the right, in the colour of its line, since it can
    // be far larger than one day's movements. Its grid lines are off, as two sets with different
    // steps would be hard to read.
    QValueAxis* right = moneyAxis(lineLow, lineTop);
    right->setTitleText(QStringLiteral("미수금 합계 (원)"));
    right->setLinePenColor(kReceivable);
    right->setLabelsColor(kReceivable);
    right->setGridLineVisible(false);
    chart->addAxis(right, Qt::AlignRight);
    receivable->attachAxis(right);
    return chart;
}

QChart* MakeTopPartnersChart(const SalesChartData& data)
{
    QChart* chart = newChart(QStringLiteral("출고 상위 거래처"));
    auto* set = new QBarSet(QStringLiteral("출고금액"));
    set->setColor(kDeliveries);
    QStringList names;
    qint64 top = 0;
    // The largest at the top: horizontal bars run from the bottom up.
    // Each name carries its amount: bar labels would print large values in exponent form.
    for (auto it = data.topPartners.rbegin(); it != data.topPartners.rend(); ++it) {
        *set << double(it->deliveries);
        // Names over 14 characters are cut to 13 plus the ellipsis, so the name part of a label is
        // at most 14 long.
        const QString name = it->company.size() > 14 ? it->company.left(13) + u'…' : it->company;
        names << name + QStringLiteral("  ") + FormatThousands(it->deliveries);
        top = std::max(top, it->deliveries);
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    chart->addSeries(series);
    auto* y = new QBarCategoryAxis;
    y->append(names);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    QValueAxis* x = moneyAxis(0, top);
    x->setTitleText(QStringLiteral("원"));
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    chart->legend()->hide();
    return chart;
}

QChart* MakeAgingChart(const AgeBuckets& totals)
{
    QChart* chart = newChart(QStringLiteral("경과기간별 미수금"));
    const qint64 values[4] = {totals.upTo30, totals.upTo60, totals.upTo90, totals.over90};
    const QStringList names{QStringLiteral("30일 이하"), QStringLiteral("31~60일"), QStringLiteral("61~90일"),
                            QStringLiteral("90일 초과")};
    // One stacked set per bucket holding only its own bar, so each bucket keeps its colour
    // without a legend; the amounts stand beside the names. Lying bars leave the names room
    // in a narrow chart; the oldest money on top, as the list sorts.
    auto* series = new QHorizontalStackedBarSeries;
    QStringList categories;
    qint64 top = 0;
    for (int i = 0; i < 4; ++i) {
        auto* set = new QBarSet(names[i]);
        set->setColor(kAge[i]);
        // For i = 2 the set holds 0, 0, value, 0. Stacked together, the four sets give every
        // category one bar in its own colour.
        for (int j = 0; j < 4; ++j)
            *set << (i == j ? double(values[i]) : 0.0);
        series->append(set);
        // Axis labels are drawn as rich text, so the break puts the amount on a line under the
        // name.
        categories << names[i] + QStringLiteral("<br>") + FormatThousands(values[i]);
        top = std::max(top, values[i]);
    }
    series->setBarWidth(0.6);
    chart->addSeries(series);
    auto* y = new QBarCategoryAxis;
    y->append(categories);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    QValueAxis* x = moneyAxis(0, top);
    // Set after moneyAxis has rounded the range, this leaves just the two ends and the middle: 0
    // to 500 is labelled 0, 250 and 500.
    x->setTickCount(3);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    chart->legend()->hide();
    return chart;
}

// Lays the chart out at the logical size and lets the painter enlarge it, so fonts and line widths
// grow with the picture: 1000 x 700 at 2.5 gives 2500 x 1750 pixels. Pass a chart that is not in a
// view, since addItem would take it out of that view's scene. The caller still owns the chart
// afterwards.
QImage RenderChart(QChart* chart, const QSize& logical, qreal scale)
{
    QImage image(logical * scale, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before anything is drawn.
    image.fill(Qt::white);
    QGraphicsScene scene;
    scene.addItem(chart);
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(logical)));
    scene.setSceneRect(chart->geometry());
    {
        // The block ends the painter before the image is returned.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        scene.render(&p, QRectF(QPointF(0, 0), QSizeF(image.size())), scene.sceneRect());
    }
    // A scene deletes the items it still holds when it is destroyed, so the chart is taken out
    // first.
    scene.removeItem(chart);
    return image;
}

SalesChartPanel::SalesChartPanel(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_daily = new QChartView(this);
    m_top = new QChartView(this);
    for (QChartView* v : {m_daily, m_top}) {
        v->setRenderHint(QPainter::Antialiasing);
        layout->addWidget(v);
    }
    layout->setStretch(0, 3);
    layout->setStretch(1, 2);
    // Empty figures give both views their titled charts before the first load.
    setData({});
}

void SalesChartPanel::setData(const SalesChartData& data)
{
    // Kept for printImages and savePng, which build their own charts from it.
    m_data = data;
    // The view owns its chart and deletes the one it replaces.
    QChart* oldDaily = m_daily->chart();
    QChart* oldTop = m_top->chart();
    m_daily->setChart(MakeDailySalesChart(m_data));
    m_top->setChart(MakeTopPartnersChart(m_data));
    // setChart hands the previous chart back to its caller, so it has to be deleted here, after
    // the view has let go of it.
    delete oldDaily;
    delete oldTop;
}

// The pointer holds until the next setData, which deletes this chart.
QChart* SalesChartPanel::dailyChart() const
{
    return m_daily->chart();
}

QChart* SalesChartPanel::topChart() const
{
    return m_top->chart();
}

QList<QImage> SalesChartPanel::printImages() const
{
    QList<QImage> images;
    for (QChart* c : {MakeDailySalesChart(m_data), MakeTopPartnersChart(m_data)}) {
        images << RenderChart(c, QSize(1000, 700), 2.5);
        delete c;
    }
    return images;
}

// Stops writing at the first failure and returns no paths, though a file written before it stays
// on disk. *error gets the path that failed, and error may be null. The folder has to exist
// already.
QStringList SalesChartPanel::savePng(const QString& folder, const QString& base, QString* error) const
{
    QStringList paths;
    const QDir dir(folder);
    const QList<std::pair<QString, QChart*>> charts{
        {base + QStringLiteral(" 일별.png"), MakeDailySalesChart(m_data)},
        {base + QStringLiteral(" 거래처.png"), MakeTopPartnersChart(m_data)}};
    bool ok = true;
    for (const auto& [name, chart] : charts) {
        const QString path = dir.filePath(name);
        if (ok && RenderChart(chart, QSize(1200, 700), 2).save(path, "PNG"))
            paths << path;
        else if (ok) {
            ok = false;
            if (error)
                *error = path;
        }
        // Runs for skipped charts too, as both were built before the loop.
        delete chart;
    }
    return ok ? paths : QStringList{};
}

} // namespace velmora
