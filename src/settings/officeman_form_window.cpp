/*
 * Runs the dialog that adds, changes or deletes one staff row, with m_srl as the mode: 0 adds,
 * another value names the row to load. The first showEvent calls FormShow, which fills the level
 * list and, for an existing row, the fields. btnokClick gathers the fields into a StaffRecord,
 * checks them and hands them to SaveStaff, while btndelClick asks for confirmation and calls
 * DeleteStaff. Both turn the result code into a message or, when the work is done, call
 * staffChanged before the dialog closes or is cleared for the next entry.
 */
#include "settings/officeman_form_window.h"

#include "core/database.h"
#include "core/message_dialogs.h"
#include "core/staff_password.h"
#include "core/station.h"
#include "core/text.h"
#include "core/wire_text.h"
#include "partners/zipcode_window.h"
#include "settings/setup_store.h"
#include "ui/field_edit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace velmora {

namespace {

const QString kCaption = QStringLiteral("직원 등록");
// These rules are used twice: LimitField applies them to the input fields, and btnokClick checks
// the same rules again before saving. A changed limit therefore takes effect in both places.
const FieldRule kNameRule{QStringLiteral("이 름"), 20};
const FieldRule kPasswordRule{QStringLiteral("비밀번호"), 30, FieldChars::Password};
const FieldRule kPositionRule{QStringLiteral("직 책"), 20};
const FieldRule kBunjiRule{QStringLiteral("번지"), 40};
const FieldRule kAptRule{QStringLiteral("상세주소"), 60};

// One of the three parts of a phone number. The limit of 4 characters is only the starting value,
// because FormShow raises it for a longer stored part.
QLineEdit* telEdit(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setMaxLength(4);
    e->setAlignment(Qt::AlignCenter);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]*")), e));
    return e;
}

} // namespace

