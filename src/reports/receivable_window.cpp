/*
 * Shows the receivables by age in a dialog with a grid, a chart beside it and buttons to reload,
 * print, export and close. The first showing triggers a search, which reads the figures into
 * m_aging and their date into m_today, then fills the grid, footer and chart from them. Printing
 * reuses those two members rather than reading again, so paper and screen agree. Separately, the
 * divider between list and chart is refitted on each resize until the user drags it.
 */
#include "reports/receivable_window.h"

#include "core/database.h"
#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "printing/order_print_dialog.h"
#include "printing/receipt_output.h"
#include "reports/sales_chart_window.h"
#include "ui/grid.h"
#include "ui/grid_export_menu.h"

#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <cstdio>

namespace velmora {

// Builds the widgets and wires them up but reads no data; that waits for the first show event. The
// station is kept by reference and must outlive the dialog.
Treceivablef::Treceivablef(Station& station, QWidget* parent) : QDialog(parent), m_station(station)
{
    setWindowTitle(QStringLiteral("미수금 현황"));
    // The preview setting and printer routes are looked up at each print, so a change made while
    // the dialog is open takes effect. Without a printers object, default routes are passed.
    printA4 = [this](const BandReport& report) {
        return ShowOrPrintA4(report, m_station.A4Preview,
                             m_station.printers ? m_station.printers->routes() : PrinterRoutes{}, this);
    };
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lbldate = new QLabel(this);
    lbldate->setStyleSheet(QStringLiteral("font-weight: bold"));
    btnsearch = new QPushButton(QStringLiteral("조 회"), this);
    btnprint = new QPushButton(QStringLiteral("인 쇄"), this);
    btnexcel = new QPushButton(QStringLiteral("엑셀변환"), this);
    btnclose = new QPushButton(QStringLiteral("닫 기"), this);
    top->addWidget(lbldate);
    top->addStretch();
    for (QPushButton* b : {btnsearch, btnprint, btnexcel, btnclose}) {
        // In a QDialog, Enter presses an auto-default button; switching this off keeps Enter from
        // starting a search, a print or an export.
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    layout->addLayout(top);

    // The list beside its chart: the list keeps its width, the chart takes the rest.
    auto* split = new QSplitter(Qt::Horizontal, this);
    grdaging = new Grid(AgingCol::Count, 1, 1, split);
    grdaging->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid = &grdaging->grid();
    m_grid->setHeaders({QStringLiteral("거래처번호"), QStringLiteral("거래처명"), QStringLiteral("전화번호"),
                        QStringLiteral("미수금액"), QStringLiteral("30일 이하"), QStringLiteral("31~60일"),
                        QStringLiteral("61~90일"), QStringLiteral("90일 초과"),
                        QStringLiteral("최종수금일")});
    // One width for each AgingCol entry, in enum order. The partner number has width 0: it stays
    // in the grid's data without taking up room.
    const int widths[AgingCol::Count] = {0, 220, 110, 120, 110, 110, 110, 110, 90};
    for (int c = 0; c < AgingCol::Count; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    for (int c = AgingCol::Balance; c <= AgingCol::Over90; ++c)
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setColumnAlignment(AgingCol::LastPay, Qt::AlignCenter);
    // The data cells hold plain digits, and the separators are added only for display. The colour
    // rule below can therefore read the cell as a number.
    m_grid->displayText = [](int col, int, const QString& text) {
        return col >= AgingCol::Balance && col <= AgingCol::Over90 && !text.isEmpty() ? FormatThousands(text)
                                                                                      : text;
    };
    // Money over 90 days old stands out.
    m_grid->cellFontColor = [this](int col, int row) -> std::optional<QColor> {
        if (col == AgingCol::Over90 && TextToInt64(m_grid->cell(col, row)) > 0)
            return QColor(0xC0, 0x00, 0x00);
        return std::nullopt;
    };
    m_chart = new QChartView(split);
    m_chart->setRenderHint(QPainter::Antialiasing);
    m_chart->setMinimumWidth(300);
    split->addWidget(grdaging);
    split->addWidget(m_chart);
    // Stretch factors go by index, so they come after both widgets are in the splitter. With 0 and
    // 1, extra width goes to the chart.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    m_split = split;
    // The signal comes from dragging the handle, not from setSizes, so fitList does not switch
    // itself off.
    connect(split, &QSplitter::splitterMoved, this, [this] { m_splitMoved = true; });
    layout->addWidget(split, 1);
    AddExportMenu(grdaging, grdaging, station.dialogs, QStringLiteral("미수금 현황"));

    connect(btnsearch, &QPushButton::clicked, this, &Treceivablef::btnsearchClick);
    connect(btnprint, &QPushButton::clicked, this, &Treceivablef::btnprintClick);
    connect(btnexcel, &QPushButton::clicked, this, [this] {
        ExportGridFile(grdaging, m_station.dialogs, QStringLiteral("미수금 현황 ") + lbldate->text(), true);
    });
    connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
    // Wide enough for every column of the list beside the chart, as far as the screen allows.
    const QMargins margins = layout->contentsMargins();
    // The column widths above add up to 980; with the chart's minimum of 300 that already passes
    // the floor of 1100, which matters only if columns are narrowed.
    QSize wanted(std::max(1100, margins.left() + grdaging->widthForColumns() + split->handleWidth() +
                                    m_chart->minimumWidth() + margins.right()),
                 720);
    if (const QScreen* shown = screen())
        wanted = wanted.boundedTo(shown->availableSize());
    resize(wanted);
}

// Runs after the base class has handled the event, so the fit works with the dialog's new size.
void Treceivablef::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    fitList();
}

void Treceivablef::fitList()
{
    // The list keeps the width of its columns until the user moves the divider; the chart
    // takes the rest.
    if (m_splitMoved)
        return;
    // Applies any pending layout first; otherwise the splitter could still report its width from
    // before the resize.
    layout()->activate();
    const int total = m_split->width() - m_split->handleWidth();
    if (total <= 0)
        return;
    // The chart's minimum comes first, then the list gets up to its column width. With 980 of
    // columns, a total of 1400 gives 980 and 420, while a total of 1000 gives 700 and 300. Below
    // 300 the list gets 0 rather than a negative size.
    const int list = std::min(grdaging->widthForColumns(), std::max(0, total - m_chart->minimumWidth()));
    m_split->setSizes({list, total - list});
}

Treceivablef::~Treceivablef() = default;

// Show events also arrive when a hidden dialog is shown again; the flag limits the automatic
// search to the first one, and later reloads are left to the button.
void Treceivablef::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown)
        FormShow();
}

