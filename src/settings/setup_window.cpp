/*
 * Builds a two-page dialog and carries values between its widgets, the database and the PC's
 * settings file. The first show runs FormShow, which fills the settings page and then the staff
 * grid. The confirm button gathers the widgets into one SetupValues, and the store checks and
 * saves them, calling back here to write the printer entries. Staff are not edited in the grid:
 * its zero-width first column holds the number that opens the edit window, and the grid is read
 * again after a change. A database error is caught in the method that meets it, so the dialog
 * stays open.
 */
#include "settings/setup_window.h"

#include "core/database.h"
#include "core/message_dialogs.h"
#include "core/settings_file.h"
#include "core/station.h"
#include "core/text.h"
#include "core/wire_text.h"
#include "partners/level_form_window.h"
#include "printing/bill_print.h"
#include "printing/receipt_output.h"
#include "settings/officeman_form_window.h"
#include "settings/setup_store.h"
#include "ui/grid.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Qt makes the first item current when an empty box is filled, so the first entry of each list is
// its starting choice until chooseText picks another.
QComboBox* listBox(QWidget* parent, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->addItems(items);
    return c;
}

// Chooses the first entry whose text equals the value; a value not offered changes nothing.
void chooseText(QComboBox* box, const QString& value)
{
    // findText gives -1 for a text that is not in the list. Handing that on would leave the box
    // without a choice, and btnokClick would then read an empty text from it.
    const int i = box->findText(value, Qt::MatchExactly);
    if (i >= 0)
        box->setCurrentIndex(i);
}

// Every staff row shows these same eight characters, so the grid gives away neither a password nor
// its length; StaffRow brings no password along.
const QString kStaffMask = QStringLiteral("********");

} // namespace

