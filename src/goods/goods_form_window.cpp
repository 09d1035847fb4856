/*
 * Runs the entry form for a goods item, either adding new items one after another or editing a
 * single stored one. The caller picks the mode with setNew or setEdit before the first show, which
 * runs FormShow: it fills the combo boxes and price grids from the database, then applies the
 * presets or loads the record. Saving passes through the text, number and pack checks in that
 * order, gathers the fields into a GoodsRecord and hands it to SaveGoods. The stock as loaded is
 * remembered, so an edit sends only the difference. After an insert the form clears itself for the
 * next item; after an update or a delete it closes, and m_outcome keeps what was done.
 */
#include "goods/goods_form_window.h"

#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "goods/goods_text.h"
#include "ui/field_edit.h"
#include "ui/grid.h"
#include "ui/run_guarded.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {

namespace {

namespace PriceCol {
// Columns of both price grids. Level holds the code that ties a row to its stored price; it gets
// width 0, so the user sees only name and price.
enum : int { Level = 0, Name = 1, Price = 2 };
}

// Selects the entry whose data equals value. If there is none the selection stays as it was, so
// callers must have filled the box first and have a sensible default in it.
void choose(QComboBox* box, qint64 value)
{
    const int i = box->findData(value);
    if (i >= 0)
        box->setCurrentIndex(i);
}

QString thousands(qint64 v)
{
    return FormatThousands(v);
}

} // namespace