void Treceivablef::FormShow()
{
    m_shown = true;
    btnsearchClick();
}

// Reloads everything on screen. The grid is emptied before the read, so old rows do not remain if
// it fails.
void Treceivablef::btnsearchClick()
{
    ClearGrid(*m_grid);
    // The local date is only a fallback for when the server cannot be asked. Once serverNow
    // answers, its date drives the ages, so a wrong station clock does not shift the buckets.
    QDate today = QDate::currentDate();
    try {
        m_station.db.EnsureConnected();
        today = m_station.db.serverNow().date();
        m_aging = ReadReceivableAging(m_station.db, today);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: receivables by age: %s\n", e.what());
        // Drops the previous result, so that grid, footer, chart and a later print all show the
        // same empty state.
        m_aging = ReceivableAging{};
    }
    // Kept for printing: a list loaded before midnight and printed after it still carries the date
    // its ages were counted from.
    m_today = today;
    lbldate->setText(today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 기준"));
    std::vector<QStringList> rows;
    rows.reserve(m_aging.rows.size());
    for (const ReceivableRow& r : m_aging.rows)
        rows.push_back({QString::number(r.memberSrl), r.company, r.tel, QString::number(r.balance),
                        QString::number(r.buckets.upTo30), QString::number(r.buckets.upTo60),
                        QString::number(r.buckets.upTo90), QString::number(r.buckets.over90),
                        FormatDateText(r.lastPayDate, QStringLiteral("-"))});
    // Must come before the footer is written, because the footer's index is taken from the row
    // count.
    m_grid->setDataRows(std::move(rows));
    const AgeBuckets& t = m_aging.totals;
    // The footer holds its texts as shown.
    m_grid->setRowCells(m_grid->RowCount() - 1,
                        {QString(), QStringLiteral("합 계 (%1곳)").arg(m_aging.rows.size()), QString(),
                         FormatThousands(m_aging.balanceTotal), FormatThousands(t.upTo30),
                         FormatThousands(t.upTo60), FormatThousands(t.upTo90), FormatThousands(t.over90),
                         QString()});
    // setChart hands the previous chart back to the caller, so it has to be deleted here, and only
    // after the view has let go of it. Otherwise each search would leak one.
    QChart* old = m_chart->chart();
    m_chart->setChart(MakeAgingChart(t));
    delete old;
}

void Treceivablef::btnprintClick()
{
    try {
        BandReport report = ReceivableAgingReport(m_aging, m_today);
        // Draws a separate chart for the paper, leaving the one on screen with its view.
        // RenderChart's result goes into the report, and the temporary chart is deleted before
        // printing starts.
        QChart* chart = MakeAgingChart(m_aging.totals);
        report.figures = {RenderChart(chart, QSize(1000, 600), 2.5)};
        delete chart;
        // A false return and an exception are told to the user in different ways: the first
        // through TellA4NotPrinted, the second through the message below, with the details on
        // stderr.
        if (!printA4(report))
            TellA4NotPrinted(m_station);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: receivables by age print: %s\n", e.what());
        m_station.dialogs.ShowMessageDialog(QStringLiteral("프린터"), 1,
                                            QStringLiteral("프린터 용지 및 전원상태를 확인하세요."));
    }
}

} // namespace velmora
