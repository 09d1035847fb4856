// The partner windows over the demo data render with their texts and figures. With
// VELMORA_SCREEN_DIR set, they are also saved there as PNG pictures.

#include "admin/demo_data.h"
#include "core/grid_model.h"
#include "partner_fixture.h"
#include "partners/company_sale_window.h"
#include "partners/member_form_window.h"
#include "partners/member_window.h"
#include "partners/partner_store.h"
#include "partners/payment_form_window.h"
#include "ui/app_look.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

// The grab and its null check run even without an output directory, so an ordinary test run still
// exercises the rendering; only writing the PNG depends on the variable.
void save(QWidget& w, const QString& name)
{
    // Pending layout and paint events are handled first, so the picture shows the window after its
    // latest changes.
    QApplication::processEvents();
    const QPixmap picture = w.grab();
    QVERIFY(!picture.isNull());
    const QString dir = qEnvironmentVariable("VELMORA_SCREEN_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(picture.save(QDir(dir).filePath(name + QStringLiteral(".png"))));
    }
}

} // namespace

class TestPartnerScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // A skip here, in initTestCase, skips the test functions of the whole class.
        if (QFontDatabase::families(QFontDatabase::Korean).isEmpty())
            QSKIP("no Korean font installed");
        UseKoreanFont();
    }

    void demoWindows()
    {
        // The station is built on the database and the dialogs, so they are declared before it and
        // destroyed after it.
        TestDatabase t;
        ScriptedDialogs dialogs;
        Station station{t.db(), dialogs};
        NullOrderBoard board;
        loadDemoData(t.db());
        station.StaffSrl = QStringLiteral("1");
        station.StaffName = QStringLiteral("관리자");

        Tmemberf list(station, board);
        // Answers at once with 0, the value of QDialog::Rejected, so a dialog run through this
        // hook cannot block the test waiting for a user.
        list.execDialog = [](QDialog&) { return 0; };
        list.resize(1280, 720);
        list.show();
        // A failed QVERIFY leaves the function, so the cell below is read only when the model has
        // more than one data row.
        QVERIFY(list.memberModel().dataRowCount() > 1);
        QVERIFY(!list.memberModel().cell(MemberCol::Company, 1).isEmpty());
        save(list, QStringLiteral("partner_list"));

        // the partner with the highest receivable
        const qint64 srl =
            t.db()
                .QueryValue(QStringLiteral(R"(SELECT member_srl FROM "member" WHERE user_type = 2
                                                               ORDER BY total_tab DESC, member_srl)"),
                            {})
                .toLongLong();
        // Equal receivables are settled by the lowest member_srl, so the choice of partner for
        // this and the next two windows is repeatable.
        Tmemberformf form(station, &list, srl);
        form.show();
        save(form, QStringLiteral("partner_record"));

        Tpaymentformf pay(station, srl, QStringLiteral("2"));
        pay.show();
        // The start date is moved back before the search is triggered, so that the search sees the
        // early date.
        pay.dtpdate1->setDate(QDate(2000, 1, 1));
        pay.btnsearchClick();
        save(pay, QStringLiteral("partner_collections"));

        Tcompanysalef history(station);
        // The company name is read from the record window's field, so that window must be filled
        // and alive here.
        history.setPartner(srl, form.txtcompany->text(), QStringLiteral("2"));
        history.show();
        history.dtpdate1->setDate(QDate(2000, 1, 1));
        history.rdoallClick();
        save(history, QStringLiteral("partner_history"));
    }
};

QTEST_MAIN(TestPartnerScreens)
#include "test_partner_screens.moc"
