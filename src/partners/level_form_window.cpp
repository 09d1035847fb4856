/*
 * Lists level names in a grid and saves the ones that were edited. GridReLoad fills the rows and
 * adds a hidden mark set to "0"; an edit turns the mark to "1", which colours the row yellow and
 * makes btnokClick pick it up. A successful save reloads the grid and so clears the marks.
 */
#include "partners/level_form_window.h"

#include "core/database.h"
#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "core/wire_text.h"
#include "partners/partner_groups.h"
#include "ui/grid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {
// Changed is not part of what LevelRows delivers: GridReLoad appends it as the fourth cell.
enum : int { Srl = 0, Name = 1, Kind = 2, Changed = 3 };
}

// Any mode other than 3 is treated as 2, so m_mode holds one of these two values.
Tlevelformf::Tlevelformf(Station& station, int mode, QWidget* parent)
    : QDialog(parent), m_station(station), m_mode(mode == 3 ? 3 : 2), m_level(new GridModel(4, 1, 0, this))
{
    setWindowTitle(QStringLiteral("등급 관리"));
    resize(340, 480);
    m_level->setHeaders({QStringLiteral("등급번호"), QStringLiteral("등급 분류 이름"),
                         QStringLiteral("회원타입"), QStringLiteral("수정구분")});
    m_level->setColumnWidth(Srl, 80);
    m_level->setColumnWidth(Name, 200);
    // Hidden, but btnokClick sends the kind back with each name, and the next column carries the
    // mark.
    m_level->setColumnWidth(Kind, 0);
    m_level->setColumnWidth(Changed, 0);
    m_level->setColumnAlignment(Srl, Qt::AlignCenter);
    m_level->canEdit = [](int col, int) { return col == Name; };
    m_level->cellColor = [this](int, int row) -> std::optional<QColor> {
        if (m_level->cell(Changed, row) == u"1")
            return QColor(Qt::yellow);
        return QColor(Qt::white);
    };
    connect(m_level, &GridModel::cellEdited, this, &Tlevelformf::grdlevelCellValidate);

    auto* layout = new QVBoxLayout(this);
    grdlevel = new Grid(m_level, this);
    grdlevel->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    layout->addWidget(grdlevel, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnok = new QPushButton(QStringLiteral("입 력"), this);
    btnclose = new QPushButton(QStringLiteral("닫 기"), this);
    btnok->setAutoDefault(false);
    btnclose->setAutoDefault(false);
    buttons->addWidget(btnok);
    buttons->addWidget(btnclose);
    layout->addLayout(buttons);
    connect(btnok, &QPushButton::clicked, this, &Tlevelformf::btnokClick);
    connect(btnclose, &QPushButton::clicked, this, &QDialog::reject);
    GridReLoad();
}

Tlevelformf::~Tlevelformf() = default;

void Tlevelformf::GridReLoad()
{
    ClearGrid(*m_level);
    try {
        m_station.db.EnsureConnected();
        auto rows = LevelRows(m_station.db, m_mode,
                              IntTextOr(m_station.StaffLevel, QStringLiteral("0")).toLongLong());
        // The mark must go in as the last cell of each row so that it lands in column 3.
        for (QStringList& r : rows)
            r << QStringLiteral("0");
        m_level->setDataRows(std::move(rows));
    } catch (const DbError&) {
    }
    grdlevel->setCurrentCell(Name, 1);
}

// Typing the old name again does not take the mark back; only a reload does.
void Tlevelformf::grdlevelCellValidate(int, int row)
{
    if (!m_level->isDataRow(row))
        return;
    m_level->setCell(Changed, row, QStringLiteral("1"));
}

void Tlevelformf::btnokClick()
{
    QList<LevelEdit> edits;
    for (int r = m_level->firstDataRow(); r <= m_level->lastDataRow(); ++r)
        if (m_level->cell(Changed, r) == u"1")
            edits.append({IntTextOr(m_level->cell(Srl, r), QStringLiteral("0")).toLongLong(),
                          IntTextOr(m_level->cell(Kind, r), QStringLiteral("0")).toLongLong(),
                          m_level->cell(Name, r)});
    // All edited names are checked before any is saved, so one bad name stops the entire batch.
    for (const LevelEdit& e : std::as_const(edits))
        if (const QString p = WireTextProblem(QStringLiteral("등급명"), e.name); !p.isEmpty()) {
            m_station.dialogs.ShowMessageDialog(QStringLiteral("등급 저장"), 3, p);
            return;
        }
    try {
        m_station.db.EnsureConnected();
        // The result is the text of a refusal, empty on success. After a refusal or a database
        // error the grid is not reloaded, so typed names and their marks remain.
        const QString refused = SaveLevelNames(m_station.db, edits);
        if (!refused.isEmpty()) {
            m_station.dialogs.ShowMessageDialog(QStringLiteral("등급 관리"), 2, refused);
            return;
        }
    } catch (const DbError&) {
        return;
    }
    GridReLoad();
}

} // namespace velmora
