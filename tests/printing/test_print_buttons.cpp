#include "board/order_board.h"
#include "board/order_board_window.h"
#include "core/grid_model.h"
#include "core/station.h"
#include "printing/printing_fixtures.h"
#include "printing/receipt_output.h"
#include "printing/sheet_bytes.h"
#include "support/scripted_dialogs.h"
#include "support/test_db.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;

namespace {

class CapturingPosPrinter : public PosPrinter
{
public:
    QByteArray data;
    int Open(const QString&) override { return Opos::Success; }
    int ClaimDevice(int) override { return Opos::Success; }
    void setDeviceEnabled(bool) override {}
    int PrintNormal(int, const QByteArray& d) override
    {
        data += d;
        return Opos::Success;
    }
    int Close() override { return Opos::Success; }
    QString target() const override { return QStringLiteral("capture"); }
    QString errorString() const override { return {}; }
};

QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Fixture
{
    QTemporaryDir dir;
    QString a4 = dir.filePath(QStringLiteral("a4.pdf"));
    QString labels = dir.filePath(QStringLiteral("labels.pdf"));
    StationPrinters printers{PrinterRoutes{{{QStringLiteral("A4"), QStringLiteral("pdf:") + a4},
                                            {QStringLiteral("LABEL"), QStringLiteral("pdf:") + labels}}}};
    CapturingPosPrinter* device = nullptr;
    TestDatabase t;
    ScriptedDialogs dialogs;
    Station station{t.db(), dialogs};
    std::unique_ptr<OrderBoard> board;

    Fixture()
    {
        auto d = std::make_unique<CapturingPosPrinter>();
        device = d.get();
        printers.setPosPrinter(std::move(d));
        station.printers = &printers;
        station.BillOutput = QStringLiteral("OPOS");
        station.BillPort = QStringLiteral("COM1");
        station.LabelUse = QStringLiteral("Y");
        insertPrintPartner(t.db());
        insertPrintOrder(t.db());
        board = std::make_unique<OrderBoard>(station);
        board->FormClear(QStringLiteral("1"));
        board->Refresh();
    }
};

} // namespace

class TestPrintButtons : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void receiptA4AndLabelsOfTheSelectedOrder()
    {
        Fixture f;
        QVERIFY(f.board->btnorderprint1->isEnabled() && f.board->btnsticker->isEnabled());
        QCOMPARE(f.board->masterModel(1).cell(MasterCol::SaleNo, 1), QStringLiteral("12"));

        f.board->rdobill1->setChecked(true);
        f.board->btnorderprint1Click();
        QCOMPARE(f.device->data, joined(fixtureOpenOrderSheet()));
        QVERIFY(!QFile::exists(f.a4));

        f.board->rdoa41->setChecked(true);
        f.board->btnorderprint1Click();
        const QString a4 = pdfText(f.a4);
        QVERIFY2(a4.contains(QStringLiteral("한빛상회")) && a4.contains(QStringLiteral("신라면")),
                 qPrintable(a4));

        f.board->txtstickerno->clear();
        f.board->btnstickerClick();
        const QString labels = pdfText(f.labels);
        QCOMPARE(labels.count(u'\f'), 1);
        QVERIFY(labels.contains(QStringLiteral("7 한빛상회 (2)")));
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    void statementOfTheSelectedOrder()
    {
        Fixture f;
        f.board->rdostatement1->setChecked(true);
        f.board->btnorderprint1Click();
        const QString text = pdfText(f.a4);
        // Two copies of the open order: 25 × 1,200 + 3 × 500 on a receivable of 10,000.
        QCOMPARE(text.count(QStringLiteral("거래명세서")), 2);
        QCOMPARE(text.count(QStringLiteral("신라면")), 2);
        QVERIFY2(text.contains(QStringLiteral("31,500")) && text.contains(QStringLiteral("41,500")),
                 qPrintable(text));
        QVERIFY(f.device->data.isEmpty());
        QVERIFY(f.dialogs.shown.isEmpty());
    }

    void nothingSelectedPrintsNothing()
    {
        Fixture f;
        f.t.db().ExecCommand(QStringLiteral(R"(DELETE FROM "sale_master_tmp")"));
        f.board->Refresh();
        f.board->rdobill1->setChecked(true);
        f.board->btnorderprint1Click();
        f.board->rdoa41->setChecked(true);
        f.board->btnorderprint1Click();
        f.board->btnstickerClick();
        QVERIFY(f.device->data.isEmpty());
        QVERIFY(!QFile::exists(f.a4) && !QFile::exists(f.labels));
        QVERIFY(f.dialogs.shown.isEmpty());
    }
};

QTEST_MAIN(TestPrintButtons)
#include "test_print_buttons.moc"
