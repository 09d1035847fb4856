/*
 * Enters a new partner or changes and deletes an existing one; a partner number of 0 means new. On
 * first show FormShow clears the form, fills the choice lists and, for an existing partner, loads
 * the stored record into the fields. btnokClick runs validate, gathers the fields into a
 * PartnerRecord and inserts or updates it. A new partner leaves the form open and cleared for the
 * next one, while a change or a deletion closes it and notes the outcome in the partner list, if
 * there is one. Refused saves and database errors keep the window open with its values.
 */
#include "partners/member_form_window.h"

#include "core/business_number.h"
#include "core/database.h"
#include "core/message_dialogs.h"
#include "core/station.h"
#include "core/wire_text.h"
#include "partners/member_window.h"
#include "partners/partner_store.h"
#include "partners/zipcode_window.h"
#include "ui/choice_combo.h"
#include "ui/field_edit.h"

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
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The ID texts are constants because the check button, validate and the save each show some of
// them.
const QString kIdCaption = QStringLiteral("아이디 확인");
const QString kIdTaken = QStringLiteral("이미 등록된 아이디 입니다!\r다른 아이디로 등록하시기 바랍니다!");
const QString kIdShort = QStringLiteral("아이디는 최소 4자리는 입력되어야 합니다!");

// What the columns, the devices and the receipt's 42 columns take.
const FieldRule kIdRule{QStringLiteral("아이디"), 20, FieldChars::Id};
// Each of these rules is used twice: LimitField applies it to the input field, and FieldProblem
// checks the same rule again in validate. Changing a number here changes both.
const FieldRule kPasswordRule{QStringLiteral("비밀번호"), 30, FieldChars::Password};
const FieldRule kNameRule{QStringLiteral("이 름"), 20};
const FieldRule kCompanyRule{QStringLiteral("상 호"), 40};
const FieldRule kBunjiRule{QStringLiteral("번지"), 40};
const FieldRule kAptRule{QStringLiteral("상세주소"), 60};

// A field for digits with a length limit; the pattern also accepts an empty text. A validator
// restricts typing only and setText bypasses it, so a stored phone number with other characters
// can still appear here and is caught by the Digits rule in validate.
QLineEdit* numericEdit(QWidget* parent, int maxLength)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    e->setAlignment(Qt::AlignCenter);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
    return e;
}

// Red marks a required field for the eye only. The colour enforces nothing; a field that must be
// filled needs its own test in validate.
QLabel* label(const QString& text, QWidget* parent, bool required)
{
    auto* l = new QLabel(text, parent);
    if (required)
        l->setStyleSheet(QStringLiteral("QLabel { color: #d00000; }"));
    return l;
}

} // namespace