Tgoodsformf::Tgoodsformf(Station& station, QWidget* parent)
    : QDialog(parent), m_station(station), m_companyPrice(new GridModel(3, 1, 0, this)),
      m_memberPrice(new GridModel(3, 1, 0, this))
{
    setWindowTitle(QStringLiteral("품목 입력"));

    // Makes a text field whose length is limited by its size in CP949 bytes, not by its number of
    // characters. The event filter installed here is what lets Enter move on from the field.
    auto text = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setValidator(new Cp949LengthValidator(GoodsTextBytes, e));
        e->installEventFilter(this);
        return e;
    };
    auto number = [&](const char* name) {
        QLineEdit* e = text(name);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return e;
    };
    auto combo = [this](const char* name, int width = 170) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setMinimumWidth(width);
        c->installEventFilter(this);
        return c;
    };
    cbxmenu = combo("cbxmenu");
    cbxmenuitem = combo("cbxmenuitem");
    txtgoodsname = text("txtgoodsname");
    cbxmaker = combo("cbxmaker");
    cbxpurchase = combo("cbxpurchase");
    txtstandardsize = text("txtstandardsize");
    txtunit = text("txtunit");
    txteabarcode = text("txteabarcode");
    cbxsalestop = combo("cbxsalestop");
    txtballbarcode = text("txtballbarcode");
    txtballinea = number("txtballinea");
    txtboxbarcode = text("txtboxbarcode");
    txtboxinea = number("txtboxinea");
    txtpurchaseprice = number("txtpurchaseprice");
    txtconsumerprice = number("txtconsumerprice");
    txtstandardprice = number("txtstandardprice");
    // Read-only because its value follows the purchase price, see txtpurchasepriceExit.
    txtstandardprice->setReadOnly(true);
    txtstockbox = number("txtstockbox");
    txtstockball = number("txtstockball");
    txtstockea = number("txtstockea");
    rdodeliverybox = new QRadioButton(QStringLiteral("B O X"));
    rdodeliveryball = new QRadioButton(QStringLiteral("B A L L"));
    rdodeliveryea = new QRadioButton(QStringLiteral("E A"));
    // The group makes the three buttons exclude each other whatever widget they end up in.
    auto* unitGroup = new QButtonGroup(this);
    for (QRadioButton* r : {rdodeliverybox, rdodeliveryball, rdodeliveryea})
        unitGroup->addButton(r);
    rdodeliveryea->setChecked(true);
    txtdeliveryea = number("txtdeliveryea");
    cbxvattype = combo("cbxvattype", 70);
    txtrackcol = number("txtrackcol");
    txtrackrow = number("txtrackrow");
    typenew = new QCheckBox(QStringLiteral("신상품"));
    typeevent = new QCheckBox(QStringLiteral("행사상품"));

    // The data "Y" or "N" is what readRecord puts in the record. loadRecord selects by position,
    // with 1 for "N", so the order of these entries must stay.
    cbxsalestop->addItem(QStringLiteral("판매 상품"), QStringLiteral("Y"));
    cbxsalestop->addItem(QStringLiteral("단종/판매중지"), QStringLiteral("N"));
    cbxvattype->addItem(QStringLiteral("과 세"), QStringLiteral("Y"));
    cbxvattype->addItem(QStringLiteral("비과세"), QStringLiteral("N"));

    for (GridModel* m : {m_companyPrice, m_memberPrice}) {
        m->setHeaders({QStringLiteral("등급코드"), QStringLiteral("등급명"), QStringLiteral("가 격")});
        m->setColumnWidth(PriceCol::Level, 0);
        m->setColumnWidth(PriceCol::Name, 183);
        m->setColumnWidth(PriceCol::Price, 80);
        m->setColumnAlignment(PriceCol::Price, Qt::AlignRight | Qt::AlignVCenter);
        // A row without a level code belongs to no stored price, so its price cell cannot be
        // edited.
        m->canEdit = [m](int col, int row) {
            return col == PriceCol::Price && !m->cell(PriceCol::Level, row).trimmed().isEmpty();
        };
        // What was typed stays as typed, so saving can name a cell with letters in it.
        m->validate = [](int, int, const QString& typed) -> std::optional<QString> {
            // Text that reads as a number is stored as plain digits. Anything else is kept,
            // trimmed, and reported later by checkNumbers rather than refused here.
            const TypedNumber n = ReadTypedNumber(typed);
            return n.kind == TypedNumber::Kind::Number ? QString::number(n.value) : typed.trimmed();
        };
        // Separators are added for display only, and only where the text is a number; other text
        // appears just as it was typed.
        m->displayText = [](int col, int, const QString& t) {
            return col == PriceCol::Price && ReadTypedNumber(t).kind == TypedNumber::Kind::Number
                       ? FormatThousands(t)
                       : t;
        };
    }
    grdcompanyprice = new Grid(m_companyPrice);
    grdmemberprice = new Grid(m_memberPrice);
    grdcompanyprice->setObjectName(QStringLiteral("grdcompanyprice"));
    grdmemberprice->setObjectName(QStringLiteral("grdmemberprice"));
    for (Grid* g : {grdcompanyprice, grdmemberprice}) {
        g->setSelectionBehavior(QAbstractItemView::SelectItems);
        g->setEditTriggers(QAbstractItemView::AllEditTriggers);
        // The widths of the two visible columns plus 6 pixels, 269 in all; change it together with
        // the column widths above.
        g->setFixedWidth(183 + 80 + 6);
    }
    grdmemberprice->setFixedHeight(110);

    // These labels and limits appear again in checkTexts, which tests the same fields on saving.
    // Keep the two places in step.
    for (auto [e, label] : {std::pair{txtgoodsname, QStringLiteral("제품명")},
                            {txtstandardsize, QStringLiteral("규 격")},
                            {txtunit, QStringLiteral("단 위")}})
        LimitField(e, {label, GoodsTextBytes});
    for (auto [e, label] : {std::pair{txteabarcode, QStringLiteral("낱개바코드")},
                            {txtballbarcode, QStringLiteral("볼 바코드")},
                            {txtboxbarcode, QStringLiteral("박스바코드")}})
        LimitField(e, {label, GoodsTextBytes, FieldChars::Digits});
    for (QLineEdit* e : {txtballinea, txtboxinea, txtpurchaseprice, txtconsumerprice, txtstandardprice,
                         txtstockbox, txtstockball, txtstockea, txtdeliveryea, txtrackcol, txtrackrow})
        LatinField(e);

    btnok = new QPushButton(QStringLiteral("확 인"));
    btndel = new QPushButton(QStringLiteral("삭 제"));
    btndel->setStyleSheet(QStringLiteral("QPushButton { color: #d00000; font-weight: bold; }"));
    btncancel = new QPushButton(QStringLiteral("취 소"));
    // Push buttons in a dialog are auto-default unless told otherwise, so Enter in a widget
    // without the event filter, such as a check box, could press one of them.
    btnok->setAutoDefault(false);
    btndel->setAutoDefault(false);
    btncancel->setAutoDefault(false);

    // --- layout: fields on the left, price grids on the right ---
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    int row = 0;
    auto label = [](const QString& caption, bool required) {
        auto* l = new QLabel(caption);
        if (required)
            l->setStyleSheet(QStringLiteral("color: #d00000; font-weight: bold"));
        return l;
    };
    // Adds one form row with one or two captioned fields and moves row on by one. Without w2 the
    // two right-hand columns stay empty. Rows built by hand below must advance row themselves.
    auto put = [&](const QString& caption, bool required, QWidget* w, const QString& caption2 = {},
                   bool required2 = false, QWidget* w2 = nullptr) {
        form->addWidget(label(caption, required), row, 0);
        form->addWidget(w, row, 1);
        if (w2) {
            form->addWidget(label(caption2, required2), row, 2);
            form->addWidget(w2, row, 3);
        }
        ++row;
    };
    put(QStringLiteral("대분류"), true, cbxmenu, QStringLiteral("소분류"), true, cbxmenuitem);
    put(QStringLiteral("제품명"), true, txtgoodsname, QStringLiteral("제조사"), true, cbxmaker);
    put(QStringLiteral("입고처"), true, cbxpurchase, QStringLiteral("규 격"), false, txtstandardsize);
    put(QStringLiteral("단 위"), false, txtunit, QStringLiteral("판매구분"), true, cbxsalestop);
    put(QStringLiteral("낱개바코드"), true, txteabarcode, QStringLiteral("과세구분"), true, cbxvattype);
    put(QStringLiteral("볼 바코드"), false, txtballbarcode, QStringLiteral("볼 낱개입량"), false,
        txtballinea);
    put(QStringLiteral("박스바코드"), false, txtboxbarcode, QStringLiteral("박스낱개입량"), false,
        txtboxinea);
    put(QStringLiteral("입고가"), false, txtpurchaseprice, QStringLiteral("권장소비자가"), false,
        txtconsumerprice);
    put(QStringLiteral("기준단가"), false, txtstandardprice);
    auto* stock = new QHBoxLayout;
    for (auto [caption, field] :
         {std::pair{QStringLiteral("BOX"), txtstockbox}, std::pair{QStringLiteral("BALL"), txtstockball},
          std::pair{QStringLiteral("EA"), txtstockea}}) {
        field->setMaximumWidth(70);
        stock->addWidget(field);
        stock->addWidget(new QLabel(caption));
    }
    form->addWidget(label(QStringLiteral("현 재고"), false), row, 0);
    // Spans the three columns right of the caption, so the small stock boxes do not widen the
    // field columns.
    form->addLayout(stock, row, 1, 1, 3);
    ++row;
    auto* unitRow = new QHBoxLayout;
    txtdeliveryea->setMaximumWidth(50);
    // The list type is spelled out because radio buttons and a line edit have no common pointer
    // type the compiler could deduce.
    for (QWidget* w :
         std::initializer_list<QWidget*>{rdodeliverybox, rdodeliveryball, rdodeliveryea, txtdeliveryea})
        unitRow->addWidget(w);
    unitRow->addWidget(new QLabel(QStringLiteral("개")));
    unitRow->addStretch();
    form->addWidget(label(QStringLiteral("출고단위"), false), row, 0);
    form->addLayout(unitRow, row, 1, 1, 3);
    ++row;
    put(QStringLiteral("RACK 열"), false, txtrackcol, QStringLiteral("RACK 행"), false, txtrackrow);
    auto* checks = new QHBoxLayout;
    checks->addWidget(typenew);
    checks->addWidget(typeevent);
    checks->addStretch();
    form->addLayout(checks, row, 1, 1, 3);
    ++row;
    // The empty row after the last one takes all spare height, which keeps the fields together at
    // the top.
    form->setRowStretch(row, 1);

    auto* prices = new QVBoxLayout;
    prices->addWidget(new QLabel(QStringLiteral("거래처 출고가")));
    prices->addWidget(grdcompanyprice, 1);
    prices->addWidget(new QLabel(QStringLiteral("온라인 판매가 출고가")));
    prices->addWidget(grdmemberprice);

    auto* body = new QHBoxLayout;
    body->addLayout(form, 1);
    body->addLayout(prices);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnok);
    buttons->addWidget(btndel);
    buttons->addWidget(btncancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(860, 480);

    // The activated signal comes only from a choice by the user, not from setCurrentIndex. Code
    // that selects a category itself must therefore call fillMenuItems afterwards, as FormShow and
    // loadRecord do.
    connect(cbxmenu, &QComboBox::activated, this, &Tgoodsformf::cbxmenuClick);
    // Enter never reaches the line edit, because eventFilter consumes it; the signal then comes
    // from the loss of focus when the filter moves on.
    connect(txtpurchaseprice, &QLineEdit::editingFinished, this, &Tgoodsformf::txtpurchasepriceExit);
    connect(btnok, &QPushButton::clicked, this, &Tgoodsformf::btnokClick);
    connect(btndel, &QPushButton::clicked, this, &Tgoodsformf::btndelClick);
    connect(btncancel, &QPushButton::clicked, this, &Tgoodsformf::btncancelClick);
}

