/*
 * Shows two grids of markup rates, one for customer levels and one for online price kinds, and
 * runs the bulk price edit or its undo from them. The first show loads the levels with blank
 * rates, and typed text stays in the grid models until it is converted to hundredths of a percent
 * for checking and for the edit. Both actions ask for confirmation, then work synchronously behind
 * a wait panel that locks the buttons. Success sets a flag the caller can read through
 * pricesChanged() and closes the dialog if it is visible.
 */
#include "goods/price_edit_window.h"

#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "goods/goods_list.h"
#include "goods/goods_text.h"
#include "ui/grid.h"
#include "ui/run_guarded.h"
#include "ui/wait_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {

namespace RateCol {
// Column numbers shared by both grids; the setup, rates() and rateProblem() all rely on this
// order.
enum : int { Level = 0, Name = 1, Rate = 2 };
}

qint64 rateOf(const GridModel& m, int row)
{
    try {
        return HundredthsFromText(m.cell(RateCol::Rate, row));
    } catch (const NumberRangeError&) {
        return 0; // at most 4 characters can be typed
    }
}

} // namespace

Tpriceeditf::Tpriceeditf(Station& station, QWidget* parent)
    : QDialog(parent), m_station(station), m_company(new GridModel(3, 1, 0, this)),
      m_member(new GridModel(3, 1, 0, this))
{
    setWindowTitle(QStringLiteral("출고가 일괄 수정"));
    for (GridModel* m : {m_company, m_member}) {
        m->setHeaders({QStringLiteral("등급코드"), QStringLiteral("등급명"), QStringLiteral("할증율(%)")});
        // Zero width hides the level code, but the cell must stay filled: editing, checking and
        // rates() all use it to recognise a real row.
        m->setColumnWidth(RateCol::Level, 0);
        m->setColumnWidth(RateCol::Name, 183);
        m->setColumnWidth(RateCol::Rate, 80);
        m->setColumnAlignment(RateCol::Rate, Qt::AlignRight | Qt::AlignVCenter);
        m->canEdit = [m](int col, int row) {
            return col == RateCol::Rate && !m->cell(RateCol::Level, row).isEmpty();
        };
        // A decimal number of at most four characters.
        m->validate = [](int, int, const QString& typed) -> std::optional<QString> {
            const QString t = typed.trimmed();
            if (t.size() > 4 || (!t.isEmpty() && CleanNumberText(t) != t))
                return std::nullopt;
            return t;
        };
        m->displayText = [](int col, int, const QString& t) {
            if (col != RateCol::Rate || t.isEmpty())
                return t;
            const qint64 h = HundredthsFromText(t);
            // The sign is written separately because integer division would lose it: -50
            // hundredths gives -5 tenths, and -5 / 10 is 0, yet the cell must read "-0.5". The
            // remaining hundredths are cut off, not rounded, so 125 shows as "1.2".
            const qint64 tenths = h / 10; // one decimal shown; the value keeps its hundredths
            return QStringLiteral("%1%2.%3")
                .arg(tenths < 0 ? QStringLiteral("-") : QString())
                .arg(std::abs(tenths) / 10)
                .arg(std::abs(tenths) % 10);
        };
    }
    grdcompanyprice = new Grid(m_company);
    grdmemberprice = new Grid(m_member);
    for (Grid* g : {grdcompanyprice, grdmemberprice}) {
        g->setSelectionBehavior(QAbstractItemView::SelectItems);
        g->setEditTriggers(QAbstractItemView::AllEditTriggers);
        g->setFixedWidth(183 + 80 + 6);
    }
    auto column = [](const QString& title, Grid* grid, const QString& note) {
        auto* l = new QVBoxLayout;
        auto* t = new QLabel(title);
        t->setStyleSheet(QStringLiteral("font-weight: bold"));
        auto* n = new QLabel(QString(note).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        n->setStyleSheet(QStringLiteral("color: #d00000"));
        l->addWidget(t);
        l->addWidget(grid, 1);
        l->addWidget(n);
        return l;
    };
    auto* grids = new QHBoxLayout;
    grids->addLayout(column(
        QStringLiteral("거래처 출고가"), grdcompanyprice,
        QStringLiteral("거래처 출고가는 기준단가 기준으로 입력하신\r\n할증율(%)로 증가되어 입력됩니다.")));
    grids->addLayout(
        column(QStringLiteral("온라인 일반회원 판매가"), grdmemberprice,
               QStringLiteral("온라인 일반회원 판매가는 기준단가 기준으로\r\n입력하신 할증율(%)로 증가되어 "
                              "입력됩니다.")));
    btncancel = new QPushButton(QStringLiteral("취 소"));
    btnok = new QPushButton(QStringLiteral("확 인"));
    btnundo = new QPushButton(QStringLiteral("되돌리기"));
    btnundo->setToolTip(QStringLiteral("마지막 일괄 수정 전의 출고가로 되돌립니다."));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed while
    // filling in rates could then trigger one of them.
    btncancel->setAutoDefault(false);
    btnok->setAutoDefault(false);
    btnundo->setAutoDefault(false);
    // Stays off until FormShow has looked for a stored edit.
    btnundo->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnundo);
    buttons->addStretch();
    buttons->addWidget(btncancel);
    buttons->addWidget(btnok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(buttons);
    resize(600, 460);

    // Also sets prgwait, the bar that the progress callback in btnokClick moves.
    wait_pnl = MakeWaitPanel(this, &prgwait);

    connect(btnok, &QPushButton::clicked, this, &Tpriceeditf::btnokClick);
    connect(btnundo, &QPushButton::clicked, this, &Tpriceeditf::btnundoClick);
    connect(btncancel, &QPushButton::clicked, this, &QDialog::reject);
}

Tpriceeditf::~Tpriceeditf() = default;

void Tpriceeditf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        // Set before loading, so a later show event does not refill the grids and wipe the rates
        // already typed.
        m_shown = true;
        FormShow();
    }
}