// The list may be null and is tested before each use. A memberSrl of 0 opens the form for a new
// partner and stays 0 after each insert, so the same window can add several.
Tmemberformf::Tmemberformf(Station& station, Tmemberf* list, qint64 memberSrl, QWidget* parent)
    : QDialog(parent), m_station(station), m_list(list), m_memberSrl(memberSrl)
{
    execDialog = [](QDialog& d) { return d.exec(); };
    setWindowTitle(QStringLiteral("거래처 등록"));

    auto* layout = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    layout->addLayout(form);
    // The current grid row. After the kind in row 0, ++r at the first label starts a new row and a
    // plain r stays in it: ID in row 1, password in row 2, group and name both in row 3. A new
    // field placed between them must keep to this.
    int r = 0;

    rdoin = new QRadioButton(QStringLiteral("입고처"), this);
    rdoout = new QRadioButton(QStringLiteral("출고처"), this);
    rdoout->setChecked(true);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(rdoin);
    kinds->addWidget(rdoout);
    kinds->addStretch();
    form->addWidget(label(QStringLiteral("거래처구분"), this, false), r, 0);
    form->addLayout(kinds, r++, 1, 1, 3);

    txtid = new QLineEdit(this);
    btndoubleid = new QPushButton(QStringLiteral("아이디중복확인"), this);
    form->addWidget(label(QStringLiteral("아이디"), this, true), r, 0);
    form->addWidget(txtid, r, 1);
    form->addWidget(btndoubleid, r, 2);
    txtpass = new QLineEdit(this);
    txtpass->setEchoMode(QLineEdit::Password);
    form->addWidget(label(QStringLiteral("비밀번호"), this, true), ++r, 0);
    form->addWidget(txtpass, r, 1);

    const QString hint = QStringLiteral("입고처의 경우 등급이 자동으로 입고처등급으로 고정됩니다.");
    cbxgroup = new QComboBox(this);
    cbxgroup->setToolTip(hint);
    form->addWidget(label(QStringLiteral("그룹설정"), this, true), ++r, 0);
    form->addWidget(cbxgroup, r, 1);
    txtname = new QLineEdit(this);
    form->addWidget(label(QStringLiteral("이 름"), this, true), r, 2);
    form->addWidget(txtname, r, 3);
    cbxlevel = new QComboBox(this);
    cbxlevel->setToolTip(hint);
    form->addWidget(label(QStringLiteral("등 급"), this, true), ++r, 0);
    form->addWidget(cbxlevel, r, 1);
    txtcompany = new QLineEdit(this);
    form->addWidget(label(QStringLiteral("상 호"), this, true), r, 2);
    form->addWidget(txtcompany, r, 3);
    txtincome1 = numericEdit(this, 10);
    form->addWidget(label(QStringLiteral("사업자번호"), this, false), ++r, 0);
    form->addWidget(txtincome1, r, 1);
    txttel1 = numericEdit(this, 12);
    form->addWidget(label(QStringLiteral("전화번호"), this, true), ++r, 0);
    form->addWidget(txttel1, r, 1);
    txthp1 = numericEdit(this, 12);
    form->addWidget(label(QStringLiteral("핸드폰번호"), this, false), r, 2);
    form->addWidget(txthp1, r, 3);

    auto* week = new QGroupBox(QStringLiteral("요일출고"), this);
    auto* weekLayout = new QHBoxLayout(week);
    const QStringList days{QStringLiteral("일요일"), QStringLiteral("월요일"), QStringLiteral("화요일"),
                           QStringLiteral("수요일"), QStringLiteral("목요일"), QStringLiteral("금요일"),
                           QStringLiteral("토요일")};
    // Index 0 is Sunday. PartnerRecord::weekdays is read and written by the same index, so the
    // order of the names must not change alone.
    for (int i = 0; i < 7; ++i) {
        chkweek[size_t(i)] = new QCheckBox(days.at(i), week);
        weekLayout->addWidget(chkweek[size_t(i)]);
    }
    form->addWidget(week, ++r, 0, 1, 4);

    // The postcode and area fields can't be typed into; they are filled from a stored record or
    // handed to the postcode window. Only the two fields of the last address row, txtbunji and
    // txtapt, take typing.
    auto readOnly = [this] {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        return e;
    };
    txtzipcode = readOnly();
    txtzipcode->setMaxLength(6);
    btnzipcode = new QPushButton(QStringLiteral("주소찾기"), this);
    form->addWidget(label(QStringLiteral("주 소"), this, false), ++r, 0);
    form->addWidget(txtzipcode, r, 1);
    form->addWidget(btnzipcode, r, 2);
    txtsido = readOnly();
    txtgugun = readOnly();
    txtdong = readOnly();
    txtri = readOnly();
    auto* area = new QHBoxLayout;
    for (QLineEdit* e : {txtsido, txtgugun, txtdong, txtri})
        area->addWidget(e);
    form->addLayout(area, ++r, 1, 1, 3);
    txtbunji = new QLineEdit(this);
    txtapt = new QLineEdit(this);
    auto* rest = new QHBoxLayout;
    rest->addWidget(txtbunji, 1);
    rest->addWidget(txtapt, 3);
    form->addLayout(rest, ++r, 1, 1, 3);

    cbxmanager = new QComboBox(this);
    form->addWidget(label(QStringLiteral("담당자"), this, true), ++r, 0);
    form->addWidget(cbxmanager, r, 1);
    cbxallow = new QComboBox(this);
    form->addWidget(label(QStringLiteral("승인구분"), this, true), r, 2);
    form->addWidget(cbxallow, r, 3);
    auto* factory = new QGroupBox(QStringLiteral("최종단가"), this);
    auto* factoryLayout = new QHBoxLayout(factory);
    chkfactorytype = new QCheckBox(QStringLiteral("최종단가로 적용"), factory);
    factoryLayout->addWidget(chkfactorytype);
    form->addWidget(factory, ++r, 0, 1, 4);

    LimitField(txtid, kIdRule);
    LimitField(txtpass, kPasswordRule);
    LimitField(txtname, kNameRule);
    LimitField(txtcompany, kCompanyRule);
    LimitField(txtbunji, kBunjiRule);
    LimitField(txtapt, kAptRule);
    for (QLineEdit* e : {txtincome1, txttel1, txthp1, txtzipcode})
        LatinField(e);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnok = new QPushButton(QStringLiteral("확 인"), this);
    btndel = new QPushButton(QStringLiteral("삭 제"), this);
    btndel->setStyleSheet(QStringLiteral("QPushButton { color: #d00000; }"));
    btncancel = new QPushButton(QStringLiteral("취 소"), this);
    // No default button: Enter presses the focused one, never 아이디중복확인 behind it.
    btndoubleid->setAutoDefault(false);
    btnzipcode->setAutoDefault(false);
    for (QPushButton* b : {btnok, btndel, btncancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(rdoin, &QRadioButton::clicked, this, &Tmemberformf::rdoinClick);
    connect(rdoout, &QRadioButton::clicked, this, &Tmemberformf::rdoinClick);
    connect(btndoubleid, &QPushButton::clicked, this, &Tmemberformf::btndoubleidClick);
    connect(btnzipcode, &QPushButton::clicked, this, &Tmemberformf::btnzipcodeClick);
    connect(btnok, &QPushButton::clicked, this, &Tmemberformf::btnokClick);
    connect(btndel, &QPushButton::clicked, this, &Tmemberformf::btndelClick);
    connect(btncancel, &QPushButton::clicked, this, &QDialog::reject);
    // findChildren sees only widgets that exist already, so this has to stay after the last field
    // is created. Buttons and checkboxes are left out and keep their own handling of Enter.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
            w->installEventFilter(this);
}

Tmemberformf::~Tmemberformf() = default;

// Loads once. A later show event, as after hiding the window, must not overwrite what the user has
// typed.
void Tmemberformf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown)
        FormShow();
}