// Only builds and connects the widgets; the database is not read before FormShow. The port box is
// filled before its signal is connected, so building it does not read the settings file.
Tsetupf::Tsetupf(Station& station, const QString& settingsPath, QWidget* parent)
    : QDialog(parent), m_station(station), m_settingsPath(settingsPath)
{
    execDialog = [](QDialog& d) { return d.exec(); };
    setWindowTitle(QStringLiteral("운영 설정"));
    auto* layout = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    layout->addWidget(pages);

    // --- 기본설정 ---
    auto* page1 = new QWidget(pages);
    auto* p1 = new QVBoxLayout(page1);
    auto* printers = new QGroupBox(QStringLiteral("시스템 프린터 설정"), page1);
    auto* pf = new QFormLayout(printers);
    // Thirteen entries: 없음, COM1 to COM10, LPT1 and LPT2. These texts are themselves the value
    // saved as billPort, and the "COM" prefix decides whether the device box can be used, so
    // changing a text also changes what is stored and matched.
    QStringList ports{QStringLiteral("없음")};
    for (int i = 1; i <= 10; ++i)
        ports.append(QStringLiteral("COM%1").arg(i));
    ports << QStringLiteral("LPT1") << QStringLiteral("LPT2");
    cbxprintcom1 = listBox(printers, ports);
    cbxprintspeed1 =
        listBox(printers, {QStringLiteral("br4800"), QStringLiteral("br9600"), QStringLiteral("br19200"),
                           QStringLiteral("br38400"), QStringLiteral("br57600"), QStringLiteral("br115200"),
                           QStringLiteral("br128000"), QStringLiteral("br256000")});
    // Without this the box would start at br4800, the first entry. br115200 is also the default of
    // SetupValues::billSpeed, and it stays chosen when the workstation has no 'billprint' row.
    chooseText(cbxprintspeed1, QStringLiteral("br115200"));
    cbxprintout1 = listBox(printers, {QStringLiteral("DIRECT"), QStringLiteral("OPOS")});
    QStringList lines;
    for (int i = 0; i <= 9; ++i)
        lines.append(QString::number(i));
    cbxprintline1 = listBox(printers, lines);
    cbxa4preview = listBox(printers, {QStringLiteral("사용안함"), QStringLiteral("사용")});
    // The part before the colon is the code DefaultSetupLoad compares with the stored value, so
    // each item must keep the form "code:text".
    cbxlabelprint1 = listBox(printers, {QStringLiteral("N:사용안함"), QStringLiteral("Y:사용함")});
    txtlabelwidth1 = new QLineEdit(printers);
    txtlabelheight1 = new QLineEdit(printers);
    txtcomdevice = new QLineEdit(printers);
    txtbilldevice = new QLineEdit(printers);
    txtlabelprinter = new QLineEdit(printers);
    txta4output = new QLineEdit(printers);
    txtcomdevice->setPlaceholderText(QStringLiteral("/dev/ttyUSB0"));
    txtbilldevice->setPlaceholderText(QStringLiteral("tcp://10.0.0.31"));
    txta4output->setPlaceholderText(QStringLiteral("pdf:파일"));
    pf->addRow(QStringLiteral("포 트"), cbxprintcom1);
    pf->addRow(QStringLiteral("포트 장치"), txtcomdevice);
    pf->addRow(QStringLiteral("속 도"), cbxprintspeed1);
    pf->addRow(QStringLiteral("출력방식"), cbxprintout1);
    pf->addRow(QStringLiteral("OPOS 장치 (Velmora1)"), txtbilldevice);
    pf->addRow(QStringLiteral("하단라인추가"), cbxprintline1);
    pf->addRow(QStringLiteral("A4 프린터 미리보기"), cbxa4preview);
    pf->addRow(QStringLiteral("A4 출력"), txta4output);
    pf->addRow(QStringLiteral("스티커 프린터 설정"), cbxlabelprint1);
    pf->addRow(QStringLiteral("스티커 프린터 이름"), txtlabelprinter);
    pf->addRow(QStringLiteral("가로크기(mm)"), txtlabelwidth1);
    pf->addRow(QStringLiteral("세로크기(mm)"), txtlabelheight1);
    // Printers on the left, the rest on the right: stacked, the page was taller than a
    // 1366×768 screen.
    auto* columns = new QHBoxLayout;
    p1->addLayout(columns);
    columns->addWidget(printers, 1);
    auto* right = new QVBoxLayout;
    columns->addLayout(right, 1);
    auto* server = new QGroupBox(QStringLiteral("서버 아이피 설정"), page1);
    auto* sf = new QFormLayout(server);
    txttmsserverip = new QLineEdit(server);
    txttmsport = new QLineEdit(server);
    sf->addRow(QStringLiteral("TMS 서버 아이피"), txttmsserverip);
    sf->addRow(QStringLiteral("TMS 서버 포트"), txttmsport);
    right->addWidget(server);
    auto* rack = new QGroupBox(QStringLiteral("피킹 선반 상하 갯수"), page1);
    auto* rf = new QFormLayout(rack);
    txtrackrow1 = new QLineEdit(rack);
    rf->addRow(QStringLiteral("선반 상.하 칸 갯수 (보유중인 최대개수를 입력)"), txtrackrow1);
    right->addWidget(rack);
    auto* business = new QGroupBox(QStringLiteral("사업자 정보 (거래명세서)"), page1);
    auto* bf = new QFormLayout(business);
    txtuptae = new QLineEdit(business);
    txtjongmok = new QLineEdit(business);
    bf->addRow(QStringLiteral("업 태"), txtuptae);
    bf->addRow(QStringLiteral("종 목"), txtjongmok);
    right->addWidget(business);
    right->addStretch();
    auto* b1 = new QHBoxLayout;
    b1->addStretch();
    btnok = new QPushButton(QStringLiteral("확 인"), page1);
    btnclose1 = new QPushButton(QStringLiteral("닫 기"), page1);
    b1->addWidget(btnok);
    b1->addWidget(btnclose1);
    p1->addLayout(b1);
    pages->addTab(page1, QStringLiteral("기본설정"));

    // --- 직원관리 ---
    auto* page2 = new QWidget(pages);
    auto* p2 = new QVBoxLayout(page2);
    grdofficeman = new Grid(8, 1, 0, page2);
    m_staff = &grdofficeman->grid();
    m_staff->setHeaders({QStringLiteral("번호"), QStringLiteral("이 름"), QStringLiteral("전화번호"),
                         QStringLiteral("핸드폰"), QStringLiteral("비밀번호"), QStringLiteral("등 급"),
                         QStringLiteral("직책"), QStringLiteral("주 소")});
    // Column 0 holds the staff number at width 0: out of sight, yet btneditClick can still read it
    // from the row. The widths follow the order of the headers above and of the cells
    // OfficeManLoad fills.
    const int widths[] = {0, 100, 110, 110, 100, 80, 100, 300};
    for (int c = 0; c < 8; ++c)
        m_staff->setColumnWidth(c, widths[c]);
    p2->addWidget(grdofficeman, 1);
    auto* b2 = new QHBoxLayout;
    b2->addStretch();
    btnadd = new QPushButton(QStringLiteral("등 록"), page2);
    btnedit = new QPushButton(QStringLiteral("수 정"), page2);
    btnlevel = new QPushButton(QStringLiteral("등급관리"), page2);
    btnclose2 = new QPushButton(QStringLiteral("닫 기"), page2);
    for (QPushButton* b : {btnadd, btnedit, btnlevel, btnclose2})
        b2->addWidget(b);
    p2->addLayout(b2);
    pages->addTab(page2, QStringLiteral("직원관리"));

    // Buttons in a QDialog are auto-default unless told otherwise, so Enter in one of the text
    // boxes could press one, for instance saving half-typed settings.
    for (QPushButton* b : {btnok, btnclose1, btnadd, btnedit, btnlevel, btnclose2})
        b->setAutoDefault(false);
    connect(btnok, &QPushButton::clicked, this, &Tsetupf::btnokClick);
    connect(btnclose1, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnclose2, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnadd, &QPushButton::clicked, this, &Tsetupf::btnaddClick);
    connect(btnedit, &QPushButton::clicked, this, &Tsetupf::btneditClick);
    connect(btnlevel, &QPushButton::clicked, this, &Tsetupf::btnlevelClick);
    // btneditClick works on the current row, not on the one passed in here. A double click on the
    // header, row 0, must therefore stop here, or it would open whichever staff member is current.
    connect(grdofficeman, &Grid::cellDoubleClicked, this, [this](int, int row) {
        if (row > 0)
            btneditClick();
    });
    // Each COM port has its own device entry, so a change of port reads the file again: going from
    // COM1 to COM3 shows the COM3 entry and drops a COM1 device typed but not saved. A port such
    // as LPT1 empties and disables the box.
    connect(cbxprintcom1, &QComboBox::currentTextChanged, this, [this](const QString& port) {
        const PrinterRoutes routes = readPrinterRoutes(m_settingsPath);
        txtcomdevice->setEnabled(port.startsWith(QStringLiteral("COM")));
        txtcomdevice->setText(
            port.startsWith(QStringLiteral("COM")) ? routes.keys.value(port.toUpper()).trimmed() : QString());
    });
    resize(960, 560);
}