void Tpriceeditf::FormShow()
{
    RunGuarded(m_station.dialogs, [&] {
        m_station.db.EnsureConnected();
        auto fill = [](GridModel& m, const QList<LevelRow>& levels) {
            std::vector<QStringList> rows;
            for (const LevelRow& l : levels)
                rows.push_back({QString::number(l.number), l.name, QString()});
            m.setDataRows(std::move(rows));
        };
        fill(*m_company, CompanyLevels(m_station.db));
        // Only the first three online kinds have a stored price.
        fill(*m_member, OnlineLevels(m_station.db).mid(0, OnlinePriceCount));
        btnundo->setEnabled(HasPriceEditUndo(m_station.db));
    });
}

// Customer rates are keyed by level number and online rates by row position. A rate of 1250 on
// level 72 ends up in company_price2, whereas the first online row always feeds consumer_price8. A
// rate of 0 is still passed on, so that price becomes the purchase price instead of keeping its
// stored value.
PriceRates Tpriceeditf::rates() const
{
    PriceRates r;
    for (int row = m_company->firstDataRow(); row <= m_company->lastDataRow(); ++row) {
        const qint64 level = m_company->cell(RateCol::Level, row).toLongLong();
        // An empty or non-numeric code converts to 0 and is dropped here, as is any level without
        // a price column.
        if (level >= 71 && level <= 80)
            r.company.insert(level, rateOf(*m_company, row));
    }
    for (int row = m_member->firstDataRow();
         row <= m_member->lastDataRow() && r.online.size() < OnlinePriceCount; ++row)
        if (!m_member->cell(RateCol::Level, row).isEmpty())
            r.online.append(rateOf(*m_member, row));
    return r;
}

QString Tpriceeditf::rateProblem() const
{
    // Checks the customer grid first, then the online one, and stops at the first bad rate.
    // BulkPriceEdit applies the same limits, but only this check can name the grid and the level.
    // An empty result means all rates are acceptable.
    for (auto [m, title] : {std::pair{m_company, QStringLiteral("거래처 출고가")},
                            {m_member, QStringLiteral("온라인 일반회원 판매가")}})
        for (int row = m->firstDataRow(); row <= m->lastDataRow(); ++row) {
            if (m->cell(RateCol::Level, row).isEmpty() || RateAllowed(rateOf(*m, row)))
                continue;
            return QStringLiteral("할증율은 -100%보다 크고 1,000% 이하로 입력하세요.\r%1 %2 : %3%")
                .arg(title, m->cell(RateCol::Name, row).trimmed(), m->cell(RateCol::Rate, row).trimmed());
        }
    return {};
}