bool Tmemberformf::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves on, as the office is used to; from some combos to a chosen field.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Most fields simply pass the focus on in tab order. The jump from cbxallow matters
            // most: it goes straight to btnok and skips the checkbox for the final price, which
            // comes next in creation order.
            QWidget* next = nullptr;
            if (watched == cbxgroup)
                next = txtname;
            else if (watched == cbxlevel)
                next = txtcompany;
            else if (watched == cbxmanager)
                next = cbxallow;
            else if (watched == cbxallow)
                next = btnok;
            if (next)
                next->setFocus();
            else
                focusNextChild();
            // Reports the key as handled, so neither the field nor the dialog reacts to the same
            // Enter again.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Brings the form to the state for a new partner, both at first show and after each insert. The
// choice lists are read again each time, and a database error leaves those not yet filled as they
// were.
void Tmemberformf::FormClear()
{
    // setChecked does not emit clicked, so rdoinClick does not run here. The level list is
    // therefore filled below with type 2, to match the customer button.
    rdoout->setChecked(true);
    for (QLineEdit* e : {txtid, txtpass, txtname, txtcompany, txtincome1, txttel1, txthp1, txtzipcode,
                         txtsido, txtgugun, txtdong, txtri, txtbunji, txtapt})
        e->clear();
    for (QCheckBox* c : chkweek)
        c->setChecked(false);
    chkfactorytype->setChecked(false);
    try {
        m_station.db.EnsureConnected();
        FillChoices(cbxgroup, GroupChoices(m_station.db));
        FillChoices(cbxlevel, LevelChoices(m_station.db, 2), true);
        FillChoices(cbxmanager, ManagerChoices(m_station.db), true);
    } catch (const DbError&) {
    }
    FillChoices(
        cbxallow,
        {{QStringLiteral("Y"), QStringLiteral("승인")}, {QStringLiteral("N"), QStringLiteral("거부")}}, true);
}