Tsetupf::~Tsetupf() = default;

// Qt sends a show event each time the dialog is shown again, and m_shown keeps a later one from
// loading over values being edited.
void Tsetupf::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_shown)
        FormShow();
}

void Tsetupf::FormShow()
{
    // Set here and not in showEvent, so that a direct call of FormShow also counts and the show
    // that follows does not load a second time.
    m_shown = true;
    pages->setCurrentIndex(0);
    DefaultSetupLoad();
    OfficeManLoad();
}

void Tsetupf::DefaultSetupLoad()
{
    try {
        m_station.db.EnsureConnected();
    } catch (const DbError&) {
        return;
    }
    // The velmora:: prefix is needed because the member of the same name hides the store's
    // function inside this class.
    const SetupValues v = velmora::DefaultSetupLoad(m_station.db, m_station.WorkstationId);
    // Without a 'billprint' row the four receipt boxes keep their present choices, which on a
    // first load are 없음, DIRECT, br115200 and 0.
    if (v.billFound) {
        chooseText(cbxprintcom1, v.billPort);
        chooseText(cbxprintout1, v.billOutput);
        chooseText(cbxprintspeed1, v.billSpeed);
        chooseText(cbxprintline1, v.billExtraLines);
    }
    chooseText(cbxa4preview, v.a4Preview);
    // Compares only the code before the colon, so a stored "Y" selects "Y:사용함". A value matching
    // no item leaves the choice as it is.
    for (int i = 0; i < cbxlabelprint1->count(); ++i)
        if (TextBefore(cbxlabelprint1->itemText(i), QStringLiteral(":")) == v.labelUse)
            cbxlabelprint1->setCurrentIndex(i);
    txtlabelwidth1->setText(v.labelWidth);
    txtlabelheight1->setText(v.labelHeight);
    txttmsserverip->setText(v.tmsServerIp);
    txttmsport->setText(v.tmsPort);
    txtrackrow1->setText(v.rackRow);
    txtuptae->setText(v.shopUptae);
    txtjongmok->setText(v.shopJongmok);
    // Comes after the port box is set, because the device entry is looked up by the port chosen
    // there.
    loadPrinterEntries();
}