void Tpriceeditf::showWait(bool on)
{
    btnok->setEnabled(!on);
    btncancel->setEnabled(!on);
    // Undo depends on the stored data as well as on the wait state: it becomes available after a
    // successful edit and unavailable after an undo. While the panel is going up, `!on` is false
    // and no query is made.
    btnundo->setEnabled(!on && HasPriceEditUndo(m_station.db));
    ShowWaitPanel(*wait_pnl, *this, on);
}

// Runs in a fixed order: check the rates, count the goods, ask, then edit. Nothing is written
// before the user has answered the question with 1.
void Tpriceeditf::btnokClick()
{
    const QString caption = QStringLiteral("출고가 수정");
    if (const QString problem = rateProblem(); !problem.isEmpty()) {
        m_station.dialogs.ShowMessageDialog(caption, 2, problem);
        return;
    }
    int count = 0;
    // Guarded separately because the question needs the count; if the database fails here, the
    // action ends before the wait panel is shown.
    if (!RunGuarded(m_station.dialogs, [&] {
            m_station.db.EnsureConnected();
            count = PriceEditGoodsCount(m_station.db);
        }))
        return;
    if (m_station.dialogs.ShowMessageDialog(
            caption, 4,
            QStringLiteral(
                "출고가가 기준단가를 기준으로 변경됩니다.\r품목 %1개의 출고가를 수정하시겠습니까?\r"
                "(마지막 일괄 수정은 되돌리기로 되돌릴 수 있습니다.)")
                .arg(FormatThousands(count))) != 1)
        return;
    showWait(true);
    RunGuarded(
        m_station.dialogs,
        [&] {
            // The callback runs inside BulkPriceEdit on this same thread, so the event loop is not
            // running. repaint() draws at once, where update() would wait until the edit had
            // finished.
            const PriceEditResult result = BulkPriceEdit(m_station.db, rates(), [this](int done, int steps) {
                prgwait->setRange(0, steps);
                prgwait->setValue(done);
                if (isVisible())
                    wait_pnl->repaint();
            });
            // The panel comes down before any message is shown, so the buttons are usable again
            // behind it; the handler passed last does the same when the edit throws.
            showWait(false);
            // A refused edit leaves the dialog open with its rates, so they can be corrected and
            // tried again.
            if (!result.ok) {
                m_station.dialogs.ShowMessageDialog(caption, 3, result.text);
                return;
            }
            m_done = true;
            m_station.dialogs.ShowMessageDialog(caption, 1, QStringLiteral("출고가 수정이 완료되었습니다."));
            if (isVisible())
                QTimer::singleShot(0, this, &QDialog::accept);
        },
        [this] { showWait(false); });
}

void Tpriceeditf::btnundoClick()
{
    const QString caption = QStringLiteral("출고가 되돌리기");
    if (m_station.dialogs.ShowMessageDialog(
            caption, 4,
            QStringLiteral("마지막 일괄 수정 전의 출고가로 되돌립니다.\r그 뒤에 바뀐 가격은 그대로 둡니다.\r"
                           "되돌리시겠습니까?")) != 1)
        return;
    showWait(true);
    RunGuarded(
        m_station.dialogs,
        [&] {
            const PriceUndoResult r = UndoLastPriceEdit(m_station.db);
            showWait(false);
            // Can happen although the button was enabled, for instance when another PC has undone
            // the edit since the last check.
            if (!r.ok) {
                m_station.dialogs.ShowMessageDialog(caption, 1,
                                                    QStringLiteral("되돌릴 일괄 수정이 없습니다."));
                return;
            }
            QString text = QStringLiteral("품목 %1개의 출고가를 되돌렸습니다.").arg(FormatThousands(r.goods));
            // The kept items are part of r.goods too: 120 goods with 3 kept reports both 120 and
            // 3. A kept item may still have had its other prices restored.
            if (r.kept > 0)
                text += QStringLiteral("\r그 뒤에 가격이 바뀐 품목 %1개는 바뀐 가격을 그대로 두었습니다.")
                            .arg(FormatThousands(r.kept));
            m_done = true;
            m_station.dialogs.ShowMessageDialog(caption, 1, text);
            if (isVisible())
                QTimer::singleShot(0, this, &QDialog::accept);
        },
        [this] { showWait(false); });
}

} // namespace velmora
