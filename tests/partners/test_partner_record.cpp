/*
 * Tests partner records from the list window through the entry form down to the stored row:
 * adding, editing, refusing, deleting and approving. The local Fixture opens the list and replaces
 * its modal dialogs with a stub that logs the window's class and passes it to onOpen, where a test
 * plays the user. A form loads its record in FormShow, is filled in and saved with btnokClick,
 * which either shows one message and stores nothing or writes the row and updates the list behind
 * it. Other slots call the store functions directly, for telephone conflicts, schema upgrades and
 * two connections at once. Each test checks both sides, the dialogs shown and the database or
 * grid, so the recorded dialogs have to be cleared wherever a later count starts from zero.
 */
#include "core/grid_model.h"
#include "core/password.h"
#include "core/schema.h"
#include "orders/sale_form_window.h"
#include "partner_fixture.h"
#include "partners/company_sale_window.h"
#include "partners/member_form_window.h"
#include "partners/member_window.h"
#include "partners/partner_ledger_window.h"
#include "partners/partner_store.h"
#include "ui/grid.h"
#include "partners/payment_form_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <latch>
#include <thread>

using namespace velmora;
using namespace velmora::test;

namespace {

// Adds the partner list window to the common fixture. Members of a derived class are destroyed
// before its base, so the list goes before the database and station it uses.
struct Fixture : PartnerFixture
{
    std::unique_ptr<Tmemberf> list;
    QStringList opened; // class names of the windows the list opened

    // Builds a new list window, replacing an earlier one, and loads it. Partners inserted by SQL
    // before this call are in the grid; later ones need another search.
    Tmemberf& openList()
    {
        list = std::make_unique<Tmemberf>(station, board);
        // Must be installed before a button is clicked, since a real modal dialog would wait for a
        // user. onOpen is looked up at the moment a window opens, so a test can change it between
        // two clicks.
        list->execDialog = [this](QDialog& d) {
            // className() includes the namespace, hence expected values such as
            // velmora::Tmemberformf.
            opened << QString::fromLatin1(d.metaObject()->className());
            if (onOpen)
                onOpen(d);
            // The same 0 is returned whatever the form did. What a saved or deleted partner
            // changes in the list therefore comes from the form's own work during onOpen, not from
            // this result.
            return 0;
        };
        list->FormShow();
        return *list;
    }
    // Plays the user in the window just opened. It may stay empty when a test needs nothing but
    // the class name.
    std::function<void(QDialog&)> onOpen;

    // Fills the five fields the form insists on and leaves all others as they are. The form clears
    // itself after a new partner is saved, so this is called again before each further save.
    void fill(Tmemberformf& f, const QString& id, const QString& tel,
              const QString& company = QStringLiteral("한빛상회"))
    {
        f.txtid->setText(id);
        f.txtpass->setText(QStringLiteral("pw1234"));
        f.txtname->setText(QStringLiteral("홍길동"));
        f.txtcompany->setText(company);
        f.txttel1->setText(tel);
    }
    // Usable only after openList(), because the list pointer is null until then.
    GridModel& rows() { return list->memberModel(); }
};

} // namespace

