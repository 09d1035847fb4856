/*
 * Shows one partner's ledger in a grid with an opening row, the movements and a closing footer,
 * and offers it for printing and export. The first show event runs FormShow, which sets the day
 * and the default period and then starts a search. Each search replaces m_ledger, and the grid's
 * colours, the balance check and the printout all read from that one copy. Printing therefore puts
 * out the last ledger read, whatever the date fields say since.
 */
#include "partners/partner_ledger_window.h"

#include "core/database.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "printing/order_print_dialog.h"
#include "printing/receipt_output.h"
#include "ui/grid.h"
#include "ui/grid_export_menu.h"
#include "ui/period.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

namespace velmora {

namespace {

const QColor kMismatch(0xD0, 0x00, 0x00);

} // namespace

// Only builds the widgets and their callbacks; the database is first read when the window is
// shown.
Tpartnerledgerf::Tpartnerledgerf(Station& station, qint64 memberSrl, QWidget* parent)
    : QDialog(parent), m_station(station), m_memberSrl(memberSrl)
{
    setWindowTitle(QStringLiteral("거래처원장"));
    // Set as a replaceable function, so btnprintClick never calls the printing code directly.
    // Without a printer service it passes default routes.
    printA4 = [this](const BandReport& report) {
        return ShowOrPrintA4(report, m_station.A4Preview,
                             m_station.printers ? m_station.printers->routes() : PrinterRoutes{}, this);
    };
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    lblcompany = new QLabel(this);
    lblcompany->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12pt"));
    dtpdate1 = MakeDateEdit(this);
    dtpdate2 = MakeDateEdit(this);
    btnsearch = new QPushButton(QStringLiteral("조 회"), this);
    btnprint = new QPushButton(QStringLiteral("인 쇄"), this);
    btnexcel = new QPushButton(QStringLiteral("엑셀변환"), this);
    btnclose = new QPushButton(QStringLiteral("닫 기"), this);
    top->addWidget(lblcompany);
    top->addSpacing(20);
    top->addWidget(dtpdate1);
    top->addWidget(new QLabel(QStringLiteral("~"), this));
    top->addWidget(dtpdate2);
    top->addWidget(btnsearch);
    top->addStretch();
    // Qt makes push buttons in a dialog auto-default, so Enter in a date field could press one of
    // them; this and the same call on btnsearch turn that off.
    for (QPushButton* b : {btnprint, btnexcel, btnclose}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    btnsearch->setAutoDefault(false);
    layout->addLayout(top);

    grdledger = new Grid(LedgerCol::Count, 1, 1, this);
    grdledger->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid = &grdledger->grid();
    m_grid->setHeaders({QStringLiteral("일 자"), QStringLiteral("시 간"), QStringLiteral("구 분"),
                        QStringLiteral("내 용"), QStringLiteral("거래금액"), QStringLiteral("수금액"),
                        QStringLiteral("할인액"), QStringLiteral("잔 액"), QStringLiteral("직원명")});
    // One width per LedgerCol value, in enum order. The array is sized by Count, so a column added
    // to the enum without a width here gets 0.
    const int widths[LedgerCol::Count] = {90, 70, 60, 260, 110, 110, 90, 120, 90};
    for (int c = 0; c < LedgerCol::Count; ++c)
        m_grid->setColumnWidth(c, widths[c]);
    // Relies on Amount, Pay, Discount and Balance being neighbours in the enum, as does
    // displayText below.
    for (int c = LedgerCol::Amount; c <= LedgerCol::Balance; ++c)
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    for (int c : {LedgerCol::Date, LedgerCol::Time, LedgerCol::Kind})
        m_grid->setColumnAlignment(c, Qt::AlignCenter);
    // The data rows hold plain digits and are grouped only for display. Empty cells are passed
    // through, so a blank amount does not turn into a number.
    m_grid->displayText = [](int col, int, const QString& text) {
        return col >= LedgerCol::Amount && col <= LedgerCol::Balance && !text.isEmpty()
                   ? FormatThousands(text)
                   : text;
    };
    // The column is ignored, so the whole row is tinted. The choice rests on the words kindText
    // produces; the opening row and the footer have an empty kind and keep the normal colour.
    m_grid->cellColor = [this](int, int row) -> std::optional<QColor> {
        const QString kind = m_grid->cell(LedgerCol::Kind, row);
        if (kind == u"수금" || kind == u"결제")
            return QColor(0xCF, 0xDF, 0xFA);
        if (kind == u"반품")
            return QColor(0xFE, 0xD3, 0xD3);
        return std::nullopt;
    };
    // The closing balance (the last row's) in red when it is not the stored receivable.
    m_grid->cellFontColor = [this](int col, int row) -> std::optional<QColor> {
        if (row == m_grid->lastDataRow() && col == LedgerCol::Balance && m_ledger.mismatch())
            return kMismatch;
        return std::nullopt;
    };
    layout->addWidget(grdledger, 1);
    AddExportMenu(grdledger, grdledger, station.dialogs, QStringLiteral("거래처원장"));

    auto* bottom = new QHBoxLayout;
    lblopening = new QLabel(this);
    lblclosing = new QLabel(this);
    lblcheck = new QLabel(this);
    lblcheck->setObjectName(QStringLiteral("lblcheck"));
    bottom->addWidget(lblopening);
    bottom->addSpacing(30);
    bottom->addWidget(lblclosing);
    bottom->addSpacing(30);
    bottom->addWidget(lblcheck);
    bottom->addStretch();
    layout->addLayout(bottom);

    connect(btnsearch, &QPushButton::clicked, this, &Tpartnerledgerf::btnsearchClick);
    connect(btnprint, &QPushButton::clicked, this, &Tpartnerledgerf::btnprintClick);
    connect(btnexcel, &QPushButton::clicked, this, [this] {
        ExportGridFile(grdledger, m_station.dialogs,
                       m_ledger.company + QStringLiteral(" 거래처원장(") +
                           dtpdate1->date().toString(QStringLiteral("yyyy-MM-dd")) + u'~' +
                           dtpdate2->date().toString(QStringLiteral("yyyy-MM-dd")) + u')',
                       true);
    });
    connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
    resize(1100, 680);
}

Tpartnerledgerf::~Tpartnerledgerf() = default;

// Show events come again when a hidden window reappears; m_shown keeps that from resetting the
// period the user chose.
void Tpartnerledgerf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown)
        FormShow();
}

