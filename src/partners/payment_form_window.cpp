/*
 * Shows one partner's balance and ledger and records a payment and a discount against that
 * balance. The constructor only builds the widgets; the first show event fills the choices and
 * dates and loads the data. Saving sends the typed amounts together with the balance on display to
 * RecordCollection, and its outcome decides whether the window refreshes, warns or stays as it is.
 * The balance label is thus also input: its text is read back on every save, and FormClear must
 * run to renew it. The ledger grid is reloaded by the search button and after a save, and can be
 * written to a CSV file.
 */
#include "partners/payment_form_window.h"

#include "core/database.h"
#include "core/grid_export.h"
#include "core/grid_model.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/text.h"
#include "partners/collections.h"
#include "ui/choice_combo.h"
#include "ui/enter_key.h"
#include "ui/field_edit.h"
#include "ui/grid.h"
#include "ui/grid_export_menu.h"
#include "ui/period.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QColor CollectionRowColor(0xFD, 0xC2, 0xC1); // 12698109 as the grid colour value

// An amount field that starts at 0 and sets its separators anew at each keystroke. Commas are
// allowed anywhere in the pattern and only digits are counted, so with maxDigits 9 the largest
// entry is 999,999,999.
QLineEdit* moneyEdit(QWidget* parent, int maxDigits)
{
    auto* e = new QLineEdit(QStringLiteral("0"), parent);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LatinField(e);
    // A minus is typed to be refused, and so is a digit beyond maxDigits: a length cut
    // would leave a different number once the separators are laid out again.
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?,*(?:\\d,*){0,%1}").arg(maxDigits)), e));
    // textEdited comes from the user's typing and not from setText, so the correction below does
    // not call this again. Typing 5 after 1,234 gives "1,2345", which becomes "12,345".
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& text) {
        // An empty field or a lone minus is left alone; formatting it would put a 0 in the way
        // while the user is still typing.
        if (!text.contains(QRegularExpression(QStringLiteral("\\d"))))
            return;
        const QString formatted = FormatThousands(IntTextOr(text, QStringLiteral("0")));
        if (formatted != text)
            e->setText(formatted);
    });
    return e;
}

// A typed amount; nullopt when it does not fit.
std::optional<qint64> amountOf(const QString& text)
{
    // The range error becomes an empty result, so the caller can answer with a message instead of
    // an exception leaving the click handler.
    try {
        return TextToInt64(text);
    } catch (const NumberRangeError&) {
        return std::nullopt;
    }
}

} // namespace