Tgoodsformf::~Tgoodsformf() = default;

// Prepares the form for adding. Both numbers are only stored here; FormShow uses them once the
// lists are filled, so call this before the first show. The zero goods number also makes
// btndelClick do nothing.
void Tgoodsformf::setNew(qint64 menuSrl, qint64 menuItemSrl)
{
    m_editMode = false;
    m_goodsSrl = 0;
    m_presetMenu = menuSrl;
    m_presetItem = menuItemSrl;
}

// Prepares the form for changing a stored item. The record is read on the first show, not here,
// and the presets of setNew play no part in this mode.
void Tgoodsformf::setEdit(qint64 goodsSrl)
{
    m_editMode = true;
    m_goodsSrl = goodsSrl;
}

void Tgoodsformf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow empties and reloads the whole form, so running it on a later show would throw away
    // what the user has typed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Gives the field that Enter moves to, or null for the last field and for a widget not in the
// list. The read-only standard price is left out, so txtconsumerprice leads straight to
// txtstockbox. A new input field must be added here as well, or Enter will not reach it.
QWidget* Tgoodsformf::nextField(QWidget* w) const
{
    const QList<QWidget*> order{
        cbxmenu,       cbxmenuitem,      txtgoodsname,     cbxmaker,       cbxpurchase,  txtstandardsize,
        txtunit,       cbxsalestop,      txteabarcode,     txtballbarcode, txtballinea,  txtboxbarcode,
        txtboxinea,    txtpurchaseprice, txtconsumerprice, txtstockbox,    txtstockball, txtstockea,
        txtdeliveryea, cbxvattype,       txtrackcol,       txtrackrow};
    const qsizetype i = order.indexOf(w);
    return i >= 0 && i + 1 < order.size() ? order.at(i + 1) : nullptr;
}

bool Tgoodsformf::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The form is for saving: Enter in its last field saves.
            if (watched == txtrackrow) {
                // Focus leaves the field first, so its editing is finished before the save starts.
                // The click runs btnokClick at once, and a failed check there moves the focus on
                // to the field at fault.
                btnok->setFocus();
                btnok->click();
                return true;
            }
            if (QWidget* next = nextField(qobject_cast<QWidget*>(watched))) {
                next->setFocus();
                // With the old value selected, typing replaces it.
                if (auto* e = qobject_cast<QLineEdit*>(next))
                    e->selectAll();
            }
            // Enter is consumed even when there is no next field, so it never gets to QDialog,
            // which would press a default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Closes the dialog from the next turn of the event loop. This matters because loadRecord can get