// Sets m_shown first, so calling this before the window appears does not make the show event load
// everything a second time. The start goes to the first of the month before stepping back, which
// avoids month-end clamping: on 17 May the period runs from 1 March to 17 May.
void Tpartnerledgerf::FormShow()
{
    m_shown = true;
    // The server's day serves both as the end of the period and as the `today` that decides
    // whether the closing balance is checked.
    m_today = ServerToday(m_station.db);
    // This month and the two before it.
    dtpdate1->setDate(QDate(m_today.year(), m_today.month(), 1).addMonths(-2));
    dtpdate2->setDate(m_today);
    btnsearchClick();
}

// Clears the grid and the check label before reading, so a failed read does not leave the former
// movements standing as the answer to the new period.
void Tpartnerledgerf::btnsearchClick()
{
    ClearGrid(*m_grid);
    lblcheck->clear();
    // Reached without a valid server day, for example when a search runs before FormShow; the
    // station's own date then decides.
    if (!m_today.isValid())
        m_today = QDate::currentDate();
    try {
        m_ledger = ReadPartnerLedger(m_station.db, m_memberSrl, dtpdate1->date(), dtpdate2->date(), m_today);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: partner ledger: %s\n", e.what());
        // Printing and the mismatch test use m_ledger, so the previous period's figures must not
        // stay in it after an error.
        m_ledger = PartnerLedger{};
        return;
    }
    const PartnerLedger& l = m_ledger;
    lblcompany->setText(l.company);
    const QString dash = QStringLiteral("-"), colon = QStringLiteral(":");
    std::vector<QStringList> rows;
    rows.reserve(l.entries.size() + 1);
    rows.push_back({l.from.toString(QStringLiteral("yyyy-MM-dd")), QString(), QString(),
                    QStringLiteral("전기이월"), QString(), QString(), QString(), QString::number(l.opening),
                    QString()});
    // Zero becomes an empty cell. Returns are passed in negated, so a return of 5000 shows as
    // -5000 and the column adds up to the footer's net amount.
    auto amount = [](qint64 v) { return v == 0 ? QString() : QString::number(v); };
    for (const LedgerEntry& e : l.entries)
        rows.push_back({FormatDateText(e.date, dash), FormatTimeText(e.time, colon), e.kind, e.content,
                        amount(e.datatype == 1 ? -e.amount : e.amount), amount(e.pay), amount(e.discount),
                        QString::number(e.balance), e.staff});
    m_grid->setDataRows(std::move(rows));
    // The footer is the grid's last row, so its index is taken only after the data rows are in
    // place.
    const int footer = m_grid->RowCount() - 1;
    m_grid->setRowCells(footer, {l.to.toString(QStringLiteral("yyyy-MM-dd")), QString(), QString(),
                                 QStringLiteral("기말잔액"), FormatThousands(l.amountTotal - l.returnTotal),
                                 FormatThousands(l.payTotal), FormatThousands(l.discountTotal),
                                 FormatThousands(l.closing), QString()});
    lblopening->setText(QStringLiteral("전기이월 ") + FormatThousands(l.opening));
    lblclosing->setText(QStringLiteral("기말잔액 ") + FormatThousands(l.closing));
    // Three outcomes: a difference in red, an agreement in the normal style, or, for a period that
    // ended before today, no text at all because the label was cleared above.
    if (l.mismatch()) {
        lblcheck->setText(QStringLiteral("원장 잔액 %1 ≠ 저장된 미수금 %2")
                              .arg(FormatThousands(l.closing), FormatThousands(l.stored)));
        lblcheck->setStyleSheet(QStringLiteral("QLabel { color: #d00000; font-weight: bold; }"));
    } else if (l.checked) {
        lblcheck->setText(QStringLiteral("미수금 %1 일치").arg(FormatThousands(l.stored)));
        // Removes the red style an earlier search may have left on the label.
        lblcheck->setStyleSheet(QString());
    }
    // Puts the cursor on the latest movement, or on the opening row when the period has none.
    grdledger->setCurrentCell(LedgerCol::Content, m_grid->lastDataRow());
}

// Building the report stays inside the try because its totals can throw as well. A false result
// from printA4 and an exception are told to the user separately.
void Tpartnerledgerf::btnprintClick()
{
    try {
        if (!printA4(PartnerLedgerReport(m_ledger)))
            TellA4NotPrinted(m_station);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora: partner ledger print: %s\n", e.what());
        m_station.dialogs.ShowMessageDialog(QStringLiteral("프린터"), 1,
                                            QStringLiteral("프린터 용지 및 전원상태를 확인하세요."));
    }
}

} // namespace velmora