// Fills the boxes that come from the settings file. The port box's signal fires only when its text
// changes, so the device is also read here for a stored port that was already showing.
void Tsetupf::loadPrinterEntries()
{
    const PrinterRoutes routes = readPrinterRoutes(m_settingsPath);
    const QString port = cbxprintcom1->currentText();
    txtcomdevice->setEnabled(port.startsWith(QStringLiteral("COM")));
    txtcomdevice->setText(port.startsWith(QStringLiteral("COM")) ? routes.keys.value(port.toUpper()).trimmed()
                                                                 : QString());
    txtbilldevice->setText(routes.deviceTarget(BillDeviceName));
    // The lookup uses the upper-case name although savePrinterEntries writes the entry as "Label".
    txtlabelprinter->setText(routes.keys.value(QStringLiteral("LABEL")).trimmed());
    txta4output->setText(routes.a4Output());
}

// Handed to DefaultSetupSave as its callback, so a refused or failed save leaves the file's
// entries untouched.
void Tsetupf::savePrinterEntries()
{
    // With no settings file the routes are not renewed either, and the printers keep those they
    // have.
    if (m_settingsPath.isEmpty())
        return;
    const QString port = cbxprintcom1->currentText();
    // Only the chosen port's entry is written; those of other COM ports stay. For 없음 or an LPT
    // port the device box is empty and no entry belongs to it.
    if (port.startsWith(QStringLiteral("COM")))
        writeSetting(m_settingsPath, QStringLiteral("PRINTER"), port, txtcomdevice->text().trimmed());
    writeSetting(m_settingsPath, QStringLiteral("PRINTER"), BillDeviceName, txtbilldevice->text().trimmed());
    writeSetting(m_settingsPath, QStringLiteral("PRINTER"), QStringLiteral("Label"),
                 txtlabelprinter->text().trimmed());
    writeSetting(m_settingsPath, QStringLiteral("PRINTER"), QStringLiteral("A4"),
                 txta4output->text().trimmed());
    // The routes are read back from the file instead of being put together from the boxes, so they
    // also hold entries this page does not show, such as the other COM ports.
    if (m_station.printers)
        m_station.printers->setRoutes(readPrinterRoutes(m_settingsPath));
}