// here while the first showEvent is still running, and closing must wait until that has finished.
// If the dialog is not visible, only the flag is set.
void Tgoodsformf::requestClose()
{
    m_closeRequested = true;
    if (isVisible())
        QTimer::singleShot(0, this, &QDialog::accept);
}

// Turns the field name in a save result into a widget. "stock" leads to the single pieces box, and
// an unknown or empty name leaves the focus where it is.
void Tgoodsformf::focusField(const QString& field)
{
    QWidget* w = field == u"name"          ? static_cast<QWidget*>(txtgoodsname)
                 : field == u"eabarcode"   ? txteabarcode
                 : field == u"ballbarcode" ? txtballbarcode
                 : field == u"boxbarcode"  ? txtboxbarcode
                 : field == u"stock"       ? txtstockea
                                           : nullptr;
    if (w)
        w->setFocus();
}

// Replaces the grid's rows with one per level, each priced "0", so a level with no stored price
// still has a number in its cell.
void Tgoodsformf::fillPriceGrid(GridModel& m, const QList<LevelRow>& levels)
{
    std::vector<QStringList> rows;
    for (const LevelRow& l : levels)
        rows.push_back({QString::number(l.number), l.name, QStringLiteral("0")});
    m.setDataRows(std::move(rows));
}

// Rebuilds the subcategory list for the category now selected. It must run after each change of
// cbxmenu and before a subcategory is chosen, because clearing the box drops the selection.
void Tgoodsformf::fillMenuItems()
{
    cbxmenuitem->clear();
    const qint64 menu = cbxmenu->currentData().toLongLong();
    // With no category selected the data is invalid and converts to 0, and the subcategory list
    // stays empty.
    if (menu == 0)
        return;
    for (const NamedRow& r : MenuItems(m_station.db, menu, true))
        cbxmenuitem->addItem(r.name, r.srl);
    cbxmenuitem->setCurrentIndex(cbxmenuitem->count() > 0 ? 0 : -1);
}

void Tgoodsformf::cbxmenuClick()
{
    RunGuarded(m_station.dialogs, [&] { fillMenuItems(); });
}

void Tgoodsformf::txtpurchasepriceExit()
{
    // Copies the text as it stands, overwriting whatever standard price was there, including a
    // loaded one.
    txtstandardprice->setText(txtpurchaseprice->text());
}

// Empties the form. Mode "1" follows an insert and works without the database; any other mode also
// rebuilds the lists and price grids, so it needs an open connection and may throw. FormShow
// provides for both.
void Tgoodsformf::FormClear(const QString& mode)
{
    for (QLineEdit* e : {txtgoodsname, txtstandardsize, txtunit, txteabarcode, txtballbarcode, txtboxbarcode})
        e->clear();
    for (QLineEdit* e : {txtballinea, txtboxinea, txtpurchaseprice, txtconsumerprice, txtstandardprice,
                         txtstockbox, txtstockball, txtstockea})
        e->setText(QStringLiteral("0"));
    rdodeliveryea->setChecked(true);
    txtdeliveryea->setText(QStringLiteral("1"));
    // Rack positions are blank rather than 0, matching loadRecord, which shows a stored 0 as
    // blank.
    txtrackcol->clear();
    txtrackrow->clear();
    // Forgets the stock of the previous record, so typedStockDelta cannot compare against another
    // item's figures.
    m_loadedStock = 0;
    m_loadedSplit = {};

    if (mode == u"1") {
        // Ready for the next item: category, subcategory, supplier, tax kind and the
        // check boxes stay.
        cbxmaker->setCurrentIndex(cbxmaker->count() > 0 ? 0 : -1);
        cbxsalestop->setCurrentIndex(0);
        // Only the prices go back to 0; the level rows stay and need not be read again.
        for (GridModel* m : {m_companyPrice, m_memberPrice})
            for (int r = m->firstDataRow(); r <= m->lastDataRow(); ++r)
                if (!m->cell(PriceCol::Level, r).isEmpty())
                    m->setCell(PriceCol::Price, r, QStringLiteral("0"));
        return;
    }

    Database& db = m_station.db;
    cbxmenu->clear();
    for (const NamedRow& r : Menus(db, true))
        cbxmenu->addItem(r.name, r.srl);
    cbxmenu->setCurrentIndex(cbxmenu->count() > 0 ? 0 : -1);
    fillMenuItems();
    cbxmaker->clear();
    for (const NamedRow& r : Makers(db, 0))
        cbxmaker->addItem(r.name, r.srl);
    cbxmaker->setCurrentIndex(cbxmaker->count() > 0 ? 0 : -1);
    cbxpurchase->clear();
    // The entry with number 0 stands first and is the default. The loop below skips a supplier
    // numbered 0, so the entry cannot appear twice.
    cbxpurchase->addItem(QStringLiteral("기존재고"), qint64(0));
    for (const NamedRow& r : Suppliers(db))
        if (r.srl != 0)
            cbxpurchase->addItem(r.name, r.srl);
    cbxpurchase->setCurrentIndex(0);
    cbxsalestop->setCurrentIndex(0);
    cbxvattype->setCurrentIndex(0);
    fillPriceGrid(*m_companyPrice, CompanyLevels(db));
    // Only three online prices are stored, so only the first three kinds are offered.
    fillPriceGrid(*m_memberPrice, OnlineLevels(db).mid(0, OnlinePriceCount));
}