// FormClear has to run first: it fills the lists from which ChooseValue later selects, and it
// would wipe the record if it ran after the loading.
void Tmemberformf::FormShow()
{
    m_shown = true;
    FormClear();
    // A new partner has nothing to delete, and its ID is still open, so the duplicate check is
    // offered. The values set by FormClear are the starting values.
    if (m_memberSrl == 0) {
        btndel->hide();
        btndoubleid->show();
        return;
    }
    std::optional<PartnerRecord> rec;
    try {
        m_station.db.EnsureConnected();
        rec = LoadPartner(m_station.db, m_memberSrl);
    } catch (const DbError&) {
    }
    if (!rec)
        return;
    (rec->userType == 1 ? rdoin : rdoout)->setChecked(true);
    // Called by hand because setChecked emits no click. It replaces the customer levels put in by
    // FormClear when the partner is a supplier, and it must come before the level is chosen below,
    // as refilling the list afterwards would lose the choice.
    rdoinClick();
    // The kind of an existing partner is fixed. The disabled buttons keep their checked state,
    // from which btnokClick still takes the user type.
    rdoin->setEnabled(false);
    rdoout->setEnabled(false);
    txtid->setText(rec->userId);
    txtid->setReadOnly(true);
    btndoubleid->hide();
    // The stored password is a hash: the field stays empty and an empty one keeps it.
    txtpass->clear();
    txtpass->setPlaceholderText(QStringLiteral("변경할 때만 입력"));
    txtname->setText(rec->name);
    txtcompany->setText(rec->company);
    txtincome1->setText(rec->income);
    txttel1->setText(rec->tel);
    txthp1->setText(rec->hp);
    txtzipcode->setText(rec->zipcode);
    txtsido->setText(rec->sido);
    txtgugun->setText(rec->gugun);
    txtdong->setText(rec->dong);
    txtri->setText(rec->ri);
    txtbunji->setText(rec->bunji);
    txtapt->setText(rec->apt);
    for (int i = 0; i < 7; ++i)
        chkweek[size_t(i)]->setChecked(rec->weekdays[size_t(i)]);
    chkfactorytype->setChecked(rec->factory);
    // The four choices come after all filling of the lists, since a value can only be selected
    // from a list that already contains it.
    ChooseValue(cbxgroup, rec->group);
    ChooseValue(cbxlevel, rec->level);
    ChooseValue(cbxmanager, rec->manager);
    ChooseValue(cbxallow, rec->allow);
    btndel->show();
}

// Serves both radio buttons: levels of type 1 for a supplier, of type 2 for a customer. When the
// query throws, FillChoices is not reached and the previous list stays.
void Tmemberformf::rdoinClick()
{
    try {
        m_station.db.EnsureConnected();
        FillChoices(cbxlevel, LevelChoices(m_station.db, rdoin->isChecked() ? 1 : 2), true);
    } catch (const DbError&) {
    }
}

// Tells the user in advance whether an ID is free, but reserves nothing. Saving does not depend on
// this button having been pressed, and another station may take the ID in between, so btnokClick
// handles IdTaken as well.
void Tmemberformf::btndoubleidClick()
{
    const QString id = txtid->text().trimmed();
    if (id.isEmpty())
        return;
    // Counted after trimming: " abc " has three characters and is refused, "abcd" goes on to the
    // database.
    if (id.size() < 4) {
        m_station.dialogs.ShowMessageDialog(kIdCaption, 3, kIdShort);
        return;
    }
    try {
        m_station.db.EnsureConnected();
        if (IdTaken(m_station.db, id)) {
            m_station.dialogs.ShowMessageDialog(kIdCaption, 3, kIdTaken);
        } else {
            m_station.dialogs.ShowMessageDialog(kIdCaption, 1, QStringLiteral("사용하실 수 있습니다!"));
            txtpass->setFocus();
        }
    } catch (const DbError&) {
    }
}

