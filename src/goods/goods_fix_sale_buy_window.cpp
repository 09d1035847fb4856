/*
 * Builds a dialog that shows one goods item's purchases and deliveries of a period side by side,
 * each list with a total and a returns sum below it. The caller names the item through setGoods
 * and then shows the dialog; the first show runs FormShow, which sets the period and calls
 * GridReLoad. Changing either date leads to the same reload. GridReLoad empties lists and sums,
 * reads both movement lists from the database and only then fills the two read-only models, whose
 * hooks format and colour the cells.
 */
#include "goods/goods_fix_sale_buy_window.h"

#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "goods/goods_movements.h"
#include "ui/grid.h"
#include "ui/period.h"
#include "ui/run_guarded.h"

#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QColor ReturnRowColor(0xE3, 0xEE, 0xFD);

// Gives the date as eight digits, so 5 March 2024 becomes "20240305". Both ends of the period go
// to the movement queries in this form.
QString dateText(const QDateEdit* e)
{
    return e->date().toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

Tgoodsfixsalebuyf::Tgoodsfixsalebuyf(Station& station, QWidget* parent)
    : QDialog(parent), m_station(station), m_in(new GridModel(MoveCol::Count, 1, 0, this)),
      m_out(new GridModel(MoveCol::Count, 1, 0, this))
{
    setWindowTitle(QStringLiteral("품목 입출고 현황"));
    for (GridModel* m : {m_in, m_out}) {
        m->setHeaders(MovementHeaders());
        const QList<int> widths = MovementWidths();
        for (int c = 0; c < widths.size(); ++c)
            m->setColumnWidth(c, widths.at(c));
        for (int c = MoveCol::Price; c <= MoveCol::Amount; ++c)
            m->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        m->setColumnAlignment(MoveCol::Kind, Qt::AlignCenter);
        m->canEdit = [](int, int) { return false; };
        // Only the shown text gets separators, and empty cells stay empty.
        m->displayText = [](int col, int, const QString& t) {
            return col >= MoveCol::Price && col <= MoveCol::Amount && !t.isEmpty() ? FormatThousands(t) : t;
        };
        // The lambda captures the model pointer by value, because the loop variable m is gone by
        // the time a cell is painted.
        m->cellColor = [m](int, int row) -> std::optional<QColor> {
            if (m->cell(MoveCol::TypeCode, row) == u"1")
                return ReturnRowColor;
            return std::nullopt;
        };
    }

    // The value label comes in as a reference to a pointer, so the call itself sets the member
    // that setGoods later writes to.
    auto heading = [](const QString& caption, QLabel*& value, int width) {
        auto* l = new QHBoxLayout;
        auto* c = new QLabel(caption);
        c->setStyleSheet(QStringLiteral("font-weight: bold"));
        value = new QLabel;
        value->setFrameShape(QFrame::StyledPanel);
        value->setMinimumWidth(width);
        l->addWidget(c);
        l->addWidget(value);
        return l;
    };
    auto* top = new QHBoxLayout;
    top->addLayout(heading(QStringLiteral("품목번호"), lblgoodssrl, 70));
    top->addLayout(heading(QStringLiteral("품 명"), lblgoodsname, 200));
    top->addLayout(heading(QStringLiteral("규 격"), lblstandardsize, 100));
    top->addSpacing(16);
    dtpdate1 = MakeDateEdit();
    dtpdate2 = MakeDateEdit();
    top->addWidget(new QLabel(QStringLiteral("기간")));
    top->addWidget(dtpdate1);
    top->addWidget(new QLabel(QStringLiteral("~")));
    top->addWidget(dtpdate2);
    top->addStretch();
    btnclose = new QPushButton(QStringLiteral("닫 기"));
    btnclose->setAutoDefault(false);
    top->addWidget(btnclose);

    auto money = [] {
        auto* e = new QLineEdit;
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setMaximumWidth(130);
        return e;
    };
    // Works like heading: frame, grid and both sum fields are references to members, which stay
    // unset until panel has run for that side.
    auto panel = [&](QFrame*& frame, const QString& title, Grid*& grid, GridModel* model, const QString& c1,
                     QLineEdit*& t1, const QString& c2, QLineEdit*& t2) {
        frame = new QFrame(this);
        auto* l = new QVBoxLayout(frame);
        l->setContentsMargins(2, 2, 2, 2);
        auto* t = new QLabel(title);
        t->setStyleSheet(QStringLiteral("font-weight: bold"));
        grid = new Grid(model);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        auto* sums = new QHBoxLayout;
        t1 = money();
        t2 = money();
        sums->addStretch();
        sums->addWidget(new QLabel(c1));
        sums->addWidget(t1);
        sums->addWidget(new QLabel(c2));
        sums->addWidget(t2);
        l->addWidget(t);
        l->addWidget(grid, 1);
        l->addLayout(sums);
    };
    panel(pnlin, QStringLiteral("입고 현황"), grdin, m_in, QStringLiteral("입고금액"), txtinbuy,
          QStringLiteral("입고반품금액"), txtinreturn);
    panel(pnlout, QStringLiteral("출고 현황"), grdout, m_out, QStringLiteral("출고금액"), txtoutsale,
          QStringLiteral("출고반품금액"), txtoutreturn);
    grdin->setObjectName(QStringLiteral("grdin"));
    grdout->setObjectName(QStringLiteral("grdout"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    auto* panels = new QWidget;
    panels->setObjectName(QStringLiteral("panels"));
    layout->addWidget(panels, 1);
    // The container has no layout of its own; eventFilter places the two panels whenever it is
    // resized. Both must be its children, since the filter recognises it as pnlin's parent.
    pnlin->setParent(panels);
    pnlout->setParent(panels);
    panels->installEventFilter(this);
    // Wide enough for both lists with every column ("구 분" last), within the screen.
    int listWidth = 2 * grdin->frameWidth() + grdin->verticalScrollBar()->sizeHint().width() + 8;
    for (const int w : MovementWidths())
        listWidth += w;
    QSize wanted(2 * listWidth + 24, 640);
    // A wish of 1500 x 640 on a screen with 1366 x 728 available becomes 1366 x 640.
    if (const QScreen* shown = screen())
        wanted = wanted.boundedTo(shown->availableSize());
    resize(wanted);

    // Connected last, so nothing done to the date fields during construction can start a load.
    connect(dtpdate1, &QDateEdit::dateChanged, this, &Tgoodsfixsalebuyf::dtpdate2CloseUp);
    connect(dtpdate2, &QDateEdit::dateChanged, this, &Tgoodsfixsalebuyf::dtpdate2CloseUp);
    connect(btnclose, &QPushButton::clicked, this, &Tgoodsfixsalebuyf::btncloseClick);
}

Tgoodsfixsalebuyf::~Tgoodsfixsalebuyf() = default;

// Stores the number for the queries and fills the heading, but loads nothing. Called after the
// first show, it needs a GridReLoad to bring the lists in line.
void Tgoodsfixsalebuyf::setGoods(qint64 goodsSrl, const QString& name, const QString& standardSize)
{
    m_goodsSrl = goodsSrl;
    lblgoodssrl->setText(QString::number(goodsSrl));
    lblgoodsname->setText(name.trimmed());
    lblstandardsize->setText(standardSize.trimmed());
}

void Tgoodsfixsalebuyf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; the flag keeps a later show from resetting the dates
    // the user picked.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// The purchase panel takes half the width (truncated), the delivery panel the rest.
bool Tgoodsfixsalebuyf::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == pnlin->parentWidget()) {
        auto* panels = static_cast<QWidget*>(watched);
        // A width of 801 gives 400 on the left and 401 on the right, so the odd pixel is not lost.
        const int half = panels->width() / 2;
        pnlin->setGeometry(0, 0, half, panels->height());
        pnlout->setGeometry(half, 0, panels->width() - half, panels->height());
    }
    return QDialog::eventFilter(watched, event);
}

void Tgoodsfixsalebuyf::FormShow()
{
    const QDate today = ServerToday(m_station.db);
    {
        // Without the blockers each setDate would emit dateChanged and reload, the first time with
        // a half-set period. They end with this block, and the single load follows.
        const QSignalBlocker b1(dtpdate1), b2(dtpdate2);
        // Qt shortens the day where needed: one month before 31 March is the last day of February.
        dtpdate1->setDate(today.addMonths(-1));
        dtpdate2->setDate(today);
    }
    GridReLoad();
}

void Tgoodsfixsalebuyf::GridReLoad()
{
    ClearGrid(*m_in);
    ClearGrid(*m_out);
    // Totals start from zero, so a failed load never shows old sums beside empty lists.
    for (QLineEdit* e : {txtinbuy, txtinreturn, txtoutsale, txtoutreturn})
        e->setText(QStringLiteral("0"));
    RunGuarded(
        m_station.dialogs,
        [&] {
            m_station.db.EnsureConnected();
            // Both lists are read before either model changes, so an error in the second query
            // cannot leave the first list filled alone.
            Movements in =
                PurchaseMovements(m_station.db, m_goodsSrl, dateText(dtpdate1), dateText(dtpdate2));
            Movements out = SaleMovements(m_station.db, m_goodsSrl, dateText(dtpdate1), dateText(dtpdate2));
            m_in->setDataRows(std::move(in.rows));
            m_out->setDataRows(std::move(out.rows));
            txtinbuy->setText(FormatThousands(in.total));
            txtinreturn->setText(FormatThousands(in.returns));
            txtoutsale->setText(FormatThousands(out.total));
            txtoutreturn->setText(FormatThousands(out.returns));
        },
        [this] {
            // Empties both lists again in case the failure came after one of them was filled.
            ClearGrid(*m_in);
            ClearGrid(*m_out);
        });
}

} // namespace velmora