void Tgoodsformf::FormShow()
{
    RunGuarded(m_station.dialogs, [&] {
        m_station.db.EnsureConnected();
        // The lists must be filled before anything is selected, since choose can only find entries
        // that are already there.
        FormClear(QStringLiteral("0"));
        if (!m_editMode) {
            btndel->hide();
            // Category first, then its subcategories, then the preset one. A preset that is not in
            // the list leaves the first entry selected.
            choose(cbxmenu, m_presetMenu);
            fillMenuItems();
            choose(cbxmenuitem, m_presetItem);
        } else {
            btndel->show();
            loadRecord();
        }
    });
    // Moves the cursor to the name, as the category has usually been preset or loaded by now.
    txtgoodsname->setFocus();
}

void Tgoodsformf::loadRecord()
{
    std::optional<GoodsRecord> r;
    // A goods number of 0 skips the query and ends in the same message as a record that was not
    // found.
    if (m_goodsSrl != 0)
        r = LoadGoods(m_station.db, m_goodsSrl);
    if (!r) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("품목 수정"), 3,
                                            QStringLiteral("품목 정보가 정상적으로 전달되지 않았습니다!"));
        requestClose();
        return;
    }
    choose(cbxmenu, r->menuSrl);
    // The list still holds the subcategories of the first category from FormClear, so it is
    // refilled before the stored one is looked up.
    fillMenuItems();
    choose(cbxmenuitem, r->menuItemSrl);
    txtgoodsname->setText(r->goodsName.trimmed());
    txtstandardsize->setText(r->standardSize.trimmed());
    txtunit->setText(r->unit.trimmed());
    txteabarcode->setText(r->eaBarcode);
    txtballbarcode->setText(r->ballBarcode);
    txtboxbarcode->setText(r->boxBarcode);
    if (r->makerSrl > 0)
        choose(cbxmaker, r->makerSrl);
    // A record without a supplier keeps the entry numbered 0 that FormClear selected.
    if (r->memberSrl > 0)
        choose(cbxpurchase, r->memberSrl);
    // Only "N" selects the second entry; any other stored text counts as "Y".
    cbxsalestop->setCurrentIndex(r->saleStop == u"N" ? 1 : 0);
    cbxvattype->setCurrentIndex(r->vatType == u"N" ? 1 : 0);
    txtballinea->setText(thousands(r->ballInEa));
    txtboxinea->setText(thousands(r->boxInEa));
    txtpurchaseprice->setText(thousands(r->purchasePrice));
    txtconsumerprice->setText(thousands(r->consumerPrice));
    txtstandardprice->setText(thousands(r->standardPrice));
    // The total in pieces and its split into cases, packs and pieces are both kept:
    // typedStockDelta uses the split to see whether the user changed anything and the total to
    // work out the difference.
    m_loadedStock = r->systemStock;
    m_loadedSplit = SplitStock(r->systemStock, r->boxInEa, r->ballInEa);
    txtstockbox->setText(thousands(m_loadedSplit.cases));
    txtstockball->setText(thousands(m_loadedSplit.packs));
    txtstockea->setText(thousands(m_loadedSplit.pieces));
    // Upper and lower case are treated alike, and a unit other than box or ball selects single
    // pieces.
    const QString unit = r->deliveryUnit.toLower();
    (unit == u"box" ? rdodeliverybox : unit == u"ball" ? rdodeliveryball : rdodeliveryea)->setChecked(true);
    // A stored 0 is shown as 1, the smallest quantity checkNumbers accepts.
    txtdeliveryea->setText(QString::number(r->deliveryEa == 0 ? 1 : r->deliveryEa));
    txtrackcol->setText(r->rackCol == 0 ? QString() : QString::number(r->rackCol));
    txtrackrow->setText(r->rackRow == 0 ? QString() : QString::number(r->rackRow));
    // The message only warns. Loading goes on after it, and the item can still be edited and
    // saved.
    if (!r->unreadable.isEmpty())
        m_station.dialogs.ShowMessageDialog(
            QStringLiteral("품목 수정"), 2,
            QStringLiteral("저장된 값을 숫자로 읽을 수 없어 비워 두었습니다: %1\r확인한 뒤 저장하세요.")
                .arg(r->unreadable.join(QStringLiteral(", "))));
    typenew->setChecked(r->typeNew);
    typeevent->setChecked(r->typeEvent);
    // Rows are matched by level number, so a missing level never shifts the prices.
    for (int row = m_companyPrice->firstDataRow(); row <= m_companyPrice->lastDataRow(); ++row) {
        const qint64 level = TextToInt64(m_companyPrice->cell(PriceCol::Level, row));
        // Levels 71 to 80 map to positions 0 to 9 of companyPrices, so level 73 reads position 2.
        // The range check keeps other codes from indexing outside the array.
        if (level >= 71 && level <= 80)
            m_companyPrice->setCell(PriceCol::Price, row,
                                    QString::number(r->companyPrices[std::size_t(level - 71)].value_or(0)));
    }
    // Online prices go by position, not by code: price 0 belongs to grid row 1, because row 0 is
    // the header. The loop also stops when the grid has fewer rows than prices.
    for (int i = 0; i < OnlinePriceCount && m_memberPrice->isDataRow(i + 1); ++i)
        if (!m_memberPrice->cell(PriceCol::Level, i + 1).isEmpty())
            m_memberPrice->setCell(PriceCol::Price, i + 1,
                                   QString::number(r->onlinePrices[std::size_t(i)].value_or(0)));
}