// Lays out the window and connects it without reading the database. The grid model belongs to the
// window as its parent; `station` is kept as a member and used until the window closes, so it must
// outlive it.
Tpaymentformf::Tpaymentformf(Station& station, qint64 memberSrl, const QString& kind, QWidget* parent)
    : QDialog(parent), m_station(station), m_memberSrl(memberSrl), m_kind(kind),
      m_settlement(new GridModel(SettlementCol::Count, 1, 0, this))
{
    setWindowTitle(QStringLiteral("수금 및 결제"));
    resize(640, 600);
    m_settlement->setHeaders(SettlementHeaders());
    const QList<int> widths = SettlementWidths();
    for (int c = 0; c < widths.size(); ++c)
        m_settlement->setColumnWidth(c, widths.at(c));
    m_settlement->setColumnAlignment(SettlementCol::Date, Qt::AlignCenter);
    // Counts on the money columns lying side by side from TradePrice to EndTotalTab; displayText
    // below uses the same range.
    for (int c = SettlementCol::TradePrice; c <= SettlementCol::EndTotalTab; ++c)
        m_settlement->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_settlement->canEdit = [](int, int) { return false; };
    // The separators are for display only; the cells keep the text that LedgerRows delivered.
    m_settlement->displayText = [](int col, int, const QString& text) {
        if (col >= SettlementCol::TradePrice && col <= SettlementCol::EndTotalTab && !text.isEmpty())
            return FormatThousands(IntTextOr(text, QStringLiteral("0")));
        return text;
    };
    // Colours the whole row, since the column is ignored. "2" is the payment kind, the same code
    // the filter box offers.
    m_settlement->cellColor = [this](int, int row) -> std::optional<QColor> {
        if (m_settlement->cell(SettlementCol::DataType, row) == u"2")
            return CollectionRowColor;
        return std::nullopt;
    };

    auto* layout = new QVBoxLayout(this);
    auto* top = new QFrame(this);
    top->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(top);
    auto* title = new QLabel(QStringLiteral("결 제 입 력"), top);
    title->setStyleSheet(QStringLiteral("QLabel { font-weight: bold; font-size: 15px; }"));
    grid->addWidget(title, 0, 0, 1, 4);
    lblcompany = new QLabel(top);
    lbltel = new QLabel(top);
    lbltotaltab = new QLabel(top);
    lbltotaltab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbltotaltab->setStyleSheet(QStringLiteral("QLabel { color: #c00000; font-weight: bold; }"));
    grid->addWidget(new QLabel(QStringLiteral("상 호"), top), 1, 0);
    grid->addWidget(lblcompany, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("전화번호"), top), 1, 2);
    grid->addWidget(lbltel, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("미수잔액"), top), 2, 0);
    grid->addWidget(lbltotaltab, 2, 1);
    txtpayprice = moneyEdit(top, 9);
    txtdiscountprice = moneyEdit(top, 9);
    btnpayment = new QPushButton(QStringLiteral("입금입력"), top);
    grid->addWidget(new QLabel(QStringLiteral("입금액"), top), 3, 0);
    grid->addWidget(txtpayprice, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("할인액"), top), 3, 2);
    grid->addWidget(txtdiscountprice, 3, 3);
    grid->addWidget(btnpayment, 3, 4);
    layout->addWidget(top);

    auto* filter = new QHBoxLayout;
    cbxdatatype = new QComboBox(this);
    cbxdatatype->setMinimumWidth(70);
    dtpdate1 = MakeDateEdit(this);
    dtpdate2 = MakeDateEdit(this);
    btnsearch = new QPushButton(QStringLiteral("조 회"), this);
    btnexcel1 = new QPushButton(QStringLiteral("엑셀변환"), this);
    filter->addWidget(cbxdatatype);
    filter->addWidget(dtpdate1);
    filter->addWidget(new QLabel(QStringLiteral("~"), this));
    filter->addWidget(dtpdate2);
    filter->addWidget(btnsearch);
    filter->addWidget(btnexcel1);
    filter->addStretch();
    layout->addLayout(filter);

    grdsettlement = new Grid(m_settlement, this);
    grdsettlement->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(grdsettlement, 1);
    AddExportMenu(grdsettlement, grdsettlement, station.dialogs, QStringLiteral("수금내역"));

    // Buttons in a QDialog are auto-default, so Enter in an amount field could press one of them.
    // With that off, Enter only does what the handlers below set up.
    for (QPushButton* b : {btnpayment, btnsearch, btnexcel1})
        b->setAutoDefault(false);
    connect(btnpayment, &QPushButton::clicked, this, &Tpaymentformf::btnpaymentClick);
    connect(btnsearch, &QPushButton::clicked, this, &Tpaymentformf::btnsearchClick);
    connect(btnexcel1, &QPushButton::clicked, this, &Tpaymentformf::btnexcel1Click);
    // Enter leads from the amount to the discount, then to the button, and there it saves.
    OnEnter(txtpayprice, [this] { txtdiscountprice->setFocus(); });
    OnEnter(txtdiscountprice, [this] { btnpayment->setFocus(); });
    ClickOnEnter(btnpayment);
}

Tpaymentformf::~Tpaymentformf() = default;

// A show event comes each time the window appears. m_shown limits the loading to the first, so
// hiding and showing again keeps the chosen period and the typed amounts.
void Tpaymentformf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown)
        FormShow();
}

void Tpaymentformf::FormShow()
{
    m_shown = true;
    // The first text of each pair is the code SettlementGrid reads back, the second its label. The
    // codes are not the positions: "6" stands at index 3.
    FillChoices(cbxdatatype, {{QStringLiteral("0"), QStringLiteral("거래")},
                              {QStringLiteral("1"), QStringLiteral("반품")},
                              {QStringLiteral("2"), QStringLiteral("결제")},
                              {QStringLiteral("6"), QStringLiteral("전체")}});
    cbxdatatype->setCurrentIndex(3);
    // The day comes from the database server, not from the workstation's clock. addMonths falls
    // back to the month's last day where needed: three months before 31 May is 28 or 29 February.
    const QDate today = ServerToday(m_station.db);
    dtpdate1->setDate(today.addMonths(-3));
    dtpdate2->setDate(today);
    FormClear(m_memberSrl);
    SettlementGrid(m_memberSrl);
}

// Renews the partner's labels and sets both amounts to 0. If the partner is not found or the read
// fails, the labels keep their former text, but the amounts are reset all the same. Serial 0
// changes nothing.
void Tpaymentformf::FormClear(qint64 memberSrl)
{
    if (memberSrl == 0)
        return;
    try {
        m_station.db.EnsureConnected();
        if (const auto b = LoadBalance(m_station.db, memberSrl)) {
            lblcompany->setText(b->company);
            lbltel->setText(b->tel);
            // btnpaymentClick turns this text back into a number, so it must stay in a form that
            // TextToInt64 can read.
            lbltotaltab->setText(FormatThousands(b->totalTab));
        }
    } catch (const DbError&) {
    }
    txtpayprice->setText(QStringLiteral("0"));
    txtdiscountprice->setText(QStringLiteral("0"));
    txtpayprice->setFocus();
}