// Stops at the first problem and shows one message, so the order of the tests is the order in
// which the user meets them. Nothing is written here; btnokClick builds the record only after a
// true result.
bool Tmemberformf::validate()
{
    // Returns false after showing the message, so that a failed test can report and leave in a
    // single return statement.
    auto stop = [this](const QString& caption, const QString& text) {
        m_station.dialogs.ShowMessageDialog(caption, 3, text);
        return false;
    };
    if (txtid->text().trimmed().size() < 4)
        return stop(kIdCaption, kIdShort);
    // On a change an empty password keeps the stored one.
    const QString pass = txtpass->text().trimmed();
    // For a new partner "" and "abc" are both refused. On a change "" passes and "abc" is refused.
    // The text is trimmed first, so a password of blanks counts as empty.
    if ((m_memberSrl == 0 || !pass.isEmpty()) && pass.size() < 4)
        return stop(QStringLiteral("비밀번호 확인"),
                    QStringLiteral("비밀번호는 최소 4자리는 입력되어야 합니다!"));
    if (txtname->text().trimmed().isEmpty())
        return stop(QStringLiteral("이름 확인"), QStringLiteral("이름을 입력하세요!"));
    if (txtcompany->text().trimmed().isEmpty())
        return stop(QStringLiteral("상호 확인"), QStringLiteral("상호를 입력하세요!"));
    if (txttel1->text().trimmed().isEmpty())
        return stop(QStringLiteral("전화번호 확인"), QStringLiteral("전화번호를 입력하세요!"));
    // These reach the PDAs, the ordering app and the receipt printer.
    const QString wire = WireTextProblem({{QStringLiteral("이름"), txtname->text()},
                                          {QStringLiteral("상호"), txtcompany->text()},
                                          {QStringLiteral("전화번호"), txttel1->text()},
                                          {QStringLiteral("휴대폰"), txthp1->text()},
                                          {QStringLiteral("주소"), txtsido->text()},
                                          {QStringLiteral("주소"), txtgugun->text()},
                                          {QStringLiteral("주소"), txtdong->text()},
                                          {QStringLiteral("주소"), txtri->text()},
                                          {QStringLiteral("상세주소"), txtbunji->text()},
                                          {QStringLiteral("상세주소"), txtapt->text()}});
    if (!wire.isEmpty())
        return stop(QStringLiteral("입력 확인"), wire);
    // On a change an empty text takes the place of the ID, which is read-only then, so the stored
    // ID is not held against the present rule. The password is passed in both cases.
    if (const QString p = FieldProblem(
            {{kIdRule, m_memberSrl == 0 ? txtid->text().trimmed() : QString()},
             {kPasswordRule, txtpass->text().trimmed()},
             {kNameRule, txtname->text().trimmed()},
             {kCompanyRule, txtcompany->text().trimmed()},
             {FieldRule{QStringLiteral("전화번호"), 12, FieldChars::Digits}, txttel1->text().trimmed()},
             {FieldRule{QStringLiteral("핸드폰번호"), 12, FieldChars::Digits}, txthp1->text().trimmed()},
             {kBunjiRule, txtbunji->text().trimmed()},
             {kAptRule, txtapt->text().trimmed()}});
        !p.isEmpty())
        return stop(QStringLiteral("입력 확인"), p);
    // Runs last and is the only test here that moves the focus to its field. The focus is set
    // before the message opens.
    if (const QString problem = BusinessNumberProblem(txtincome1->text()); !problem.isEmpty()) {
        txtincome1->setFocus();
        return stop(QStringLiteral("사업자번호 확인"), problem);
    }
    return true;
}