// Gathers the fields into a record without checking them, so the checks in btnokClick must come
// first. A number too big for 64 bits throws NumberRangeError, which the caller has to catch. The
// stock is not set here; btnokClick supplies it as a total or a difference.
GoodsRecord Tgoodsformf::readRecord() const
{
    GoodsRecord r;
    r.goodsSrl = m_editMode ? m_goodsSrl : 0;
    // A combo box with nothing selected gives 0 here, as its invalid data converts to that.
    r.menuSrl = cbxmenu->currentData().toLongLong();
    r.menuItemSrl = cbxmenuitem->currentData().toLongLong();
    r.goodsName = txtgoodsname->text().trimmed();
    r.makerSrl = cbxmaker->currentData().toLongLong();
    r.memberSrl = cbxpurchase->currentData().toLongLong();
    r.standardSize = txtstandardsize->text().trimmed();
    r.unit = txtunit->text().trimmed();
    r.eaBarcode = txteabarcode->text().trimmed();
    r.ballBarcode = txtballbarcode->text().trimmed();
    r.boxBarcode = txtboxbarcode->text().trimmed();
    r.ballInEa = TextToInt64(txtballinea->text());
    r.boxInEa = TextToInt64(txtboxinea->text());
    r.purchasePrice = TextToInt64(txtpurchaseprice->text());
    r.standardPrice = TextToInt64(txtstandardprice->text());
    r.consumerPrice = TextToInt64(txtconsumerprice->text());
    r.saleStop = cbxsalestop->currentData().toString();
    r.vatType = cbxvattype->currentData().toString();
    r.deliveryUnit = rdodeliverybox->isChecked()    ? QStringLiteral("box")
                     : rdodeliveryball->isChecked() ? QStringLiteral("ball")
                                                    : QStringLiteral("ea");
    // The fallback "1" is the same quantity FormClear puts into an empty form.
    r.deliveryEa = TextToInt64(IntTextOr(txtdeliveryea->text(), QStringLiteral("1")));
    r.rackCol = TextToInt64(txtrackcol->text());
    r.rackRow = TextToInt64(txtrackrow->text());
    r.typeNew = typenew->isChecked();
    r.typeEvent = typeevent->isChecked();
    // Mirrors the loop in loadRecord, and the two must use the same mapping. A level missing from
    // the grid leaves its price unset, which is not the same as 0.
    for (int row = m_companyPrice->firstDataRow(); row <= m_companyPrice->lastDataRow(); ++row) {
        const qint64 level = TextToInt64(m_companyPrice->cell(PriceCol::Level, row));
        if (level >= 71 && level <= 80)
            r.companyPrices[std::size_t(level - 71)] =
                TextToInt64(m_companyPrice->cell(PriceCol::Price, row));
    }
    for (int i = 0; i < OnlinePriceCount && m_memberPrice->isDataRow(i + 1); ++i)
        if (!m_memberPrice->cell(PriceCol::Level, i + 1).isEmpty())
            r.onlinePrices[std::size_t(i)] = TextToInt64(m_memberPrice->cell(PriceCol::Price, i + 1));
    return r;
}

// nullopt when the stock fields still show what was loaded; otherwise the typed total
// (with the pack sizes as they will be saved) less the loaded stock.
std::optional<qint64> Tgoodsformf::typedStockDelta() const
{
    const StockSplit typed{TextToInt64(txtstockbox->text()), TextToInt64(txtstockball->text()),
                           TextToInt64(txtstockea->text())};
    // The typed figures are compared, not the totals. If an item shows 5 cases and only the case
    // size changes from 10 to 12, there is no difference to report, although 5 cases now make more
    // pieces.
    if (typed == m_loadedSplit)
        return std::nullopt;
    // Uses the pack sizes now in the form. With 50 pieces loaded, 6 cases of 12 typed and nothing
    // else, the total is 72 and the difference 22.
    const std::optional<qint64> total =
        StockPieces(typed, TextToInt64(txtboxinea->text()), TextToInt64(txtballinea->text()));
    qint64 delta = 0;
    // The builtin returns true when the subtraction overflows. That and a total too large to hold
    // both end in the exception btnokClick turns into a message.
    if (!total || __builtin_sub_overflow(*total, m_loadedStock, &delta))
        throw NumberRangeError("stock out of range");
    return delta;
}

