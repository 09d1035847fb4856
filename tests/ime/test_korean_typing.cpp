// Korean typed through a real input method (ibus or fcitx5 with their Hangul engines,
// started by run_with_input_method.sh on a private X server): keys and clicks are X
// events sent with xdotool, so every syllable goes through the engine as it does at a
// desk. Each case types into one field, leaves it one way and checks what was stored.

#include "core/grid_model.h"
#include "goods/category_window.h"
#include "goods/goods_fixtures.h"
#include "goods/goods_form_window.h"
#include "partners/member_form_window.h"
#include "partners/member_window.h"
#include "partners/partner_fixture.h"
#include "support/order_fixtures.h"
#include "ui/grid.h"
#include "ui/typing_guard.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>

using namespace velmora;
using namespace velmora::test;

namespace {

// 2-beolsik keys of the words typed below.
const QString kSangsa = QStringLiteral("tkdtk");          // 상사
// Keys group into syllables as eo 대, dyd 용 and fid 량. Nothing after the last key ends 량, so it is
// still being composed when the case leaves the field.
const QString kDaeyongryang = QStringLiteral("eodydfid"); // 대용량
// The vowel of 과 takes two keys, h and k, so the ten keys make four syllables: tn, dlq, rhk, wk.
const QString kSuipgwaja = QStringLiteral("tndlqrhkwk");  // 수입과자
const QString kHanbit = QStringLiteral("gksqlc");         // 한빛

// True only if xdotool starts within five seconds, ends within ten and reports success. It says
// nothing about which widget received the event. A run that outlasts the limit is killed when p is
// destroyed.
bool runXdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted(5000))
        return false;
    // The event loop keeps running meanwhile: the input method answers over D-Bus.
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000))
        return false;
    // NotRunning is also the state after a crash, so the exit status is checked along with the
    // exit code.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Lets the engine and the program finish what the last event started.
void settleDown(int ms = 350)
{
    QTest::qWait(ms);
}

// Sends the keys 60 ms apart to whichever window has the X focus, so the target must have been
// clicked or focused first. On return the last syllable may still be in composition, which the
// cases rely on.
bool typeKeys(const QString& keys)
{
    const bool ok =
        runXdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), keys});
    settleDown();
    return ok;
}

// Takes an X key name such as Return or Tab, not text: typeKeys would type those letters one by
// one.
bool pressKey(const QString& key)
{
    const bool ok = runXdotool({QStringLiteral("key"), key});
    settleDown();
    return ok;
}

// Moving and clicking are chained in one xdotool run, so nothing comes between them. Qt's global
// coordinates are passed on unscaled, which fits X pixels only at a device pixel ratio of 1.
bool clickAt(QPoint global)
{
    const bool ok = runXdotool({QStringLiteral("mousemove"), QString::number(global.x()),
                                QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
    settleDown();
    return ok;
}

// Aims at the widget's middle. The widget must be visible and uncovered there, because the X
// server gives the click to whatever lies at that point.
bool clickOn(QWidget* w)
{
    return clickAt(w->mapToGlobal(w->rect().center()));
}

// The row is numbered as in GridModel::cell; viewRow turns it into the row that the view's index
// uses. visualRect is relative to the viewport, so the point is mapped from there and not from the
// grid, and the cell must be scrolled into view.
bool clickCell(Grid* g, int col, int row)
{
    const QModelIndex i = g->grid().index(g->grid().viewRow(row), col);
    const QRect r = g->visualRect(i);
    return clickAt(g->viewport()->mapToGlobal(r.center()));
}

// Does nothing unless VELMORA_SHOTS_DIR is set. With QT_IM_MODULE at ibus the file is named like
// ibus-search-composing.png; rows of a case that use the same name overwrite each other's picture.
// A failed save does not fail the case.
void screenshot(const QString& name)
{
    const QString dir = qEnvironmentVariable("VELMORA_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    const QString im = qEnvironmentVariable("QT_IM_MODULE");
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("%1/%2-%3.png").arg(dir, im, name));
}

// The window must be active before anything is typed, since xdotool's keys follow the X focus. A
// window that is not active within five seconds gives false.
bool showActive(QWidget* w)
{
    w->move(40, 40);
    w->show();
    w->raise();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w, 5000);
}

// Two of the three companies begin with 한빛 and the third does not, so a search that filters
// nothing is told apart from a right one. Row 10 is also the partner that partnerField edits.
struct Fixture : PartnerFixture
{
    Fixture()
    {
        db.ExecCommand(
            QStringLiteral(R"(INSERT INTO "member" (member_srl, user_id, user_company, user_name, user_tel,
                                          user_type, user_level, user_group, manager, user_allow)
            VALUES (10, 'hanbit', '한빛', '신동현', '0211', 2, 71, 0, 2, 'Y'),
                   (11, 'hanbit2', '한빛마트', '김영수', '0212', 2, 71, 0, 2, 'Y'),
                   (12, 'duri', '두리상사', '이민아', '0213', 2, 71, 0, 2, 'Y'))"));
    }
};

} // namespace