class TestPartnerRecord : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An empty list still has one blank row that counts as data, so dataRowCount() is 1 and
    // rowIsEmpty(1) is what tells it apart. Editing, history and payment do nothing on that row,
    // while order entry asks for a partner first.
    void emptyListGuards()
    {
        Fixture f;
        Tmemberf& l = f.openList();
        QCOMPARE(f.rows().dataRowCount(), 1);
        QVERIFY(f.rows().rowIsEmpty(1));
        l.btnupdateClick();
        l.btnhistoryClick();
        l.btnpaymentClick();
        QVERIFY(f.opened.isEmpty());
        l.btnorderClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("거래처 선택"));
        QCOMPARE(f.dialogs.shown[0].text, QStringLiteral("주문입력하실 거래처를 먼저 선택해 주세요."));
        QVERIFY(f.opened.isEmpty());
    }

    void listRowsFiltersAndKeyword()
    {
        Fixture f;
        // Bits 0 and 6 are set, so the first and last of the seven weekday columns, 11 and 17,
        // carry a mark.
        insertPartner(f.db, {.srl = 3,
                             .company = QStringLiteral("나래마트"),
                             .level = 75,
                             .factoryType = "Y",
                             .totalTab = 1234567,
                             .tel = QStringLiteral("0212345678"),
                             .weekdays = 0b1000001});
        insertPartner(f.db, {.srl = 4,
                             .company = QStringLiteral("가나상사"),
                             .level = 71,
                             .tel = QStringLiteral("0319998888")});
        insertPartner(f.db, {.srl = 5,
                             .company = QStringLiteral("다온식품"),
                             .level = 112,
                             .tel = QStringLiteral("0550001111"),
                             .userType = 1});
        // The lot number is stored with a blank at its end, which must not reach the address shown
        // in the list.
        f.db.ExecCommand(
            QStringLiteral(R"(UPDATE "member" SET manager = 2, user_sido = '서울', user_gugun = '강남구',
            user_dong = '역삼동', user_bunji = '12-3 ', regdate = '20240105', user_regtype = 1, user_allow = 'Y'
            WHERE member_srl = 3)"));
        // This date is too short to be split into year, month and day. It has to appear as 2024,
        // unchanged.
        f.db.ExecCommand(
            QStringLiteral(R"(UPDATE "member" SET regdate = '2024', user_allow = 'N' WHERE member_srl = 4)"));
        Tmemberf& l = f.openList();
        // customers only by default, by level then company
        QCOMPARE(f.rows().dataRowCount(), 2);
        // Level 71 sorts before level 75, so partner 4 comes first although it was inserted
        // second.
        QCOMPARE(f.rows().cell(MemberCol::Srl, 1), QStringLiteral("4"));
        const QStringList r = f.rows().rowCells(2);
        QCOMPARE(r.mid(0, 11), (QStringList{"3", "나래마트", "0212345678", "", "", "1234567", "0", "0",
                                            "우수", "", "적용"}));
        QCOMPARE(r.mid(11, 7), (QStringList{"●", "", "", "", "", "", "●"}));
        // The address is expected with two blanks before 12-3. The manager number 2 is shown as a
        // name, and the stored date 20240105 with hyphens.
        QCOMPARE(r.mid(18),
                 (QStringList{"김직원", "서울 강남구 역삼동  12-3", "2024-01-05", "N", "인증가입", "2"}));
        // Index row 1 is the second data row. Its cell holds 1234567, and the separators are added
        // for display only.
        QCOMPARE(f.rows().data(f.rows().index(1, MemberCol::TotalTab), Qt::DisplayRole).toString(),
                 QStringLiteral("1,234,567"));
        QCOMPARE(f.rows().cell(MemberCol::Regdate, 1), QStringLiteral("2024"));
        QCOMPARE(f.rows().cell(MemberCol::RegType, 1), QStringLiteral("가상가입"));

        // The first entry lifts the filter by kind, so the supplier joins the two customers.
        l.cbxkind->setCurrentIndex(0);
        l.btnsearchClick();
        QCOMPARE(f.rows().dataRowCount(), 3);
        l.cbxallow->setCurrentIndex(2); // 거부
        l.btnsearchClick();
        QCOMPARE(f.rows().dataRowCount(), 1);
        QCOMPARE(f.rows().cell(MemberCol::Srl, 1), QStringLiteral("4"));
        l.cbxallow->setCurrentIndex(0);

        // a keyword matches the start of a telephone, never its middle
        for (const auto& [key, count] : QList<std::pair<QString, int>>{{QStringLiteral("0212"), 1},
                                                                       {QStringLiteral("1234"), 0},
                                                                       {QStringLiteral("가나"), 1},
                                                                       {QStringLiteral("%"), 0},
                                                                       {QString(), 3}}) {
            // 0212 starts partner 3's telephone and is found; 1234 does not start any telephone or
            // company, though it sounds close to 0212345678. A typed % is taken literally rather
            // than as the SQL wildcard, and an empty keyword lists all three.
            l.txtkeyword->setText(key);
            l.btnsearchClick();
            // A search without a match leaves the one blank row, which would otherwise be counted
            // as 1.
            const int found = f.rows().rowIsEmpty(1) ? 0 : f.rows().dataRowCount();
            QCOMPARE(found, count);
            // The field is emptied after each search, so the next keyword never adds to the last
            // one.
            QVERIFY(l.txtkeyword->text().isEmpty());
        }
        // the current row index survives a reload
        l.setCurrentRow(3);
        l.btnsearchClick();
        QCOMPARE(l.currentRow(), 3);
    }

    void insertHashesPasswordAndShowsRow()
    {
        Fixture f;
        f.openList();
        // The number 0 opens the form for a new partner. The list is passed along so that the form
        // can show the saved row in it.
        Tmemberformf form(f.station, f.list.get(), 0);
        form.FormShow();
        // The window is never put on screen, so isVisible() would be false for all its children.
        // isHidden() tells whether this button itself was hidden.
        QVERIFY(form.btndel->isHidden());
        QCOMPARE(form.cbxlevel->count(), 3); // customer levels 71..100
        f.fill(form, QStringLiteral("hanbit"), QStringLiteral("0311112222"));
        // The weekday boxes run from Sunday at 0 to Saturday at 6, so the expected text has 10 for
        // saturday_week followed by sunday_week.
        form.chkweek[6]->setChecked(true);
        form.chkfactorytype->setChecked(true);
        form.cbxgroup->setCurrentIndex(2);
        form.btnokClick();
        QVERIFY(f.dialogs.shown.isEmpty());
        // One joined text checks the whole row, defaults included. The login ID is written to
        // user_id_tmp too, and date and time come from the fixture's clock: 20240315 followed by
        // 090807.
        QCOMPARE(f.value(QStringLiteral(
                     R"(SELECT member_srl || '|' || user_id || '|' || user_id_tmp || '|' || user_type
            || '|' || user_level || '|' || user_group || '|' || factory_type || '|' || saturday_week || sunday_week || '|'
            || regdate || regtime || '|' || user_regtype || allow_mailling || allow_message || '|' || user_allow
            || '|' || manager FROM "member")")),
                 QStringLiteral("1|hanbit|hanbit|2|71|2|Y|10|20240315090807|0NN|Y|1"));
        const QString stored = f.value(QStringLiteral(R"(SELECT user_password FROM "member")"));
        QVERIFY(stored != u"pw1234");
        // The stored text is not what was typed, so the password is verified through checkPassword
        // instead of being compared.
        QVERIFY(checkPassword(stored, QStringLiteral("pw1234")).match);
        // shown in the list at once; the window is cleared for the next partner
        QCOMPARE(f.rows().cell(MemberCol::Srl, 1), QStringLiteral("1"));
        QCOMPARE(f.rows().cell(MemberCol::Company, 1), QStringLiteral("한빛상회"));
        // The cleared form is used again for the second partner below, without being opened anew.
        QVERIFY(form.txtid->text().isEmpty());
        f.fill(form, QStringLiteral("second"), QStringLiteral("0311113333"), QStringLiteral("두번째"));
        form.rdoin->setChecked(true);
        // setChecked does not emit clicked, so the handler that swaps customer levels for supplier
        // levels is called directly. Without it the level list would still offer 71 to 100.
        form.rdoinClick();
        QCOMPARE(form.cbxlevel->count(), 1); // supplier levels
        form.btnokClick();
        QCOMPARE(f.value(QStringLiteral(
                     R"(SELECT user_type || '|' || user_level FROM "member" WHERE member_srl = 2)")),
                 QStringLiteral("1|112"));
        // The list was loaded with customers only, yet the new supplier appears as well: a saved
        // partner is added to the rows whatever the filter says.
        QCOMPARE(f.rows().dataRowCount(), 2);
    }

    // Each row runs validationMessages() once, with a new fixture and form. The first column names
    // the field to spoil, the other two the message expected for it.
    void validationMessages_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("id") << "txtid"
                            << "아이디 확인"
                            << "아이디는 최소 4자리는 입력되어야 합니다!";
        QTest::newRow("password") << "txtpass"
                                  << "비밀번호 확인"
                                  << "비밀번호는 최소 4자리는 입력되어야 합니다!";
        QTest::newRow("name") << "txtname"
                              << "이름 확인"
                              << "이름을 입력하세요!";
        QTest::newRow("company") << "txtcompany"
                                 << "상호 확인"
                                 << "상호를 입력하세요!";
        QTest::newRow("tel") << "txttel1"
                             << "전화번호 확인"
                             << "전화번호를 입력하세요!";
    }
    void validationMessages()
    {
        QFETCH(QString, field);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        Fixture f;
        // The form also works without a list behind it; there is then no grid to update.
        Tmemberformf form(f.station, nullptr, 0);
        form.FormShow();
        // Everything is valid at first, so the one field overwritten below is the sole cause of
        // the refusal.
        f.fill(form, QStringLiteral("abcd"), QStringLiteral("021"));
        // Maps the name from the data row to the widget. A name not listed falls through to the
        // telephone, so a new field in the data needs its own branch here.
        QLineEdit* target = field == u"txtid"        ? form.txtid
                            : field == u"txtpass"    ? form.txtpass
                            : field == u"txtname"    ? form.txtname
                            : field == u"txtcompany" ? form.txtcompany
                                                     : form.txttel1;
        // " ab " is four characters long but two without its blanks, so the minimum of four is
        // counted after trimming. For the other fields, two blanks count as nothing entered.
        target->setText(field == u"txtid" || field == u"txtpass" ? QStringLiteral(" ab ")
                                                                 : QStringLiteral("  "));
        form.btnokClick();
        // Checking stops at the first bad field: one message, and no row written.
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].type, 3);
        QCOMPARE(f.dialogs.shown[0].caption, caption);
        QCOMPARE(f.dialogs.shown[0].text, text);
        QCOMPARE(countRows(f.db, QStringLiteral("member")), 0);
    }

    // Texts that reach the devices and the receipt printer: no wire separator, nothing
    // code page 949 lacks; the message names the field and the character.
    void deviceTextsRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("company with |") << "txtcompany"
                                        << "A|B"
                                        << "상호: 장치 통신의 구분 문자 \"|\"는 쓸 수 없습니다";
        QTest::newRow("name with ^") << "txtname"
                                     << "홍^길동"
                                     << "이름: 장치 통신의 구분 문자 \"^\"는 쓸 수 없습니다";
        QTest::newRow("telephone with $") << "txttel1"
                                          << "021$"
                                          << "전화번호: 장치 통신의 구분 문자 \"$\"는 쓸 수 없습니다";
        // The message says 주소 for the neighbourhood field, while the field for the detail address
        // is named 상세주소.
        QTest::newRow("address with emoji") << "txtdong"
                                            << "매탄동😀"
                                            << "주소: 코드 페이지 949로 나타낼 수 없는 글자 \"😀\"가 있습니다";
        QTest::newRow("detail address with ő")
            << "txtapt"
            << "Erdős"
            << "상세주소: 코드 페이지 949로 나타낼 수 없는 글자 \"ő\"가 있습니다";
    }
    void deviceTextsRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        Fixture f;
        Tmemberformf form(f.station, nullptr, 0);
        form.FormShow();
        f.fill(form, QStringLiteral("abcd"), QStringLiteral("021"));
        // The last branch is the detail address. A data row with a new field name would end up
        // there unless it gets a branch of its own.
        QLineEdit* target = field == u"txtcompany" ? form.txtcompany
                            : field == u"txtname"  ? form.txtname
                            : field == u"txttel1"  ? form.txttel1
                            : field == u"txtdong"  ? form.txtdong
                                                   : form.txtapt;
        target->setText(typed);
        form.btnokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("입력 확인"));
        QCOMPARE(f.dialogs.shown[0].text, text);
        QCOMPARE(countRows(f.db, QStringLiteral("member")), 0);
    }

    // What a field cannot hold is refused by name, with its limit; nothing is cut or stored.
    void fieldLimitsRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        // The ID contains three forbidden characters, and the message names the first one met. The
        // field's own rule answers here, not the general message about device separators.
        QTest::newRow("id with separators")
            << "txtid"
            << "bad|id^x$"
            << "[아이디] 칸에는 영문자, 숫자와 . _ - @만 쓸 수 있습니다 (\"|\").";
        // Typing in Hangul mode yields single letters (jamo) instead of syllables. They are
        // refused as Hangul too, with advice to change the input mode.
        QTest::newRow("id typed in Hangul mode")
            << "txtid"
            << "ㅑㅡㄷㅅㄷㄴㅅ"
            << "[아이디] 칸에는 한글을 쓸 수 없습니다 (\"ㅑ\"). 영문 입력 상태로 바꿔 다시 입력하세요.";
        QTest::newRow("password with Hangul")
            << "txtpass"
            << "비번1234"
            << "[비밀번호] 칸에는 한글을 쓸 수 없습니다 (\"비\"). 영문 입력 상태로 바꿔 다시 입력하세요.";
        // Length is counted in bytes of code page 949, where a Hangul syllable takes two: 300 × 2
        // = 600.
        QTest::newRow("company of 300 characters")
            << "txtcompany" << QString(300, u'가')
            << "[상 호] 칸은 40바이트(한글 20자)까지 입력할 수 있습니다 (지금 600바이트).";
        // One byte too many: 20 × 2 + 1 = 41. The syllable 똠 belongs to those that code page 949
        // adds to the older KS X 1001 set, and it has to count as two bytes like the others.
        QTest::newRow("company of 41 bytes")
            << "txtcompany" << QString(20, u'똠') + u'A'
            << "[상 호] 칸은 40바이트(한글 20자)까지 입력할 수 있습니다 (지금 41바이트).";
        // Ten syllables and one letter: 10 × 2 + 1 = 21, one over the limit of 20.
        QTest::newRow("name of 21 bytes")
            << "txtname"
            << "홍길동홍길동홍길동홍A"
            << "[이 름] 칸은 20바이트(한글 10자)까지 입력할 수 있습니다 (지금 21바이트).";
        QTest::newRow("telephone with a jamo")
            << "txttel1"
            << "02ㄱ123"
            << "[전화번호] 칸에는 한글을 쓸 수 없습니다 (\"ㄱ\"). 영문 입력 상태로 바꿔 다시 입력하세요.";
        // 30 × 2 + 1 = 61, one over the limit of 60.
        QTest::newRow("detail address of 61 bytes")
            << "txtapt" << QString(30, u'동') + u'1'
            << "[상세주소] 칸은 60바이트(한글 30자)까지 입력할 수 있습니다 (지금 61바이트).";
    }
    void fieldLimitsRefused()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        Fixture f;
        Tmemberformf form(f.station, nullptr, 0);
        form.FormShow();
        f.fill(form, QStringLiteral("abcd"), QStringLiteral("021"));
        QLineEdit* target = field == u"txtid"        ? form.txtid
                            : field == u"txtpass"    ? form.txtpass
                            : field == u"txtcompany" ? form.txtcompany
                            : field == u"txtname"    ? form.txtname
                            : field == u"txttel1"    ? form.txttel1
                                                     : form.txtapt;
        target->setText(typed); // pasted or set: what typing would stop at the limit
        // A QLineEdit with a maximum length would have cut the text in setText. The field keeps it
        // whole, so the refusal has to come from the check on saving.
        QCOMPARE(target->text(), typed);
        form.btnokClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("입력 확인"));
        QCOMPARE(f.dialogs.shown[0].text, text);
        QCOMPARE(countRows(f.db, QStringLiteral("member")), 0);
        if (field == u"txtcompany") { // the longest text that fits is taken whole
            f.dialogs.shown.clear();
            // 20 × 2 = 40 bytes, exactly the limit. The form is still open after the refusal and
            // takes the corrected text.
            target->setText(QString(20, u'똠'));
            form.btnokClick();
            QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.shown.value(0).text));
            QCOMPARE(f.value(QStringLiteral(R"(SELECT user_company FROM "member")")), QString(20, u'똠'));
        }
    }

    void duplicateIdAndTelephoneAndReuseAfterDelete()
    {
        Fixture f;
        Tmemberformf form(f.station, nullptr, 0);
        form.FormShow();
        // Saves the partner that the attempts below collide with. It is the first row and gets
        // number 1.
        f.fill(form, QStringLiteral("hanbit"), QStringLiteral("0311112222"));
        form.btnokClick();

        // advisory check
        form.txtid->setText(QStringLiteral("hanbit"));
        // The button only informs: it reports the ID as taken, then the next one as free, and
        // stores nothing in either case.
        form.btndoubleidClick();
        form.txtid->setText(QStringLiteral("newid"));
        form.btndoubleidClick();
        QCOMPARE(f.dialogs.shown[0].text,
                 QStringLiteral("이미 등록된 아이디 입니다!\r다른 아이디로 등록하시기 바랍니다!"));
        QCOMPARE(f.dialogs.shown[1].text, QStringLiteral("사용하실 수 있습니다!"));
        f.dialogs.shown.clear();

        // Each of the two attempts has a single conflict, first the ID with a free telephone, then
        // the telephone with a free ID, so each message can be tied to its cause.
        f.fill(form, QStringLiteral("hanbit"), QStringLiteral("0319999999"));
        form.btnokClick();
        f.fill(form, QStringLiteral("other"), QStringLiteral("0311112222"), QStringLiteral("다른상회"));
        form.btnokClick();
        QCOMPARE(f.dialogs.shown.size(), 2);
        QCOMPARE(f.dialogs.shown[0].caption, QStringLiteral("아이디 확인"));
        QCOMPARE(f.dialogs.shown[1].caption, QStringLiteral("전화번호 확인"));
        // The message names the partner that already has the telephone, with the name and company
        // it was saved with.
        QCOMPARE(f.dialogs.shown[1].text,
                 QStringLiteral("[이름:홍길동][상호:한빛상회] 로 이미 등록된 전화번호 입니다!\r회원 조회를 "
                                "하신 뒤 입력하세요!"));
        QCOMPARE(countRows(f.db, QStringLiteral("member")), 1);

        // a deleted partner frees its ID and telephone
        QCOMPARE(DeletePartner(f.db, 1), PartnerDeleteGuard::Allowed);
        f.dialogs.shown.clear();
        f.fill(form, QStringLiteral("hanbit"), QStringLiteral("0311112222"));
        form.btnokClick();
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(f.value(QStringLiteral(R"(SELECT member_srl FROM "member" WHERE user_id = 'hanbit')")),
                 QStringLiteral("2"));
    }

    // Two partners stored with one telephone (apart from blanks, which the unique index
    // does not see) can both still be saved; only a changed telephone is checked.
    void onlyAChangedTelephoneIsChecked_data()
    {
        QTest::addColumn<QString>("tel");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("stored");
        // The form's trimmed 0101 counts as the same telephone as the stored "0101 ". No conflict
        // with partner 1 is raised, and the stored text keeps its blank.
        QTest::newRow("untouched shared telephone") << "0101" << true << "0101 ";
        QTest::newRow("changed to a free one") << "0202" << true << "0202";
        QTest::newRow("changed to another's") << "0303" << false << "0101 ";
    }
    void onlyAChangedTelephoneIsChecked()
    {
        QFETCH(QString, tel);
        QFETCH(bool, saved);
        QFETCH(QString, stored);
        Fixture f;
        // Partners 1 and 2 differ by the trailing blank alone. Partner 3 has the number that the
        // refused case tries to take.
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "member" (member_srl, user_company, user_tel, user_type,
            user_level) VALUES (1, '가게', '0101', 2, 75), (2, '지점', '0101 ', 2, 75), (3, '다른', '0303', 2, 75))"));
        std::optional<PartnerRecord> r = LoadPartner(f.db, 2);
        QVERIFY(r);
        r->company = QStringLiteral("지점2");
        r->tel = tel;
        const PartnerSaveResult result = UpdatePartner(f.db, *r);
        QCOMPARE(result.outcome, saved ? PartnerSaveOutcome::Saved : PartnerSaveOutcome::TelTaken);
        // A refused telephone holds back the whole record: the new company name is not written
        // either.
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_company FROM "member" WHERE member_srl = 2)")),
                 saved ? QStringLiteral("지점2") : QStringLiteral("지점"));
        QSqlQuery q = f.db.select(QStringLiteral(R"(SELECT user_tel FROM "member" WHERE member_srl = 2)"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), stored);
    }

    // Login IDs are unique in the schema. Telephones may repeat in stored rows (old data, the
    // other programs that write partners): a database upgraded under the unique telephone
    // index loses it, and a repeat another program writes is stored.
    void loginIdsUniqueTelephonesMayRepeat()
    {
        Fixture f;
        // Takes the database back to an earlier state, in which the telephone index still existed,
        // so that migrateSchema has something to upgrade.
        f.db.ExecCommand(QStringLiteral(
            R"(CREATE UNIQUE INDEX ux_member_user_tel ON "member" (user_tel) WHERE user_tel <> '')"));
        // With these entries gone, migrateSchema runs the steps from version 22 on again. The two
        // discount_price columns are dropped below so that the tables match the version the
        // database now claims.
        f.db.ExecCommand(QStringLiteral(R"(DELETE FROM "schema_version" WHERE version >= 22)"));
        f.db.ExecCommand(QStringLiteral(R"(ALTER TABLE "sale_detail_tmp" DROP COLUMN discount_price)"));
        f.db.ExecCommand(QStringLiteral(R"(ALTER TABLE "sale_detail" DROP COLUMN discount_price)"));
        QCOMPARE(migrateSchema(f.db), latestSchemaVersion());
        // Partners 2 and 3 both have an empty ID and telephone. The unique rule for login IDs has
        // to let empty ones repeat.
        f.db.ExecCommand(QStringLiteral(R"(INSERT INTO "member" (member_srl, user_id, user_tel, user_type)
                                           VALUES (1, 'abcd', '0101', 2), (2, '', '', 2), (3, '', '', 2))"));
        QVERIFY_THROWS_EXCEPTION(
            DbError, f.db.ExecCommand(
                         QStringLiteral(R"(INSERT INTO "member" (member_srl, user_id) VALUES (4, 'abcd'))")));
        f.db.ExecCommand(QStringLiteral(R"(INSERT INTO "member" (member_srl, user_tel) VALUES (5, '0101'))"));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT COUNT(*) FROM "member" WHERE user_tel = '0101')")),
                 QStringLiteral("2"));
    }

    // Two workstations register the same telephone at once: the second waits for the
    // first and then refuses.
    void concurrentInsertsOfOneTelephone()
    {
        if (!usingPostgres())
            QSKIP("needs two live connections to a server");
        Fixture f;
        PartnerRecord rec;
        rec.userId = QStringLiteral("first");
        rec.password = QStringLiteral("1111");
        rec.name = rec.company = QStringLiteral("가게");
        rec.tel = QStringLiteral("0312223333");
        rec.level = QStringLiteral("71");
        // Holds this thread back until the other one has opened its connection. The time needed to
        // connect then does not eat into the pause below.
        std::latch inserted(1);
        PartnerSaveResult second;
        // Opened before the insert, so that InsertPartner joins it and leaves the row uncommitted.
        // The second insert has to run into that open transaction.
        Transaction tx(f.db);
        QCOMPARE(InsertPartner(f.db, rec).outcome, PartnerSaveOutcome::Saved); // joined: not yet committed
        std::thread other([&] {
            // A Qt database connection may be used only in the thread that created it, so this
            // thread opens its own.
            Database db2(f.t.config());
            db2.open();
            PartnerRecord r2 = rec;
            r2.userId = QStringLiteral("second");
            // Counted down before the insert, because the insert itself blocks until the first
            // transaction ends. Counting down after it would leave both threads waiting for each
            // other.
            inserted.count_down();
            second = InsertPartner(db2, r2);
        });
        inserted.wait();
        // The latch says that the insert is about to start, not that it is waiting. The pause
        // gives it time to get there; if it came later still, the outcome would be the same but
        // the waiting would go untested.
        QThread::msleep(300);
        tx.commit();
        // second is written by the other thread and may be read only after the join.
        other.join();
        QCOMPARE(second.outcome, PartnerSaveOutcome::TelTaken);
        QCOMPARE(countRows(f.db, QStringLiteral("member")), 1);
    }

    void editKeepsPasswordAndWritesFlags()
    {
        Fixture f;
        insertPartner(f.db, {.srl = 7,
                             .company = QStringLiteral("나래마트"),
                             .level = 99,
                             .group = 9,
                             .tel = QStringLiteral("0212"),
                             .weekdays = 0});
        const QString hash = hashPassword(QStringLiteral("oldpass"));
        // The hash is kept in a variable so that the stored value can be compared with it exactly
        // after the edit.
        f.db.ExecCommand(
            QStringLiteral(R"(UPDATE "member" SET user_id = 'narae', user_password = :vp, user_name = '김',
            manager = 2, user_allow = 'N' WHERE member_srl = 7)"),
            {{"vp", hash}});
        Tmemberf& l = f.openList();
        // Runs inside btnupdateClick(), while the list waits for the form. FormShow comes first
        // because it loads the record that the checks look at.
        f.onOpen = [&](QDialog& d) {
            auto& form = static_cast<Tmemberformf&>(d);
            form.FormShow();
            QVERIFY(form.txtpass->text().isEmpty()); // the hash is never shown
            QVERIFY(form.txtid->isReadOnly());
            QVERIFY(!form.rdoin->isEnabled());
            QVERIFY(!form.btndel->isHidden());
            QCOMPARE(form.cbxmanager->currentData().toString(), QStringLiteral("2"));
            QCOMPARE(form.cbxallow->currentData().toString(), QStringLiteral("N"));
            form.chkweek[6]->setChecked(true); // 토요일
            form.txtcompany->setText(QStringLiteral("나래마트2"));
            form.btnokClick();
        };
        l.setCurrentRow(1);
        l.btnupdateClick();
        QCOMPARE(f.opened, QStringList{QStringLiteral("velmora::Tmemberformf")});
        // The password field was left empty, which on an edit means unchanged. A new partner with
        // an empty password is refused instead.
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_password FROM "member")")), hash);
        // level 99 and group 9 are not offered: the first items are written
        QCOMPARE(f.value(QStringLiteral(
                     R"(SELECT saturday_week || '' || sunday_week || '|' || user_level || '|' || user_group
            || '|' || user_id || '|' || user_company FROM "member")")),
                 QStringLiteral("10|71|0|narae|나래마트2"));
        QCOMPARE(f.rows().cell(MemberCol::Company, 1), QStringLiteral("나래마트2"));
        // The weekday columns start at Sunday, so Sunday + 6 is Saturday, the box checked in the
        // form.
        QCOMPARE(f.rows().cell(MemberCol::Sunday + 6, 1), QStringLiteral("●"));

        // a typed password replaces it, hashed
        f.onOpen = [&](QDialog& d) {
            auto& form = static_cast<Tmemberformf&>(d);
            form.FormShow();
            // Two characters are neither empty nor long enough. The form refuses and stays open,
            // so the next password goes into the same window, and the count of one dialog below
            // belongs to this attempt.
            form.txtpass->setText(QStringLiteral("ab"));
            form.btnokClick(); // too short
            form.txtpass->setText(QStringLiteral("newpass"));
            form.chkweek[6]->setChecked(false);
            form.btnokClick();
        };
        l.btnupdateClick();
        QCOMPARE(f.dialogs.shown.size(), 1);
        const QString stored = f.value(QStringLiteral(R"(SELECT user_password FROM "member")"));
        QVERIFY(checkPassword(stored, QStringLiteral("newpass")).match);
        QVERIFY(!stored.contains(QStringLiteral("newpass")));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT saturday_week FROM "member")")), QStringLiteral("0"));
        // Unchecking the day must also remove the mark from the list's row, not just change the
        // column in the database.
        QCOMPARE(f.rows().cell(MemberCol::Sunday + 6, 1), QString());
    }

    // Deletion is tried against each obstacle in turn: first an open order, then a receivable,
    // then a no to the question. After that it goes through from the list, and the traces it
    // leaves are checked.
    void deleteGuardsAndDelete()
    {
        Fixture f;
        insertPartner(
            f.db, {.srl = 1, .company = QStringLiteral("가게"), .totalTab = 0, .tel = QStringLiteral("031")});
        // ID and password are given values so that their being blanked by the deletion can be
        // seen.
        f.db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET user_id = 'gage', user_password = 'x')"));
        // One discount belongs to partner 1 and one to partner 2. The deletion may take the first
        // alone, so one row must remain.
        f.db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "menu_item_discount" (menu_srl, menu_item_srl, member_srl, discount)
                                           VALUES (1, 1, 1, '5'), (1, 2, 2, '5'))"));
        f.db.ExecCommand(QStringLiteral(
            R"(INSERT INTO "last_factory" (member_srl, goods_srl, factory_price) VALUES (1, 1, 100))"));
        insertOrder(f.db, {.member = 1});
        Tmemberformf form(f.station, nullptr, 1);
        form.FormShow();
        form.btndelClick();
        QCOMPARE(f.dialogs.shown.last().text, QStringLiteral("가게\r처리되지 않은 주문이 존재합니다."));
        QCOMPARE(f.dialogs.shown.last().caption, QStringLiteral("거래처 삭제"));
        // The order is removed before the receivable is set, leaving a single obstacle for the
        // next attempt.
        f.db.ExecCommand(QStringLiteral(R"(DELETE FROM "sale_master_tmp")"));
        f.db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET total_tab = 1)"));
        form.btndelClick();
        QCOMPARE(f.dialogs.shown.last().text, QStringLiteral("가게\r미수금이 존재합니다."));
        // a credit does not block; the question decides
        f.db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET total_tab = -500)"));
        // The queued answer 2 means no and serves one question. The later deletion is answered by
        // the fixture's default.
        f.dialogs.answers.enqueue(2);
        form.btndelClick();
        QCOMPARE(f.dialogs.shown.last().text, QStringLiteral("삭제하시면 복구할 수 없습니다."));
        // Still level 75; a deleted partner would have 255.
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_level FROM "member")")), QStringLiteral("75"));
        // Two refusals and one question: an obstacle is reported without asking whether to delete.
        QCOMPARE(f.dialogs.shown.size(), 3);

        Tmemberf& l = f.openList();
        l.cbxlevel->setCurrentIndex(0);
        f.onOpen = [&](QDialog& d) {
            auto& fm = static_cast<Tmemberformf&>(d);
            fm.FormShow();
            fm.btndelClick();
        };
        l.btnupdateClick();
        // The row itself stays, with ID, password and telephone blank and level 255 marking it as
        // deleted.
        QCOMPARE(f.value(QStringLiteral(
                     R"(SELECT user_id || '|' || user_password || '|' || user_tel || '|' || user_level
                                             FROM "member")")),
                 QStringLiteral("|||255"));
        QCOMPARE(countRows(f.db, QStringLiteral("menu_item_discount")), 1);
        QCOMPARE(countRows(f.db, QStringLiteral("last_factory")), 0);
        QVERIFY(f.rows().rowIsEmpty(1)); // the only row is emptied
        // The form leaves its outcome in the list window, which uses it to tell a deletion from a
        // cancelled edit.
        QCOMPARE(l.editOutcome, Tmemberf::EditOutcome::Deleted);
    }

    void cancelLeavesListUnchanged()
    {
        Fixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("가게")});
        Tmemberf& l = f.openList();
        l.editOutcome = Tmemberf::EditOutcome::Deleted; // left from an earlier window
        // Closes the form without saving. The outcome is then None although Deleted was set above,
        // so opening the form resets it; otherwise a cancelled edit would look like a deletion.
        f.onOpen = [](QDialog& d) { static_cast<Tmemberformf&>(d).reject(); };
        l.btnupdateClick();
        QCOMPARE(f.rows().cell(MemberCol::Srl, 1), QStringLiteral("1"));
        QCOMPARE(l.editOutcome, Tmemberf::EditOutcome::None);
    }

    void listOpensWindowsForTheRow()
    {
        Fixture f;
        insertPartner(
            f.db, {.srl = 1, .company = QStringLiteral("공급사"), .level = 112, .tel = "1", .userType = 1});
        insertPartner(f.db, {.srl = 2, .company = QStringLiteral("가게"), .tel = "2"});
        Tmemberf& l = f.openList();
        // Shows both kinds. The customer with its lower level comes first, so the supplier, number
        // 1, stands in row 2.
        l.cbxkind->setCurrentIndex(0);
        l.btnsearchClick();
        QCOMPARE(f.rows().cell(MemberCol::Srl, 2), QStringLiteral("1"));
        QString kind;
        // One stub serves all windows: qobject_cast gives null for a type that does not match, so
        // at most one branch runs. Payment and the four general windows match none and leave kind
        // as it was.
        f.onOpen = [&](QDialog& d) {
            if (auto* h = qobject_cast<Tcompanysalef*>(&d))
                kind =
                    h->partnerKind() + u'/' + QString::number(h->partnerSrl()) + u'/' + h->txtkeyword->text();
            if (auto* s = qobject_cast<Tsaleformf*>(&d))
                kind = QString::number(s->partnerSrl());
            if (auto* g = qobject_cast<Tpartnerledgerf*>(&d)) {
                // The ledger has no company name until FormShow has read it.
                g->FormShow();
                kind = g->ledger().company;
            }
        };
        // a supplier: no order entry; its history reads the supplier side
        l.setCurrentRow(2);
        l.btnorderClick();
        QVERIFY(f.opened.isEmpty());
        l.btnhistoryClick();
        QCOMPARE(kind, QStringLiteral("1/1/공급사"));
        l.btnpaymentClick();
        l.setCurrentRow(1);
        // Set to another value first, so that the 1 expected afterwards must have been written by
        // opening the order entry.
        f.station.ActiveMaster = QStringLiteral("2");
        l.btnorderClick();
        QCOMPARE(kind, QStringLiteral("2"));
        QCOMPARE(f.station.ActiveMaster, QStringLiteral("1"));
        // the ledger of the row's partner; receivables by age of all
        l.btnledgerClick();
        QCOMPARE(kind, QStringLiteral("가게"));
        // These four windows do not depend on the current row. click() goes through the buttons'
        // connections, and the order here is the order expected at the end of the list below.
        for (auto* b : {l.btnlevel, l.btngroup, l.btndiscount, l.btnreceivable})
            b->click();
        QCOMPARE(f.opened,
                 (QStringList{"velmora::Tcompanysalef", "velmora::Tpaymentformf", "velmora::Tsaleformf",
                              "velmora::Tpartnerledgerf", "velmora::Tlevelformf", "velmora::Tmembergroupf",
                              "velmora::Tdiscountf", "velmora::Treceivablef"}));
    }

    // The waiting sign-ups shown together, deleted (those without trade) and approved in one
    // step each, after a question.
    void waitingSignUpsTogether()
    {
        Fixture f;
        insertPartner(f.db, {.srl = 1, .company = QStringLiteral("승인된곳"), .tel = "1"});
        insertPartner(f.db, {.srl = 2, .company = QStringLiteral("새가게"), .tel = "2"});
        insertPartner(f.db, {.srl = 3, .company = QStringLiteral("새가게2"), .tel = "3"});
        insertPartner(f.db, {.srl = 4, .company = QStringLiteral("주문한곳"), .tel = "4"});
        insertPartner(
            f.db, {.srl = 5, .company = QStringLiteral("공급사"), .level = 112, .tel = "5", .userType = 1});
        // Partner 1 is approved and all others are set to N, the supplier included. The waiting
        // view must nevertheless show three, because it lists customers only.
        f.db.ExecCommand(QStringLiteral(R"(UPDATE "member" SET user_allow = CASE WHEN member_srl = 1 THEN 'Y'
                                                                                  ELSE 'N' END)"));
        // An open order counts as trade, which protects partner 4 from the joint deletion.
        insertOrder(f.db, {.member = 4});
        Tmemberf& l = f.openList();
        l.btnwaitingClick();
        QCOMPARE(f.rows().dataRowCount(), 3);
        // The rows are already selected when the view opens, so the delete and approve buttons act
        // on all of them without further clicks.
        QCOMPARE(l.grdmember->selectedGridRows().size(), 3);

        f.dialogs.answers.enqueue(2); // "아니오": nothing happens
        l.btnremoveClick();
        QCOMPARE(f.dialogs.shown.last().type, 7);
        QCOMPARE(f.dialogs.shown.last().text,
                 QStringLiteral("선택한 거래처 3곳 중 거래가 없는 가입대기 거래처를 삭제하시겠습니까?"));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT COUNT(*) FROM "member" WHERE user_level = 255)")),
                 QStringLiteral("0"));

        // Brings up the waiting rows again, all selected, for a second try that the default answer
        // confirms.
        l.btnwaitingClick();
        l.btnremoveClick();
        // Of the three selected, partners 2 and 3 are deleted and partner 4 is kept because of its
        // order: 3 − 2 = 1.
        QCOMPARE(f.dialogs.shown.last().text,
                 QStringLiteral("2곳을 삭제했습니다.\r승인되었거나 거래가 있는 1곳은 남겨 두었습니다."));
        QCOMPARE(f.value(QStringLiteral(
                     R"(SELECT COUNT(*) FROM "member" WHERE user_level = 255 AND member_srl IN (2, 3))")),
                 QStringLiteral("2"));
        QCOMPARE(f.rows().dataRowCount(), 1); // the deleted ones no longer wait
        QCOMPARE(f.rows().cell(MemberCol::Srl, 1), QStringLiteral("4"));

        l.btnwaitingClick();
        l.btnapproveClick();
        // Two dialogs belong to one approval: the question is the last but one, the result the
        // last.
        QCOMPARE(f.dialogs.shown.at(f.dialogs.shown.size() - 2).text,
                 QStringLiteral("선택한 거래처 1곳 중 가입대기 거래처를 승인하시겠습니까?"));
        QCOMPARE(f.dialogs.shown.last().text, QStringLiteral("1곳을 승인했습니다."));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_allow FROM "member" WHERE member_srl = 4)")),
                 QStringLiteral("Y"));
        // Once approved, the partner no longer waits and leaves the view, which goes back to its
        // one blank row.
        QVERIFY(f.rows().rowIsEmpty(1));
        // The supplier waiting for nothing was never touched.
        QCOMPARE(
            f.value(QStringLiteral(R"(SELECT user_allow || user_level FROM "member" WHERE member_srl = 5)")),
            QStringLiteral("N112"));
    }
};

QTEST_MAIN(TestPartnerRecord)
#include "test_partner_record.moc"