// Returns the message for the first bad number, or nullopt if there is none, and puts the focus on
// the field or cell concerned. Fields come first, then the two price grids.
std::optional<QString> Tgoodsformf::checkNumbers()
{
    auto problem = [](const QString& label, const QString& text, qint64 min) -> std::optional<QString> {
        const TypedNumber n = ReadTypedNumber(text);
        if (n.kind == TypedNumber::Kind::TooLarge)
            return QStringLiteral("숫자가 너무 큽니다.\r[%1] 칸을 확인하세요.").arg(label);
        // The minimum is 0 for all fields but the delivery quantity, where it is 1: a typed 0
        // passes as a price but is refused there.
        if (n.kind == TypedNumber::Kind::NotANumber || (n.kind == TypedNumber::Kind::Number && n.value < min))
            return QStringLiteral("%1에는 %2 이상의 숫자를 입력하세요.").arg(label).arg(min);
        return std::nullopt;
    };
    const QList<std::tuple<QLineEdit*, QString, qint64>> fields{
        {txtballinea, QStringLiteral("볼 낱개입량"), 0},
        {txtboxinea, QStringLiteral("박스낱개입량"), 0},
        {txtpurchaseprice, QStringLiteral("입고가"), 0},
        {txtconsumerprice, QStringLiteral("권장소비자가"), 0},
        {txtstandardprice, QStringLiteral("기준단가"), 0},
        {txtstockbox, QStringLiteral("현 재고 BOX"), 0},
        {txtstockball, QStringLiteral("현 재고 BALL"), 0},
        {txtstockea, QStringLiteral("현 재고 낱개"), 0},
        {txtdeliveryea, QStringLiteral("출고단위 수량"), 1},
        {txtrackcol, QStringLiteral("RACK 열"), 0},
        {txtrackrow, QStringLiteral("RACK 행"), 0}};
    for (const auto& [edit, label, min] : fields)
        if (auto text = problem(label, edit->text(), min)) {
            edit->setFocus();
            edit->selectAll();
            return text;
        }
    for (auto [grid, title] : {std::pair{grdcompanyprice, QStringLiteral("거래처 출고가")},
                               {grdmemberprice, QStringLiteral("온라인 판매가 출고가")}}) {
        GridModel& m = grid->grid();
        for (int row = m.firstDataRow(); row <= m.lastDataRow(); ++row) {
            // Rows without a level code cannot be edited and are not saved, so their content does
            // not matter.
            if (m.cell(PriceCol::Level, row).trimmed().isEmpty())
                continue;
            // The grid title and the level name together tell the user which price is meant, as
            // the level code itself is hidden.
            const QString label = QStringLiteral("%1 %2").arg(title, m.cell(PriceCol::Name, row).trimmed());
            if (auto text = problem(label, m.cell(PriceCol::Price, row), 0)) {
                grid->setFocus();
                grid->setCurrentCell(PriceCol::Price, row);
                return text;
            }
        }
    }
    return std::nullopt;
}

// Finds the field to blame after a NumberRangeError, which does not say where it came from. Each
// text is converted again until one throws. The method only reports the widget and its caption;
// moving the focus is left to the caller.
std::pair<QWidget*, QString> Tgoodsformf::tooBigField() const
{
    const std::pair<QLineEdit*, QString> fields[] = {
        {txtballinea, QStringLiteral("볼 낱개입량")},   {txtboxinea, QStringLiteral("박스낱개입량")},
        {txtpurchaseprice, QStringLiteral("입고가")},   {txtconsumerprice, QStringLiteral("권장소비자가")},
        {txtstandardprice, QStringLiteral("기준단가")}, {txtdeliveryea, QStringLiteral("출고단위")},
        {txtrackcol, QStringLiteral("RACK 열")},        {txtrackrow, QStringLiteral("RACK 행")},
        {txtstockbox, QStringLiteral("현 재고")},       {txtstockball, QStringLiteral("현 재고")},
        {txtstockea, QStringLiteral("현 재고")}};
    for (const auto& [edit, caption] : fields) {
        try {
            TextToInt64(edit->text());
        } catch (const NumberRangeError&) {
            return {edit, caption};
        }
    }
    for (int row = m_companyPrice->firstDataRow(); row <= m_companyPrice->lastDataRow(); ++row) {
        try {
            TextToInt64(m_companyPrice->cell(PriceCol::Price, row));
        } catch (const NumberRangeError&) {
            return {grdcompanyprice, QStringLiteral("거래처 출고가")};
        }
    }
    // Each number fits; their product, the stock in pieces, does not.
    return {txtstockbox, QStringLiteral("현 재고")};
}

// Checks names, units and barcodes and returns the first problem, with the focus set on that
// field. The text is trimmed before the check, just as readRecord trims it, so what is tested is
// what gets saved.
std::optional<QString> Tgoodsformf::checkTexts()
{
    const std::pair<QLineEdit*, FieldRule> fields[] = {
        {txtgoodsname, {QStringLiteral("제품명"), GoodsTextBytes}},
        {txtstandardsize, {QStringLiteral("규 격"), GoodsTextBytes}},
        {txtunit, {QStringLiteral("단 위"), GoodsTextBytes}},
        {txteabarcode, {QStringLiteral("낱개바코드"), GoodsTextBytes, FieldChars::Digits}},
        {txtballbarcode, {QStringLiteral("볼 바코드"), GoodsTextBytes, FieldChars::Digits}},
        {txtboxbarcode, {QStringLiteral("박스바코드"), GoodsTextBytes, FieldChars::Digits}}};
    for (const auto& [edit, rule] : fields)
        if (const QString p = FieldProblem(rule, edit->text().trimmed()); !p.isEmpty()) {
            edit->setFocus();
            return p;
        }
    return std::nullopt;
}