// Gathers the page, saves it and reports the outcome. The dialog stays open whatever happens, so a
// refused value can be corrected and saved again.
void Tsetupf::btnokClick()
{
    SetupValues v;
    v.billPort = cbxprintcom1->currentText();
    v.billSpeed = cbxprintspeed1->currentText();
    v.billOutput = cbxprintout1->currentText();
    v.billExtraLines = cbxprintline1->currentText();
    v.a4Preview = cbxa4preview->currentText();
    v.labelUse = cbxlabelprint1->currentText();
    v.labelWidth = txtlabelwidth1->text();
    v.labelHeight = txtlabelheight1->text();
    v.tmsServerIp = txttmsserverip->text();
    v.tmsPort = txttmsport->text();
    v.rackRow = txtrackrow1->text();
    const QString port = v.billPort;
    SetupSaveResult saved;
    // An empty answer means the address has no problem. Otherwise the method ends here, before
    // connecting and before anything is written.
    if (const QString p = WireTextProblem(QStringLiteral("TMS 서버 아이피"), v.tmsServerIp); !p.isEmpty()) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("기본설정"), 3, p);
        return;
    }
    v.shopUptae = txtuptae->text();
    v.shopJongmok = txtjongmok->text();
    try {
        m_station.db.EnsureConnected();
        // The file's entries are written once the rows are committed, and before the
        // port opens, since it opens on the device the file names.
        saved = DefaultSetupSave(m_station, v, [this] { savePrinterEntries(); });
    } catch (const DbError&) {
        return;
    }
    if (saved.refused) {
        m_station.dialogs.ShowMessageDialog(QStringLiteral("기본설정"), 2, saved.refused->text);
        // Maps the store's field name to its box; the last branch serves "tmsport". Selecting the
        // whole text lets the next key replace the refused value.
        QLineEdit* field = saved.refused->field == u"labelwidth"    ? txtlabelwidth1
                           : saved.refused->field == u"labelheight" ? txtlabelheight1
                           : saved.refused->field == u"rackrow"     ? txtrackrow1
                                                                    : txttmsport;
        field->setFocus();
        field->selectAll();
        return;
    }
    // Rewrites the box with 4 as the fallback, the same number the save rules take for a text
    // without any digit.
    txtrackrow1->setText(IntTextOr(v.rackRow.trimmed(), QStringLiteral("4")));
    m_station.dialogs.ShowMessageDialog(QStringLiteral("기본설정"), 1,
                                        QStringLiteral("설정이 저장되었습니다."));
    // Comes after the success message because the settings are stored even when the port cannot be
    // opened; only receipt printing is off.
    if (!saved.billPortOpened)
        m_station.dialogs.ShowMessageDialog(
            QStringLiteral("기본설정"), 2,
            QStringLiteral("영수증 프린터 포트(%1)를 열 수 없어 영수증 출력을 껐습니다.\r"
                           "프린터 연결과 포트 장치를 확인한 뒤 다시 저장하세요.")
                .arg(port));
}

// Clears the grid before connecting, so a failed read leaves an empty list and not outdated rows.
void Tsetupf::OfficeManLoad()
{
    ClearGrid(*m_staff);
    try {
        m_station.db.EnsureConnected();
        std::vector<QStringList> rows;
        // The station's own level is the lower bound: with 3, staff of levels 3 and up are listed,
        // those of 1 and 2 are not. The cells must follow the header order, with the mask in the
        // fifth column.
        for (const StaffRow& s : velmora::OfficeManLoad(m_station.db, TextToInt64(m_station.StaffLevel)))
            rows.push_back({QString::number(s.srl), s.name, s.tel, s.hp, kStaffMask, s.levelName, s.position,
                            s.address});
        m_staff->setDataRows(std::move(rows));
    } catch (const DbError&) {
    }
}

void Tsetupf::btnaddClick()
{
    // Staff number 0 stands for a new member, as in SaveStaff.
    Tofficemanformf form(m_station, 0, this);
    form.staffChanged = [this] { OfficeManLoad(); };
    execDialog(form);
}

void Tsetupf::btneditClick()
{
    const int row = grdofficeman->currentGridRow();
    if (row < 1)
        return;
    const qint64 srl = TextToInt64(m_staff->cell(0, row));
    // Passing 0 on would open the window for a new staff member instead of an edit.
    if (srl == 0)
        return;
    Tofficemanformf form(m_station, srl, this);
    form.staffChanged = [this] { OfficeManLoad(); };
    execDialog(form);
}

// Opens the levels of kind 3, the staff levels. The list is read again whatever the window
// returns, since a changed level can alter both the names shown and which staff qualify.
void Tsetupf::btnlevelClick()
{
    Tlevelformf levels(m_station, 3, this);
    execDialog(levels);
    OfficeManLoad();
}

} // namespace velmora