// A case with a _data function runs once for each way of leaving the field, with a new Fixture
// each time. The field is left while its last syllable is normally still composing, the moment
// when that syllable could be lost, doubled or land in the next field; the stored values and
// neighbouring fields are checked for this. If initTestCase fails, Qt Test runs none of the cases.
class TestKoreanTyping : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without a working input method every case below would prove nothing.
    void initTestCase()
    {
        QLineEdit probe;
        probe.resize(300, 30);
        QVERIFY(showActive(&probe));
        QVERIFY2(clickOn(&probe), "xdotool cannot reach the X server");
        // The keys r, k, s compose 간 and the blank ends the syllable. Without an engine the field
        // would hold the Latin letters instead.
        QVERIFY(typeKeys(QStringLiteral("rks ")));
        QVERIFY2(probe.text() == QStringLiteral("간 "),
                 qPrintable(
                     QStringLiteral("the input method %1 did not compose Hangul: typed \"rks \", got \"%2\"")
                         .arg(qEnvironmentVariable("QT_IM_MODULE"), probe.text())));
    }

    // The names must match the comparisons in searchBox; one that matches none falls into the last
    // branch and clicks the button.
    void searchBox_data() { leaveWays({"enter", "tab", "click grid", "click button"}); }
    // 한빛 typed into the partner list's keyword box finds the two partners it begins.
    void searchBox()
    {
        QFETCH(QString, way);
        Fixture f;
        Tmemberf list(f.station, f.board);
        list.FormShow();
        QVERIFY(showActive(&list));
        QVERIFY(clickOn(list.txtkeyword));
        QVERIFY(typeKeys(kHanbit));
        screenshot(QStringLiteral("search-composing"));
        if (way == u"enter")
            QVERIFY(pressKey(QStringLiteral("Return")));
        else if (way == u"tab")
            QVERIFY(pressKey(QStringLiteral("Tab")));
        else if (way == u"click grid")
            QVERIFY(clickAt(list.grdmember->viewport()->mapToGlobal(QPoint(60, 40))));
        else
            QVERIFY(clickOn(list.btnsearch));
        settleDown(500);
        // Only Enter and the button start the search, which empties the box. Tab and a click on
        // the grid merely move the focus, so there the finished word must still stand in the box.
        if (way == u"enter" || way == u"click button") {
            QCOMPARE(list.memberModel().dataRowCount(), 2);
            QCOMPARE(list.txtkeyword->text(), QString());
        } else {
            QCOMPARE(list.txtkeyword->text(), QStringLiteral("한빛"));
        }
        // A last syllable delivered after the focus moved would turn up in another line edit of
        // the window, so all of them are looked at.
        for (QLineEdit* e : list.findChildren<QLineEdit*>())
            if (e != list.txtkeyword)
                QVERIFY2(e->text().isEmpty(), qPrintable(e->text()));
        list.hide();
    }

    void partnerField_data() { leaveWays({"enter", "tab", "click field", "click button"}); }
    // 상사 added to an existing partner's 상호; the next field keeps its text.
    void partnerField()
    {
        QFETCH(QString, way);
        Fixture f;
        // The 10 is the member_srl of 한빛, whose row is read back at the end.
        Tmemberformf form(f.station, nullptr, 10);
        form.FormShow();
        QVERIFY(showActive(&form));
        QVERIFY(clickOn(form.txtcompany));
        // The click set the cursor where it hit, at the middle of the field. Moving it to the end,
        // without selecting, makes the result 한빛 plus 상사.
        form.txtcompany->end(false);
        QVERIFY(typeKeys(kSangsa));
        screenshot(QStringLiteral("partner-composing"));
        if (way == u"enter")
            QVERIFY(pressKey(QStringLiteral("Return")));
        else if (way == u"tab")
            QVERIFY(pressKey(QStringLiteral("Tab")));
        else if (way == u"click field")
            QVERIFY(clickOn(form.txtname));
        else
            QVERIFY(clickOn(form.btnok));
        settleDown(500);
        screenshot(QStringLiteral("partner-left-") + QString(way).replace(u' ', u'-'));
        // The button way has already saved through the real click; the other ways only left the
        // field and save here. Calling it for all would save twice.
        if (way != u"click button")
            form.btnokClick();
        // The save must bring up no dialog. On failure the first dialog's text becomes the
        // message; value(0) gives an empty entry when there is none.
        QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.shown.value(0).text));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_company FROM "member" WHERE member_srl = 10)")),
                 QStringLiteral("한빛상사"));
        // In the click field way the focus went to this very field, so a stray 사 would have been
        // saved behind the name.
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_name FROM "member" WHERE member_srl = 10)")),
                 QStringLiteral("신동현"));
    }

    void goodsField_data() { leaveWays({"enter", "tab", "click field", "click button"}); }
    // 대용량 as a new item's 제품명; after the save the emptied form stays empty.
    void goodsField()
    {
        QFETCH(QString, way);
        Fixture f;
        insertCatalogue(f.db);
        Tgoodsformf form(f.station);
        form.setNew(1, 1);
        form.FormShow();
        QVERIFY(showActive(&form));
        // Set directly because only the name is under test here; the barcode needs no input
        // method.
        form.txteabarcode->setText(QStringLiteral("8801234"));
        QVERIFY(clickOn(form.txtgoodsname));
        QVERIFY(typeKeys(kDaeyongryang));
        if (way == u"enter")
            QVERIFY(pressKey(QStringLiteral("Return")));
        else if (way == u"tab")
            QVERIFY(pressKey(QStringLiteral("Tab")));
        else if (way == u"click field")
            QVERIFY(clickOn(form.txtunit));
        else
            QVERIFY(clickOn(form.btnok));
        settleDown(500);
        screenshot(QStringLiteral("goods-left-") + QString(way).replace(u' ', u'-'));
        if (way != u"click button")
            form.btnokClick();
        // A second wait after the save gives a late syllable time to arrive, so that the checks
        // for emptied fields below can catch it.
        settleDown(500);
        QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.shown.value(0).text));
        // There is no WHERE, so the item saved here has to be the only row in the table.
        QCOMPARE(f.value(QStringLiteral(R"(SELECT goods_name FROM "goods")")), QStringLiteral("대용량"));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT unit FROM "goods")")), QString());
        QCOMPARE(form.txtgoodsname->text(), QString());
        QCOMPARE(form.txtunit->text(), QString());
    }

    void gridCell_data() { leaveWays({"enter", "tab", "click row", "click button"}); }
    // 수입과자 typed as a new category under 과자; the row clicked keeps its name.
    void gridCell()
    {
        QFETCH(QString, way);
        Fixture f;
        f.db.ExecCommand(QStringLiteral(
            R"(INSERT INTO "menu" (menu_srl, title, orderlist) VALUES (1, '라면', 1), (2, '과자', 2))"));
        Tcategoryf window(f.station);
        window.FormShow();
        QVERIFY(showActive(&window));
        GridModel& m = window.grdmenu1->grid();
        // Makes sure that row 2 is 과자 before the click row way clicks it; otherwise that way would
        // test another row.
        QCOMPARE(m.cell(1, 2), QStringLiteral("과자"));
        const int row = m.appendRow();
        QVERIFY(clickCell(window.grdmenu1, 1, row));
        // Opens the editor on the cell that the click made current, so typing does not depend on
        // whether a single click starts editing.
        window.grdmenu1->edit(window.grdmenu1->currentIndex());
        settleDown();
        QVERIFY(typeKeys(kSuipgwaja));
        screenshot(QStringLiteral("grid-composing"));
        if (way == u"enter")
            QVERIFY(pressKey(QStringLiteral("Return")));
        else if (way == u"tab")
            QVERIFY(pressKey(QStringLiteral("Tab")));
        else if (way == u"click row")
            QVERIFY(clickCell(window.grdmenu1, 1, 2));
        else
            QVERIFY(clickOn(window.btnok1));
        settleDown(500);
        screenshot(QStringLiteral("grid-left-") + QString(way).replace(u' ', u'-'));
        if (way != u"click button")
            window.btnok1Click();
        QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.shown.value(0).text));
        // The new category is expected under number 3, after the two inserted above. The count of
        // 3 then shows that leaving the cell and saving added one row and not two.
        QCOMPARE(f.value(QStringLiteral(R"(SELECT title FROM "menu" WHERE menu_srl = 2)")),
                 QStringLiteral("과자"));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT title FROM "menu" WHERE menu_srl = 3)")),
                 QStringLiteral("수입과자"));
        QCOMPARE(countRows(f.db, QStringLiteral("menu")), 3);
    }

    // Here click button presses btndoubleid, not the saving button, so every way still needs the
    // save at the end of idField.
    void idField_data() { leaveWays({"enter", "tab", "click field", "click button"}); }
    // The ID field bypasses the engine in Hangul mode: imetesta stays Latin, and nothing
    // of it reaches 이름.
    void idField()
    {
        QFETCH(QString, way);
        Fixture f;
        // With 0 in place of a member_srl the form makes a new partner, found afterwards by its
        // telephone 0299.
        Tmemberformf form(f.station, nullptr, 0);
        form.FormShow();
        QVERIFY(showActive(&form));
        QVERIFY(clickOn(form.txtname));
        QVERIFY(typeKeys(QStringLiteral("ghd "))); // 홍: the engine is in Hangul mode
        QCOMPARE(form.txtname->text(), QStringLiteral("홍 "));
        // The probe text is removed so that the later check for an empty name can only fail
        // through keys meant for the ID.
        form.txtname->clear();
        QVERIFY(clickOn(form.txtid));
        QVERIFY(typeKeys(QStringLiteral("imetesta")));
        screenshot(QStringLiteral("id-typed"));
        if (way == u"enter")
            QVERIFY(pressKey(QStringLiteral("Return")));
        else if (way == u"tab")
            QVERIFY(pressKey(QStringLiteral("Tab")));
        else if (way == u"click field")
            QVERIFY(clickOn(form.txtname));
        else
            QVERIFY(clickOn(form.btndoubleid));
        settleDown(500);
        QCOMPARE(form.txtid->text(), QStringLiteral("imetesta"));
        QCOMPARE(form.txtname->text(), QString());
        form.txtpass->setText(QStringLiteral("pw1234"));
        form.txtname->setText(QStringLiteral("홍길동"));
        form.txtcompany->setText(QStringLiteral("새상회"));
        form.txttel1->setText(QStringLiteral("0299"));
        // Dialogs that came up while leaving the ID field are forgotten, so the check below sees
        // only those of the save.
        f.dialogs.shown.clear();
        form.btnokClick();
        QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.shown.value(0).text));
        QCOMPARE(f.value(QStringLiteral(R"(SELECT user_id FROM "member" WHERE user_tel = '0299')")),
                 QStringLiteral("imetesta"));
    }

    // 제품명 takes 20 bytes: the 11th syllable is told about under the field while it is
    // still composing, and the ten that fit are kept.
    void limitShownWhileComposing()
    {
        Fixture f;
        insertCatalogue(f.db);
        Tgoodsformf form(f.station);
        form.setNew(1, 1);
        form.FormShow();
        QVERIFY(showActive(&form));
        QVERIFY(clickOn(form.txtgoodsname));
        // Each rk makes 가, two bytes in CP949: ten fill the 20 bytes and the eleventh would need
        // 22. No key follows, so that one is still composing.
        QVERIFY(typeKeys(QStringLiteral("rk").repeated(11)));
        screenshot(QStringLiteral("limit-composing"));
        // The hint is checked before Return is pressed, since it has to appear during composition
        // and not only once the field is left.
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("제품명: 20바이트(한글 10자)까지 입력할 수 있습니다."));
        QVERIFY(pressKey(QStringLiteral("Return")));
        QCOMPARE(form.txtgoodsname->text(), QString(10, u'가'));
    }

    // Enter on a focused button presses that button: on 확 인 of 거래처 등록 it saves
    // instead of running 아이디중복확인.
    void enterOnFocusedButton()
    {
        Fixture f;
        Tmemberformf form(f.station, nullptr, 0);
        form.FormShow();
        QVERIFY(showActive(&form));
        form.txtid->setText(QStringLiteral("enterkey"));
        form.txtpass->setText(QStringLiteral("pw1234"));
        form.txtname->setText(QStringLiteral("홍길동"));
        form.txtcompany->setText(QStringLiteral("새상회"));
        form.txttel1->setText(QStringLiteral("0298"));
        // The fields were filled with setText, so the focus is put on the button by hand; Return
        // is then a real X key that must press it.
        form.btnok->setFocus();
        QVERIFY(pressKey(QStringLiteral("Return")));
        QVERIFY2(f.dialogs.shown.isEmpty(), qPrintable(f.dialogs.shown.value(0).text));
        QCOMPARE(countRows(f.db, QStringLiteral("member"), QStringLiteral("user_id = 'enterkey'")), 1);
    }

private:
    // Each way serves as both the row's name and its value. The text is read as Latin-1, so the
    // ways must stay plain ASCII.
    static void leaveWays(std::initializer_list<const char*> ways)
    {
        QTest::addColumn<QString>("way");
        for (const char* w : ways)
            QTest::newRow(w) << QString::fromLatin1(w);
    }
};

// A main of its own is needed because the guard has to be installed on the application before the
// first window is typed into. An unset variable counts as empty, so the guard is on by default.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The program's start-up installs the guard; VELMORA_IME_NO_GUARD shows the faults it stops.
    if (qEnvironmentVariableIsEmpty("VELMORA_IME_NO_GUARD"))
        TypingGuard::install(&app);
    TestKoreanTyping test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_korean_typing.moc"