// Reloads the ledger for the kind and period now chosen. The old rows go first, so a failed read
// leaves an empty grid and not rows that belong to other settings.
void Tpaymentformf::SettlementGrid(qint64 memberSrl)
{
    if (memberSrl == 0)
        return;
    ClearGrid(*m_settlement);
    LedgerFilter f;
    f.memberSrl = memberSrl;
    f.kind = m_kind;
    // Without a usable choice the code falls back to "6", the entry for all kinds.
    f.dataType = IntTextOr(ChosenValue(cbxdatatype), QStringLiteral("6")).toInt();
    f.from = dtpdate1->date();
    f.to = dtpdate2->date();
    try {
        m_station.db.EnsureConnected();
        m_settlement->setDataRows(LedgerRows(m_station.db, f));
    } catch (const DbError&) {
    }
    // Puts the cursor on the last row, so the end of the ledger is in view after loading.
    grdsettlement->setCurrentCell(SettlementCol::Date, m_settlement->lastDataRow());
}

void Tpaymentformf::btnsearchClick()
{
    SettlementGrid(m_memberSrl);
}

// Reads the fields, lets RecordCollection decide and acts on its outcome. Only Saved gets past the
// switch; the other outcomes return inside it and leave the typed amounts in the fields.
void Tpaymentformf::btnpaymentClick()
{
    const QString caption = QStringLiteral("결 재");
    if (m_memberSrl == 0) {
        m_station.dialogs.ShowMessageDialog(caption, 1, QStringLiteral("선택된 거래처가 없습니다."));
        return;
    }
    const auto amount = amountOf(txtpayprice->text());
    const auto discount = amountOf(txtdiscountprice->text());
    const auto shown = amountOf(lbltotaltab->text());
    CollectionRequest req;
    req.memberSrl = m_memberSrl;
    req.kind = m_kind;
    // The balance the user was looking at goes along with the request, which lets a balance that
    // has moved since be answered with BalanceChanged.
    req.shownBalance = shown.value_or(0);
    req.amount = amount.value_or(0);
    req.discount = discount.value_or(0);
    req.staffSrl = IntTextOr(m_station.StaffSrl, QStringLiteral("0")).toLongLong();
    req.staffName = m_station.StaffName;
    CollectionResult res;
    // An amount too large for 64 bits is reported as exceeding the balance without asking the
    // database. The zeros that value_or put into the request for it are not sent.
    if (!amount || !discount)
        res.outcome = CollectionOutcome::ExceedsBalance;
    else {
        try {
            m_station.db.EnsureConnected();
            res = RecordCollection(m_station.db, req);
        } catch (const DbError&) {
            return; // rolled back; the entered values stay
        }
    }
    // There is no default branch, so compilers that check switches over enums can point here when
    // an outcome is added.
    switch (res.outcome) {
    case CollectionOutcome::Nothing:
    case CollectionOutcome::NoPartner:
        return;
    case CollectionOutcome::Negative:
        m_station.dialogs.ShowMessageDialog(caption, 1,
                                            QStringLiteral("입금액과 할인액은 0보다 작을 수 없습니다."));
        txtpayprice->setFocus();
        return;
    case CollectionOutcome::ExceedsBalance:
        m_station.dialogs.ShowMessageDialog(caption, 1, QStringLiteral("미수액보다 결제액이 큽니다."));
        txtpayprice->setFocus();
        return;
    case CollectionOutcome::BalanceChanged: {
        // Show the stored balance and ledger; the typed values stay for another try.
        const QString pay = txtpayprice->text(), disc = txtdiscountprice->text();
        // FormClear sets both fields to 0, which is why their texts were put aside. It also renews
        // the balance label, so the next click sends the new balance and is not turned down for
        // the same change again.
        FormClear(m_memberSrl);
        SettlementGrid(m_memberSrl);
        txtpayprice->setText(pay);
        txtdiscountprice->setText(disc);
        m_station.dialogs.ShowMessageDialog(
            caption, 1,
            QStringLiteral("그 사이 미수잔액이 바뀌었습니다.\r바뀐 미수잔액을 확인하신 뒤 다시 입력하세요."));
        return;
    }
    case CollectionOutcome::Saved:
        break;
    }
    // The callback is optional and runs only after a saved collection, before this window reloads
    // its own data.
    if (collectionsSaved)
        collectionsSaved();
    FormClear(m_memberSrl);
    SettlementGrid(m_memberSrl);
}

void Tpaymentformf::btnexcel1Click()
{
    // A folder set in exportFolder goes before the general one.
    const QString folder = exportFolder.isEmpty() ? ExportFolder() : exportFolder;
    const QString path = QDir(folder).filePath(
        LedgerExportName(lblcompany->text(), dtpdate1->date(), dtpdate2->date(), cbxdatatype->currentText()));
    QString error;
    // If the folder cannot be made, the export is not tried. Either step puts its reason into
    // `error`, which the message shows.
    if (!EnsureFolder(folder, &error) || !ExportCsvAllCells(*m_settlement, path, &error)) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("엑셀변환"), 3,
                                            QStringLiteral("파일을 저장하지 못했습니다.\r") + error);
        return;
    }
    // Set only after a successful export, so after a failure it still names the previous file.
    lastExportPath = path;
    TellExported(m_station.dialogs, path);
}

} // namespace velmora
