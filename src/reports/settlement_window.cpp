/*
 * Runs the daily report dialog: filters at the top, a grid and a chart page in the middle, six
 * totals below. The first show sets the dates to today and calls GridReLoad, which is also behind
 * the search button and the double click on a partner. It reads the records, fills the grid and
 * the totals and then refreshes the charts through ChartReLoad. Saving charts and printing use the
 * figures the chart panel holds from the last load, while the printed list is queried afresh.
 */
#include "reports/settlement_window.h"

#include "core/database.h"
#include "core/grid_export.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "partners/partner_store.h"
#include "printing/order_print_dialog.h"
#include "printing/receipt_output.h"
#include "reports/sales_chart_window.h"
#include "reports/settlement_report.h"
#include "ui/choice_combo.h"
#include "ui/grid.h"
#include "ui/grid_export_menu.h"
#include "ui/period.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>

namespace velmora {

namespace {

// The order has to match the headers and widths in the constructor and the cells pushed in
// GridReLoad. cCount has to stay last, since it sizes the grid.
enum Col {
    cMember,
    cCompany,
    cDate,
    cTime,
    cTotalTab,
    cPrice,
    cPay,
    cDiscount,
    cEndTotalTab,
    cKind,
    cStaffSrl,
    cStaffName,
    cRegdate,
    cRegtime,
    cDatatype,
    cSettlementSrl,
    cSide,
    cCount
};

QLineEdit* totalBox(QWidget* parent)
{
    auto* e = new QLineEdit(QStringLiteral("0"), parent);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
}

// For titles and file names; the queries take their dates as yyyyMMdd instead.
QString shortDate(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

Tsettlementf::Tsettlementf(Station& station, QWidget* parent) : QDialog(parent), m_station(station)
{
    setWindowTitle(QStringLiteral("일 보"));
    // btnprintClick sends its report through this function and takes false to mean that nothing
    // went out. A station without printers gets default routes.
    printA4 = [this](const BandReport& report) {
        return ShowOrPrintA4(report, m_station.A4Preview,
                             m_station.printers ? m_station.printers->routes() : PrinterRoutes{}, this);
    };
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    dtpdate1 = MakeDateEdit(this);
    dtpdate2 = MakeDateEdit(this);
    rdoin = new QRadioButton(QStringLiteral("입고"), this);
    rdoout = new QRadioButton(QStringLiteral("출고"), this);
    rdoout->setChecked(true);
    txtkeyword = new QLineEdit(this);
    txtkeyword->setPlaceholderText(QStringLiteral("거래처명"));
    cbxdatatype = new QComboBox(this);
    cbxdatatype->setFixedWidth(90);
    cbxgroup = new QComboBox(this);
    cbxgroup->setFixedWidth(190);
    btnsearch = new QPushButton(QStringLiteral("조 회"), this);
    filters->addWidget(dtpdate1);
    filters->addWidget(new QLabel(QStringLiteral("~"), this));
    filters->addWidget(dtpdate2);
    filters->addWidget(rdoin);
    filters->addWidget(rdoout);
    filters->addWidget(txtkeyword);
    filters->addWidget(cbxdatatype);
    filters->addWidget(cbxgroup);
    filters->addWidget(btnsearch);
    filters->addStretch();
    layout->addLayout(filters);

    grdsettlement = new Grid(cCount, 1, 0, this);
    m_grid = &grdsettlement->grid();
    m_grid->setHeaders({QStringLiteral("거래처번호"), QStringLiteral("거래처명"), QStringLiteral("일 자"),
                        QStringLiteral("시 간"), QStringLiteral("전미수금액"), QStringLiteral("거래금액"),
                        QStringLiteral("결제금액"), QStringLiteral("할인금액"), QStringLiteral("미수잔액"),
                        QStringLiteral("구 분"), QStringLiteral("직원번호"), QStringLiteral("직원이름"),
                        QStringLiteral("일자(regdate)"), QStringLiteral("전표번호(sale_no)"),
                        QStringLiteral("구분코드(data_type)"), QStringLiteral("결제일련번호(settlement_srl)"),
                        QStringLiteral("거래처구분")});
    // Width 0 keeps a column out of sight while its value stays in use: the double click reads
    // cMember and the row colour reads cDatatype.
    const int widths[cCount] = {0, 250, 90, 80, 100, 100, 100, 100, 100, 60, 0, 120, 0, 0, 0, 0, 0};
    for (int c = 0; c < cCount; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    for (int c = cTotalTab; c <= cEndTotalTab; ++c)
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setColumnAlignment(cKind, Qt::AlignCenter);
    // Cells keep plain digits and get their commas only for display: 1234567 stays stored as it is
    // and is shown as 1,234,567.
    m_grid->displayText = [](int col, int, const QString& text) {
        return col >= cTotalTab && col <= cEndTotalTab && !text.isEmpty() ? FormatThousands(text) : text;
    };
    // Goes by the code of the kind, not its label. Payments and returns have a colour each, other
    // rows have none.
    m_grid->cellColor = [this](int, int row) -> std::optional<QColor> {
        const QString kind = m_grid->cell(cDatatype, row);
        if (kind == u"2")
            return QColor(0xCF, 0xDF, 0xFA);
        if (kind == u"1")
            return QColor(0xFE, 0xD3, 0xD3);
        return std::nullopt;
    };
    pnlcharts = new SalesChartPanel(this);
    tabpages = new QTabWidget(this);
    tabpages->addTab(grdsettlement, QStringLiteral("목 록"));
    tabpages->addTab(pnlcharts, QStringLiteral("차 트"));
    layout->addWidget(tabpages, 1);

    auto* totals = new QGridLayout;
    txtoutsale = totalBox(this);
    txtoutreturn = totalBox(this);
    txtoutsettle = totalBox(this);
    txtinbuy = totalBox(this);
    txtinreturn = totalBox(this);
    txtinsettle = totalBox(this);
    const QList<QPair<QString, QLineEdit*>> boxes{
        {QStringLiteral("출고금액"), txtoutsale},       {QStringLiteral("출고반품금액"), txtoutreturn},
        {QStringLiteral("출고수금금액"), txtoutsettle}, {QStringLiteral("입고금액"), txtinbuy},
        {QStringLiteral("입고반품금액"), txtinreturn},  {QStringLiteral("입고결제금액"), txtinsettle}};
    // Three pairs of label and box to a row: i = 4, the inbound returns, lands in row 1 with its
    // label in column 2 and its box in column 3.
    for (int i = 0; i < boxes.size(); ++i) {
        totals->addWidget(new QLabel(boxes[i].first, this), i / 3, (i % 3) * 2);
        totals->addWidget(boxes[i].second, i / 3, (i % 3) * 2 + 1);
    }
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(totals);
    bottom->addStretch();
    btnexcel1 = new QPushButton(QStringLiteral("엑셀변환"), this);
    btnprint = new QPushButton(QStringLiteral("인 쇄"), this);
    btnclose = new QPushButton(QStringLiteral("닫 기"), this);
    btnchartsave = new QPushButton(QStringLiteral("차트저장"), this);
    for (QPushButton* b : {btnexcel1, btnchartsave, btnprint, btnclose}) {
        // Enter in a dialog presses an auto-default button. Without this, Enter in the keyword box
        // could set off a button on top of the search that returnPressed starts.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    btnsearch->setAutoDefault(false);
    layout->addLayout(bottom);

    connect(btnsearch, &QPushButton::clicked, this, &Tsettlementf::btnsearchClick);
    connect(txtkeyword, &QLineEdit::returnPressed, this, &Tsettlementf::btnsearchClick);
    connect(grdsettlement, &Grid::cellDoubleClicked, this, &Tsettlementf::grdsettlementDblClickCell);
    connect(btnexcel1, &QPushButton::clicked, this, &Tsettlementf::btnexcel1Click);
    connect(btnprint, &QPushButton::clicked, this, &Tsettlementf::btnprintClick);
    connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnchartsave, &QPushButton::clicked, this, &Tsettlementf::btnchartsaveClick);
    resize(1200, 700);
}

Tsettlementf::~Tsettlementf() = default;

void Tsettlementf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events can come again, for instance after the window was hidden, and must not reset the
    // filters then. FormShow sets the flag.
    if (!m_shown)
        FormShow();
}

void Tsettlementf::zeroTotals()
{
    for (QLineEdit* e : {txtoutsale, txtoutreturn, txtoutsettle, txtinbuy, txtinreturn, txtinsettle})
        e->setText(QStringLiteral("0"));
}

// Brings the dialog to its starting state. Dates and choices are set before GridReLoad, which
// reads them.
void Tsettlementf::FormShow()
{
    m_shown = true;
    // Radio buttons under one parent exclude each other, so this also unchecks the inbound one.
    rdoout->setChecked(true);
    txtkeyword->clear();
    const QDate today = ServerToday(m_station.db);
    dtpdate1->setDate(today);
    dtpdate2->setDate(today);
    zeroTotals();
    FillChoices(cbxdatatype, {{QString(), QStringLiteral("구 분")},
                              {QStringLiteral("0"), QStringLiteral("입고/출고")},
                              {QStringLiteral("1"), QStringLiteral("반 품")},
                              {QStringLiteral("2"), QStringLiteral("결 제")}});
    QList<Choice> groups{{QString(), QStringLiteral("거래처그룹")}};
    // The report still works without the groups: the combo box then holds just its first entry,
    // which filters nothing.
    try {
        groups += GroupChoices(m_station.db);
    } catch (const DbError&) {
    }
    FillChoices(cbxgroup, groups);
    GridReLoad(0);
}

// Loads grid, totals and charts for the chosen dates and side. A memberSrl above 0 shows that
// partner alone and resets the other filters on screen, so that they do not suggest a condition
// that is not applied. With 0 the filters count as set.
void Tsettlementf::GridReLoad(qint64 memberSrl)
{
    ClearGrid(*m_grid);
    zeroTotals();
    SettlementFilter f;
    f.from = dtpdate1->date().toString(QStringLiteral("yyyyMMdd"));
    f.to = dtpdate2->date().toString(QStringLiteral("yyyyMMdd"));
    f.inbound = rdoin->isChecked();
    if (memberSrl > 0) {
        cbxdatatype->setCurrentIndex(0);
        cbxgroup->setCurrentIndex(0);
        txtkeyword->clear();
        f.memberSrl = memberSrl;
    } else {
        f.keyword = txtkeyword->text().trimmed();
        // Entry 0 is the caption and stands for no filter, which SettlementFilter expects as an
        // empty string. The group below works the same way.
        f.datatype = cbxdatatype->currentIndex() > 0 ? ChosenValue(cbxdatatype) : QString();
        f.group = cbxgroup->currentIndex() > 0 ? ChosenValue(cbxgroup) : QString();
    }
    try {
        const std::vector<SettlementRow> rows = ReadSettlements(m_station.db, f);
        // Summed before anything is shown, so a total out of range cannot leave rows in the grid
        // without their totals.
        const SettlementTotals t = SumSettlements(rows);
        std::vector<QStringList> cells;
        cells.reserve(rows.size());
        const QString dash = QStringLiteral("-"), colon = QStringLiteral(":");
        // regdate and regtime go in twice, formatted for the visible columns and raw for the
        // hidden ones. The amounts stay plain digits, as displayText adds the commas.
        for (const SettlementRow& r : rows)
            cells.push_back({QString::number(r.memberSrl), r.company, FormatDateText(r.regdate, dash),
                             FormatTimeText(r.regtime, colon), QString::number(r.totalTab),
                             QString::number(r.price), QString::number(r.payPrice),
                             QString::number(r.discountPrice), QString::number(r.endTotalTab),
                             SettlementKindText(r.datatype), QString::number(r.officemanSrl), r.officemanName,
                             r.regdate, r.regtime, QString::number(r.datatype),
                             QString::number(r.settlementSrl), r.side});
        m_grid->setDataRows(std::move(cells));
        txtoutsale->setText(FormatThousands(t.outSale));
        txtoutreturn->setText(FormatThousands(t.outReturn));
        txtoutsettle->setText(FormatThousands(t.outSettle));
        txtinbuy->setText(FormatThousands(t.inBuy));
        txtinreturn->setText(FormatThousands(t.inReturn));
        txtinsettle->setText(FormatThousands(t.inSettle));
    } catch (const std::exception&) {
        // Grid and totals are emptied together, so a failure part of the way does not leave one
        // without the other.
        ClearGrid(*m_grid);
        zeroTotals();
    }
    // A keyword serves one load; the box is empty again for the next search.
    txtkeyword->clear();
    // Stands outside the try block, so the charts are refreshed even when the records could not be
    // read.
    ChartReLoad();
}

// The charts follow the dates alone: they cover the outbound settlements of all partners even when
// the grid shows the inbound side or a single partner. On failure they are emptied, so no charts
// of an earlier period remain.
void Tsettlementf::ChartReLoad()
{
    try {
        pnlcharts->setData(ReadSalesChartData(m_station.db, dtpdate1->date(), dtpdate2->date()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: daily report charts: %s\n", e.what());
        pnlcharts->setData({});
    }
}

void Tsettlementf::btnchartsaveClick()
{
    // exportFolder, when set, takes the place of the folder ExportFolder gives.
    const QString folder = exportFolder.isEmpty() ? ExportFolder() : exportFolder;
    QString error;
    // The name has no extension, since savePng adds an ending of its own for each chart.
    const QString base = CleanFileName(QStringLiteral("일보 차트 (") + shortDate(dtpdate1->date()) + u'~' +
                                       shortDate(dtpdate2->date()) + u')');
    // savePng runs only once EnsureFolder has succeeded, and an empty list from it means failure.
    // For a chart that could not be written, error holds its path.
    if (!EnsureFolder(folder, &error) || pnlcharts->savePng(folder, base, &error).isEmpty()) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("차트저장"), 3,
                                            QStringLiteral("파일을 저장하지 못했습니다.\r") + error);
        return;
    }
    m_station.dialogs.ShowMessageDialog(QStringLiteral("차트저장"), 1,
                                        QStringLiteral("차트를 저장하였습니다.\r") +
                                            QDir::toNativeSeparators(folder));
}

void Tsettlementf::btnsearchClick()
{
    GridReLoad(0);
}

// Narrows the report to the partner of the clicked row. Number 0 is skipped, because GridReLoad
// would take it as a plain search.
void Tsettlementf::grdsettlementDblClickCell(int, int row)
{
    if (!m_grid->isDataRow(row))
        return;
    const qint64 member = TextToInt64(m_grid->cell(cMember, row));
    if (member != 0)
        GridReLoad(member);
}

// The period is part of the name, so exports of different periods get files of their own.
QString Tsettlementf::exportFileName() const
{
    return CleanFileName(QStringLiteral("일보 (") + shortDate(dtpdate1->date()) + u'~' +
                         shortDate(dtpdate2->date()) + QStringLiteral(").csv"));
}

void Tsettlementf::btnexcel1Click()
{
    const QString folder = exportFolder.isEmpty() ? ExportFolder() : exportFolder;
    const QString path = QDir(folder).filePath(exportFileName());
    QString error;
    // Exports the grid as it stands, without another query, so the file follows the last load and
    // not filters changed since.
    if (!EnsureFolder(folder, &error) || !ExportCsvAllCells(*m_grid, path, &error)) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("엑셀변환"), 3,
                                            QStringLiteral("파일을 저장하지 못했습니다.\r") + error);
        return;
    }
    TellExported(m_station.dialogs, path);
}

void Tsettlementf::btnprintClick()
{
    // Takes the filters as they are set now, not as they were at the last load. memberSrl stays 0,
    // as the print query does not use it.
    SettlementFilter f;
    f.from = dtpdate1->date().toString(QStringLiteral("yyyyMMdd"));
    f.to = dtpdate2->date().toString(QStringLiteral("yyyyMMdd"));
    f.inbound = rdoin->isChecked();
    f.keyword = txtkeyword->text().trimmed();
    f.datatype = cbxdatatype->currentIndex() > 0 ? ChosenValue(cbxdatatype) : QString();
    f.group = cbxgroup->currentIndex() > 0 ? ChosenValue(cbxgroup) : QString();
    try {
        // This list goes by business date and the grid by save date, so the two can hold different
        // records for the same period.
        BandReport report = SettlementReport(ReadSettlementPrint(m_station.db, f),
                                             shortDate(dtpdate1->date()) + u'~' +
                                                 shortDate(dtpdate2->date()) + QStringLiteral(" 일보 현황"));
        // Drawn from the figures of the last load; the charts are not read again for printing.
        report.figures = pnlcharts->printImages();
        if (!printA4(report))
            TellA4NotPrinted(m_station); // nothing went out: say what to set up
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: daily report: %s\n", e.what());
    }
}

} // namespace velmora