// The partner number decides between insert and update, and all fields are sent either way, not
// only the changed ones. The record is built anew on each click, so a refused save can be
// corrected and repeated.
void Tmemberformf::btnokClick()
{
    if (!validate())
        return;
    PartnerRecord rec;
    rec.memberSrl = m_memberSrl;
    rec.userType = rdoin->isChecked() ? 1 : 2;
    rec.userId = txtid->text().trimmed();
    // Trimmed in the same way as in validate, so the length that was checked is the length that is
    // stored.
    rec.password = txtpass->text().trimmed();
    rec.name = txtname->text();
    rec.company = txtcompany->text();
    rec.income = txtincome1->text();
    rec.tel = txttel1->text();
    rec.hp = txthp1->text();
    rec.zipcode = txtzipcode->text();
    rec.sido = txtsido->text();
    rec.gugun = txtgugun->text();
    rec.dong = txtdong->text();
    rec.ri = txtri->text();
    rec.bunji = txtbunji->text();
    rec.apt = txtapt->text();
    for (int i = 0; i < 7; ++i)
        rec.weekdays[size_t(i)] = chkweek[size_t(i)]->isChecked();
    rec.factory = chkfactorytype->isChecked();
    rec.group = ChosenValue(cbxgroup);
    rec.level = ChosenValue(cbxlevel);
    rec.manager = ChosenValue(cbxmanager);
    rec.allow = ChosenValue(cbxallow);
    try {
        m_station.db.EnsureConnected();
        const PartnerSaveResult res =
            m_memberSrl == 0 ? InsertPartner(m_station.db, rec) : UpdatePartner(m_station.db, rec);
        // Only Saved goes on past the switch. IdTaken and TelTaken return with the form untouched;
        // for the phone number the message names the partner who already has it, taken from the
        // result.
        switch (res.outcome) {
        case PartnerSaveOutcome::IdTaken:
            m_station.dialogs.ShowMessageDialog(kIdCaption, 3, kIdTaken);
            return;
        case PartnerSaveOutcome::TelTaken:
            m_station.dialogs.ShowMessageDialog(
                QStringLiteral("전화번호 확인"), 3,
                QStringLiteral("[이름:") + res.otherName + QStringLiteral("][상호:") + res.otherCompany +
                    QStringLiteral("] 로 이미 등록된 전화번호 입니다!\r회원 조회를 하신 뒤 입력하세요!"));
            return;
        case PartnerSaveOutcome::Missing:
            return;
        case PartnerSaveOutcome::Saved:
            break;
        }
        // A change is finished here: the list learns of it through editOutcome, which is set
        // before accept so that it is in place when the modal call returns.
        if (m_memberSrl != 0) {
            if (m_list)
                m_list->editOutcome = Tmemberf::EditOutcome::Updated;
            accept();
            return;
        }
        // The list gets the number the insert returned, because m_memberSrl itself remains 0.
        if (m_list)
            m_list->MemberRowAdd(res.memberSrl);
        // The dialog is not closed after an insert; it starts over with empty fields for the next
        // partner.
        FormClear();
    } catch (const DbError&) {
        // rolled back; the window keeps its values
    }
}

// Checks the guard, asks, then deletes. DeletePartner returns a guard of its own, so a partner
// that gained an order or a balance during the question is reported in the same way as in the
// first check.
void Tmemberformf::btndelClick()
{
    if (m_memberSrl == 0)
        return;
    const QString caption = QStringLiteral("거래처 삭제");
    const QString company = txtcompany->text().trimmed();
    // Shared by both checks. Every guard other than OpenOrders gets the text about an outstanding
    // balance, so a further guard value would need a branch of its own here.
    auto guardMessage = [&](PartnerDeleteGuard g) {
        m_station.dialogs.ShowMessageDialog(caption, 1,
                                            company + u'\r' +
                                                (g == PartnerDeleteGuard::OpenOrders
                                                     ? QStringLiteral("처리되지 않은 주문이 존재합니다.")
                                                     : QStringLiteral("미수금이 존재합니다.")));
    };
    try {
        m_station.db.EnsureConnected();
        // Checked before the question, so the user is not asked to confirm a deletion that would
        // be refused anyway.
        const PartnerDeleteGuard g = CheckPartnerDelete(m_station.db, m_memberSrl);
        if (g != PartnerDeleteGuard::Allowed) {
            guardMessage(g);
            return;
        }
        // Only the answer 1 goes on; any other result, such as closing the question, leaves the
        // partner untouched.
        if (m_station.dialogs.ShowMessageDialog(caption, 4,
                                                QStringLiteral("삭제하시면 복구할 수 없습니다.")) != 1)
            return;
        // An order or a delivery may have arrived while the question was open.
        const PartnerDeleteGuard again = DeletePartner(m_station.db, m_memberSrl);
        if (again != PartnerDeleteGuard::Allowed) {
            guardMessage(again);
            return;
        }
        // Set only after DeletePartner has returned Allowed, so the list is not told of a deletion
        // that was refused or failed.
        if (m_list)
            m_list->editOutcome = Tmemberf::EditOutcome::Deleted;
        accept();
    } catch (const DbError&) {
        // rolled back; the window stays open
    }
}

void Tmemberformf::btnzipcodeClick()
{
    // The window receives pointers to this form's own address fields, in the order postcode, area
    // parts, then the two typed parts. Nothing is copied back here after it closes, so a changed
    // order would put the parts into the wrong fields.
    Tzipcodef lookup(m_station, {txtzipcode, txtsido, txtgugun, txtdong, txtri, txtbunji, txtapt}, this);
    execDialog(lookup);
}

} // namespace velmora