// Creates the widgets and connections without reading the database. The level list and the stored
// values come later, from FormShow.
Tofficemanformf::Tofficemanformf(Station& station, qint64 officemanSrl, QWidget* parent)
    : QDialog(parent), m_station(station), m_srl(officemanSrl)
{
    execDialog = [](QDialog& d) { return d.exec(); };
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    layout->addLayout(form);
    int r = 0;
    txtname = new QLineEdit(this);
    form->addWidget(new QLabel(QStringLiteral("이 름"), this), r, 0);
    form->addWidget(txtname, r, 1);
    txtpass = new QLineEdit(this);
    txtpass->setEchoMode(QLineEdit::Password);
    form->addWidget(new QLabel(QStringLiteral("비밀번호"), this), r, 2);
    form->addWidget(txtpass, r++, 3);
    txtposition = new QLineEdit(this);
    form->addWidget(new QLabel(QStringLiteral("직 책"), this), r, 0);
    form->addWidget(txtposition, r, 1);
    cbxlevel = new QComboBox(this);
    cbxlevel->setToolTip(QStringLiteral("입고처의 경우 등급이 자동으로 입고처등급으로 고정됩니다."));
    form->addWidget(new QLabel(QStringLiteral("등 급"), this), r, 2);
    form->addWidget(cbxlevel, r++, 3);
    // Writes the new edits into the array passed by reference, so FormShow and btnokClick can
    // reach the parts by index, 0 to 2 from left to right.
    auto telRow = [this](std::array<QLineEdit*, 3>& fields) {
        auto* row = new QHBoxLayout;
        for (size_t i = 0; i < 3; ++i) {
            fields[i] = telEdit(this);
            row->addWidget(fields[i]);
            if (i < 2)
                row->addWidget(new QLabel(QStringLiteral("-"), this));
        }
        return row;
    };
    form->addWidget(new QLabel(QStringLiteral("전화번호"), this), r, 0);
    form->addLayout(telRow(txttel), r, 1);
    form->addWidget(new QLabel(QStringLiteral("핸드폰번호"), this), r, 2);
    form->addLayout(telRow(txthp), r++, 3);

    // Read-only blocks typing but not setText, so FormShow can still fill these address parts.
    auto readOnly = [this] {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        return e;
    };
    txtzipcode = readOnly();
    txtsido = readOnly();
    txtgugun = readOnly();
    txtdong = readOnly();
    txtri = readOnly();
    txtbunji = new QLineEdit(this);
    txtapt = new QLineEdit(this);
    btnzipcode = new QPushButton(QStringLiteral("주소찾기"), this);
    form->addWidget(new QLabel(QStringLiteral("주 소"), this), r, 0);
    form->addWidget(txtzipcode, r, 1);
    form->addWidget(btnzipcode, r++, 2);
    auto* area = new QHBoxLayout;
    for (QLineEdit* e : {txtsido, txtgugun, txtdong, txtri})
        area->addWidget(e);
    form->addLayout(area, r++, 1, 1, 3);
    auto* rest = new QHBoxLayout;
    rest->addWidget(txtbunji, 1);
    rest->addWidget(txtapt, 3);
    form->addLayout(rest, r++, 1, 1, 3);

    LimitField(txtname, kNameRule);
    LimitField(txtpass, kPasswordRule);
    LimitField(txtposition, kPositionRule);
    LimitField(txtbunji, kBunjiRule);
    LimitField(txtapt, kAptRule);
    for (QLineEdit* e : txttel)
        LatinField(e);
    for (QLineEdit* e : txthp)
        LatinField(e);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // would then click one of them. The three buttons below are switched off for the same reason.
    btnzipcode->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnok = new QPushButton(QStringLiteral("입 력"), this);
    btndel = new QPushButton(QStringLiteral("삭 제"), this);
    btnclose = new QPushButton(QStringLiteral("닫 기"), this);
    for (QPushButton* b : {btnok, btndel, btnclose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(btnok, &QPushButton::clicked, this, &Tofficemanformf::btnokClick);
    connect(btnclose, &QPushButton::clicked, this, &Tofficemanformf::btncloseClick);
    connect(btnzipcode, &QPushButton::clicked, this, &Tofficemanformf::btnzipcodeClick);
    connect(btndel, &QPushButton::clicked, this, &Tofficemanformf::btndelClick);
    resize(544, 266);
}

Tofficemanformf::~Tofficemanformf() = default;

void Tofficemanformf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the dialog becomes visible again. Without this check a
    // second one would reload the form and wipe what the user has typed.
    if (!m_shown)
        FormShow();
}

// Reaches the line edits through the object tree, read-only address fields included, so a newly
// added line edit is cleared too. The level combo is not touched and has to be reset by the
// caller.
void Tofficemanformf::clearFields()
{
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->clear();
}

void Tofficemanformf::FormShow()
{
    // Set before the loading starts, so a direct call made ahead of the first show also counts and
    // showEvent does not load a second time.
    m_shown = true;
    clearFields();
    cbxlevel->clear();
    try {
        m_station.db.EnsureConnected();
        // Offers just the levels whose number is not below that of the logged-in staff member.
        // With StaffLevel 32, level 31 is left out and 32 and 33 are listed if they exist.
        QSqlQuery q = m_station.db.select(QStringLiteral(R"(SELECT member_level_srl, name FROM "member_level"
            WHERE user_type = 3 AND member_level_srl >= :vlevel ORDER BY member_level_srl)"),
                                          {{"vlevel", TextToInt64(m_station.StaffLevel)}});
        // The item text is for the user, as in "32  name"; the item data holds the bare number as
        // trimmed text. ReadStaff delivers the level in the same form, which is what lets findData
        // match it.
        while (q.next())
            cbxlevel->addItem(q.value(0).toString().trimmed() + QStringLiteral("  ") +
                                  q.value(1).toString().trimmed(),
                              q.value(0).toString().trimmed());
        // A combo box selects its first item by itself when items are added to an empty list.
        // Going back to -1 makes the user choose a level, and SaveStaff refuses the record until
        // that is done.
        cbxlevel->setCurrentIndex(-1);
        if (m_srl == 0) {
            btndel->hide();
            return;
        }
        // Releases the level result before ReadStaff runs its own query.
        q.finish();
        const std::optional<StaffRecord> s = ReadStaff(m_station.db, m_srl);
        if (s) {
            txtname->setText(s->name);
            txtposition->setText(s->position);
            // findData gives -1 for a level that is not on offer, so the combo then stays without
            // a selection.
            cbxlevel->setCurrentIndex(cbxlevel->findData(s->level));
            const QList<QString> tel = SplitTelephone(s->tel), hp = SplitTelephone(s->hp);
            // A number stored without its dashes stays whole in the first field.
            auto show = [](QLineEdit* e, const QString& text) {
                // The limit has to grow before setText, which cuts text at the current maximum.
                // For "01012345678" it becomes 11; for "010" it stays 4.
                e->setMaxLength(qMax(4, int(text.size())));
                e->setText(text);
            };
            for (size_t i = 0; i < 3; ++i) {
                show(txttel[i], tel.at(int(i)));
                show(txthp[i], hp.at(int(i)));
            }
            txtzipcode->setText(s->zipcode);
            txtsido->setText(s->sido);
            txtgugun->setText(s->gugun);
            txtdong->setText(s->dong);
            txtri->setText(s->ri);
            txtbunji->setText(s->bunji);
            txtapt->setText(s->apt);
        }
        // The password field is still empty here, because ReadStaff does not deliver a password.
        // Leaving it empty on saving keeps the stored one.
        btndel->show();
    } catch (const DbError&) {
    }
}

void Tofficemanformf::btnokClick()
{
    StaffRecord r;
    r.name = txtname->text();
    r.password = txtpass->text();
    r.position = txtposition->text();
    // Without a selection the level is an empty string, which SaveStaff answers with NoLevel.
    r.level = cbxlevel->currentIndex() >= 0 ? cbxlevel->currentData().toString() : QString();
    // JoinTelephone skips empty parts, so a number shown whole in the first field goes back
    // without added dashes.
    r.tel = JoinTelephone({txttel[0]->text(), txttel[1]->text(), txttel[2]->text()});
    r.hp = JoinTelephone({txthp[0]->text(), txthp[1]->text(), txthp[2]->text()});
    r.zipcode = txtzipcode->text();
    r.sido = txtsido->text();
    r.gugun = txtgugun->text();
    r.dong = txtdong->text();
    r.ri = txtri->text();
    r.bunji = txtbunji->text();
    r.apt = txtapt->text();

    // The values are checked trimmed because SaveStaff stores them trimmed, so outer blanks do not
    // count towards a limit.
    if (const QString p = FieldProblem({{kNameRule, r.name.trimmed()},
                                        {kPasswordRule, r.password.trimmed()},
                                        {kPositionRule, r.position.trimmed()},
                                        {kBunjiRule, r.bunji.trimmed()},
                                        {kAptRule, r.apt.trimmed()}});
        !p.isEmpty()) {
        m_station.dialogs.ShowMessageDialog(kCaption, 2, p);
        return;
    }
    // The name and mobile number go to the PDAs and phones at their login.
    if (const QString p =
            WireTextProblem({{QStringLiteral("직원명"), r.name}, {QStringLiteral("휴대폰"), r.hp}});
        !p.isEmpty()) {
        m_station.dialogs.ShowMessageDialog(kCaption, 2, p);
        return;
    }
    // Has no starting value: the switch below is reached only after SaveStaff has assigned it,
    // since the catch branch returns.
    StaffSaveResult result;
    try {
        m_station.db.EnsureConnected();
        result = SaveStaff(m_station.db, m_srl, r);
    } catch (const DbError&) {
        m_station.dialogs.ShowMessageDialog(kCaption, 3, QStringLiteral("직원 정보를 저장하지 못했습니다."));
        return;
    }
    switch (result) {
    case StaffSaveResult::NoName:
        m_station.dialogs.ShowMessageDialog(kCaption, 2, QStringLiteral("이름을 입력하세요."));
        txtname->setFocus();
        return;
    case StaffSaveResult::NoLevel:
        m_station.dialogs.ShowMessageDialog(kCaption, 2, QStringLiteral("등급을 선택하세요."));
        cbxlevel->setFocus();
        return;
    case StaffSaveResult::NoPassword:
        m_station.dialogs.ShowMessageDialog(kCaption, 2, QStringLiteral("비밀번호를 입력하세요."));
        txtpass->setFocus();
        return;
    case StaffSaveResult::PasswordTooShort:
        m_station.dialogs.ShowMessageDialog(kCaption, 2, StaffPasswordTooShortMessage());
        txtpass->setFocus();
        return;
    case StaffSaveResult::PasswordTaken:
        m_station.dialogs.ShowMessageDialog(
            kCaption, 2,
            QStringLiteral("다른 직원이 사용 중인 비밀번호입니다.\r다른 비밀번호를 입력하세요."));
        txtpass->setFocus();
        return;
    case StaffSaveResult::Saved:
        break;
    }
    if (staffChanged)
        staffChanged();
    // A change closes the dialog. In add mode it stays open with empty fields, ready for the next
    // person.
    if (m_srl != 0) {
        accept();
        return;
    }
    clearFields();
    cbxlevel->setCurrentIndex(-1);
    txtname->setFocus();
}

void Tofficemanformf::btndelClick()
{
    // The button is hidden in add mode, but the method is public and can be called directly.
    if (m_srl == 0)
        return;
    const QString caption = QStringLiteral("직원 삭제");
    // Only the answer 1 goes on to the deletion.
    if (m_station.dialogs.ShowMessageDialog(
            caption, 4, QStringLiteral("직원을 삭제하시면 복구할 수 없습니다.\r직원을 삭제하시겠습니까?")) !=
        1)
        return;
    StaffDeleteResult result;
    try {
        m_station.db.EnsureConnected();
        // The logged-in staff number serves twice in DeleteStaff: to refuse deleting oneself and,
        // with the name, to record who did it.
        result = DeleteStaff(m_station.db, m_srl, TextToInt64(m_station.StaffSrl), m_station.StaffName);
    } catch (const DbError&) {
        m_station.dialogs.ShowMessageDialog(caption, 3, QStringLiteral("직원을 삭제하지 못했습니다."));
        return;
    }
    switch (result) {
    case StaffDeleteResult::Self:
        m_station.dialogs.ShowMessageDialog(caption, 2,
                                            QStringLiteral("로그인한 직원 자신은 삭제할 수 없습니다."));
        return;
    case StaffDeleteResult::InRecords:
        m_station.dialogs.ShowMessageDialog(
            caption, 2,
            QStringLiteral("주문이나 수금 내역에 기록된 직원은 삭제할 수 없습니다.\r"
                           "비밀번호를 바꾸어 더 이상 로그인하지 못하게 하세요."));
        return;
    // A row that is already gone is handled like one deleted here: the caller is notified and the
    // dialog closes as accepted.
    case StaffDeleteResult::Missing:
    case StaffDeleteResult::Deleted:
        break;
    }
    if (staffChanged)
        staffChanged();
    // Cleared before accept, so a caller reading officemanSrl() after the dialog closes gets 0 for
    // a deletion and the row's number for a saved change.
    m_srl = 0;
    accept();
}

void Tofficemanformf::btncloseClick()
{
    m_srl = 0;
    reject();
}

// The target holds pointers to this form's own fields. The lookup dialog lives on the stack, so
// execDialog must not return before it is finished with.
void Tofficemanformf::btnzipcodeClick()
{
    AddressFields target{txtzipcode, txtsido, txtgugun, txtdong, txtri, txtbunji, txtapt};
    Tzipcodef zip(m_station, target, this);
    execDialog(zip);
}

} // namespace velmora
