/*
 * Searches postal addresses by keyword and copies the chosen row into the line edits the caller
 * passed in. A search fills the grid model, the grid's current row marks the choice, and
 * confirming or double-clicking writes that row through the pointers in m_target. Data rows count
 * from 1, so the handlers treat row 0 as no choice.
 */
#include "partners/zipcode_window.h"

#include "core/database.h"
#include "core/grid_model.h"
#include "core/station.h"
#include "partners/partner_lookup.h"
#include "ui/grid.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

Tzipcodef::Tzipcodef(Station& station, AddressFields target, QWidget* parent)
    : QDialog(parent), m_station(station), m_target(target), m_zip(new GridModel(ZipCol::Count, 1, 0, this))
{
    setWindowTitle(QStringLiteral("주소 찾기"));
    resize(780, 480);
    m_zip->setHeaders(ZipHeaders());
    const QList<int> widths = ZipWidths();
    for (int c = 0; c < widths.size(); ++c)
        m_zip->setColumnWidth(c, widths.at(c));
    m_zip->setColumnAlignment(ZipCol::Zipcode, Qt::AlignCenter);
    m_zip->setColumnAlignment(ZipCol::Sido, Qt::AlignCenter);
    m_zip->canEdit = [](int, int) { return false; };

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    chkgugun = new QCheckBox(QStringLiteral("구.군단위로 찾기"), this);
    txtkeyword = new QLineEdit(this);
    btnsearch = new QPushButton(QStringLiteral("조 회"), this);
    btnok = new QPushButton(QStringLiteral("주소저장"), this);
    btnclose = new QPushButton(QStringLiteral("닫 기"), this);
    bar->addWidget(chkgugun);
    bar->addWidget(txtkeyword, 1);
    for (QPushButton* b : {btnsearch, btnok, btnclose}) {
        // With auto-default left on, Enter in the keyword field would also press a dialog button,
        // on top of the search that returnPressed starts.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    layout->addLayout(bar);
    grdzipcode = new Grid(m_zip, this);
    grdzipcode->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grdzipcode, 1);

    connect(btnsearch, &QPushButton::clicked, this, &Tzipcodef::btnsearchClick);
    connect(txtkeyword, &QLineEdit::returnPressed, this, &Tzipcodef::btnsearchClick);
    connect(btnok, &QPushButton::clicked, this, &Tzipcodef::btnokClick);
    connect(btnclose, &QPushButton::clicked, this, &Tzipcodef::btncloseClick);
    connect(grdzipcode, &Grid::cellDoubleClicked, this, &Tzipcodef::grdzipcodeDblClickCell);
}

Tzipcodef::~Tzipcodef() = default;

void Tzipcodef::setCurrentRow(int row)
{
    grdzipcode->setCurrentCell(ZipCol::Zipcode, row);
}

void Tzipcodef::btnsearchClick()
{
    const QString keyword = txtkeyword->text().trimmed();
    // A blank keyword returns before the grid is cleared, so the last result stays.
    if (keyword.isEmpty())
        return;
    // Cleared before the query, so that after a DbError no row of the earlier search is left to
    // pick.
    ClearGrid(*m_zip);
    try {
        m_station.db.EnsureConnected();
        m_zip->setDataRows(ZipcodeRows(m_station.db, keyword, chkgugun->isChecked()));
    } catch (const DbError&) {
    }
    setCurrentRow(1);
}

void Tzipcodef::btnokClick()
{
    // Falls back to the first data row when none is current.
    const int row = grdzipcode->currentGridRow() > 0 ? grdzipcode->currentGridRow() : 1;
    auto put = [](QLineEdit* field, const QString& text) {
        if (field)
            field->setText(text);
    };
    // Hyphens are dropped: "123-456" is written as "123456".
    put(m_target.zipcode, m_zip->cell(ZipCol::Zipcode, row).trimmed().remove(u'-'));
    put(m_target.sido, m_zip->cell(ZipCol::Sido, row).trimmed());
    put(m_target.gugun, m_zip->cell(ZipCol::Gugun, row).trimmed());
    put(m_target.dong, m_zip->cell(ZipCol::Dong, row).trimmed());
    put(m_target.ri, m_zip->cell(ZipCol::Ri, row).trimmed());
    // Emptied so that the previous address's value does not stay beside the new one.
    put(m_target.bunji, QString());
    put(m_target.apt, m_zip->cell(ZipCol::Bldg, row).trimmed());
    accept();
}

void Tzipcodef::grdzipcodeDblClickCell(int, int row)
{
    if (row < 1)
        return;
    // btnokClick reads the grid's current row, so the clicked row must become current first.
    setCurrentRow(row);
    btnokClick();
}

void Tzipcodef::btncloseClick()
{
    // With the pointers null, put skips every field from here on.
    m_target = {};
    reject();
}

} // namespace velmora