// Stock typed in cases or inner packs of an item without that pack size would be stored
// as nothing.
std::optional<QString> Tgoodsformf::checkPackedStock()
{
    // Each stock field is paired with the pack size that turns it into pieces. Single pieces need
    // no size and are not listed.
    const std::tuple<QLineEdit*, QLineEdit*, QString, QString> packs[] = {
        {txtstockbox, txtboxinea, QStringLiteral("BOX"), QStringLiteral("박스낱개입량")},
        {txtstockball, txtballinea, QStringLiteral("BALL"), QStringLiteral("볼 낱개입량")}};
    // Stock of 3 BOX with a case size of 0 is refused, while 0 BOX passes whatever the size. The
    // conversions can throw and the call in btnokClick stands outside its try block, so
    // checkNumbers has to come before this check.
    for (const auto& [stock, size, unit, sizeLabel] : packs)
        if (TextToInt64(stock->text()) != 0 && TextToInt64(size->text()) <= 0) {
            stock->setFocus();
            stock->selectAll();
            return QStringLiteral("%1이 0인 품목의 재고는 %2로 입력할 수 없습니다.\r%1을 입력하거나 재고를 "
                                  "낱개로 입력하세요.")
                .arg(sizeLabel, unit);
        }
    return std::nullopt;
}

// Saves the form. Each check shows its own message and ends the attempt with the input untouched,
// and nothing is written to the database until all three have passed.
void Tgoodsformf::btnokClick()
{
    if (const std::optional<QString> bad = checkTexts()) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("품목입력"), 1, *bad);
        return;
    }
    if (const std::optional<QString> bad = checkNumbers()) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("품목입력"), 1, *bad);
        return;
    }
    if (const std::optional<QString> bad = checkPackedStock()) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("품목입력"), 1, *bad);
        return;
    }
    GoodsRecord r;
    // Stays empty for a new item and for an edit that left the stock fields alone.
    std::optional<qint64> delta;
    try {
        r = readRecord();
        // An edit passes the change in stock as delta, while a new item passes its whole opening
        // stock in systemStock.
        if (m_editMode) {
            delta = typedStockDelta();
        } else {
            const std::optional<qint64> stock =
                StockPieces({TextToInt64(txtstockbox->text()), TextToInt64(txtstockball->text()),
                             TextToInt64(txtstockea->text())},
                            r.boxInEa, r.ballInEa);
            if (!stock)
                throw NumberRangeError("stock out of range");
            r.systemStock = *stock;
        }
    } catch (const NumberRangeError&) {
        // The texts converted well one by one in the common case, and it is their product that
        // does not fit; tooBigField then names the case stock.
        const auto [field, caption] = tooBigField();
        m_station.dialogs.ShowMessageDialog(
            QStringLiteral("품목입력"), 1,
            QStringLiteral("숫자가 너무 큽니다.\r[%1] 칸을 확인하세요.").arg(caption));
        if (field)
            field->setFocus();
        return;
    }
    RunGuarded(m_station.dialogs, [&] {
        const GoodsSaveResult result = SaveGoods(m_station.db, r, delta);
        // A refused save leaves the form open with everything typed, so the user can correct the
        // field named in the result and try again.
        if (!result.ok) {
            m_station.dialogs.ShowMessageDialog(result.caption, result.gone ? 3 : 1, result.text);
            focusField(result.field);
            return;
        }
        if (m_editMode) {
            m_outcome = GoodsEditOutcome::Updated;
            requestClose();
            return;
        }
        // The outcome is recorded before the callback runs, because the item is already stored by
        // then.
        m_outcome = GoodsEditOutcome::Inserted;
        if (rowAdded)
            rowAdded(result.goodsSrl);
        // Category, subcategory and supplier stay selected, so a run of similar items can be
        // entered without choosing them each time.
        FormClear(QStringLiteral("1"));
        txtgoodsname->setFocus();
    });
}

void Tgoodsformf::btndelClick()
{
    // No stored item is open, so there is nothing to delete.
    if (m_goodsSrl == 0)
        return;
    // Only the answer 1 goes on; any other way of leaving the question keeps the item.
    if (m_station.dialogs.ShowMessageDialog(QStringLiteral("품목 삭제"), 4,
                                            QStringLiteral("품목을 삭제하시면 복구 할 수 없습니다.\r품목을 "
                                                           "삭제하시겠습니까?")) != 1)
        return;
    RunGuarded(m_station.dialogs, [&] {
        DeleteGoods(m_station.db, m_goodsSrl, m_station.StaffSrl.toLongLong(), m_station.StaffName);
        // Reached only if DeleteGoods did not throw, so a failed delete neither reports Deleted
        // nor closes the form.
        m_outcome = GoodsEditOutcome::Deleted;
        requestClose();
    });
}

// Closes without saving. m_outcome is left alone, so items inserted earlier in this session of the
// form are still reported even though the dialog ends as rejected.
void Tgoodsformf::btncancelClick()
{
    m_closeRequested = true;
    reject();
}

} // namespace velmora
