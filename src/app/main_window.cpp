/*
 * Runs the office window from start to end: it sets up the station, device hub, picking desk and
 * updater, opens the database after the first show, and lets a staff member log in. The login
 * waits for a finished FormShow and for an updater that found nothing or gave up; whichever comes
 * second gets armLogin to start Timer1. Changes made by devices and other stations arrive as hub
 * signals and database notifications and go on to the boards and the phone list. FormClose sets
 * m_finished, which turns late callbacks into nothing.
 */
#include "app/main_window.h"

#include "app/login_window.h"
#include "app/server_ip_window.h"
#include "app/splash_window.h"
#include "app/updater.h"
#include "app/upgrade_window.h"
#include "core/code_page.h"
#include "core/database.h"
#include "core/db_notifications.h"
#include "core/log_line.h"
#include "core/message_dialogs.h"
#include "core/schema.h"
#include "core/staff_login.h"
#include "core/startup.h"
#include "core/station.h"
#include "core/workstation.h"
#include "goods/goods_window.h"
#include "link/pda_protocol.h"
#include "link/phone_list.h"
#include "link/picking_protocol.h"
#include "link/smart_order_protocol.h"
#include "link/smart_picking_protocol.h"
#include "link/tms_link.h"
#include "partners/member_window.h"
#include "picking/picking_state_window.h"
#include "printing/bill_print.h"
#include "printing/bill_sheet.h"
#include "printing/printer_setup.h"
#include "printing/receipt_output.h"
#include "reports/sale_buy_window.h"
#include "reports/settlement_window.h"
#include "settings/setup_window.h"
#include "ui/grid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace velmora {

namespace {
const QString kCaption = QStringLiteral("Velmora 물류 전산화 시스템");
const QString kVersion = QStringLiteral(VELMORA_VERSION);
} // namespace

// Sets everything up without opening the database or starting the hub; FormShow does both once the
// window has been shown. The updater does start here, so its answer may come before start-up is
// done.
Tmainf::Tmainf(Options options, MessageDialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options))
{
    setWindowTitle(kCaption);
    // Creation: settings file, then the version behind the caption. A missing or
    // unreadable file changes nothing here; start-up then asks for the server address.
    m_settingsRead = readLocalSettings(m_options.settingsPath, m_settings);
    if (m_settingsRead)
        setWindowTitle(kCaption + kVersion);
    else
        m_settings.db.driver = QStringLiteral("QPSQL"); // what an empty file means

    // A database passed in the options is only borrowed; otherwise the window makes one from the
    // settings and keeps it as a member, because the station goes on working with it.
    if (m_options.database) {
        m_station = std::make_unique<Station>(*m_options.database, dialogs);
    } else {
        m_ownDb = std::make_unique<Database>(m_settings.db);
        m_station = std::make_unique<Station>(*m_ownDb, dialogs);
    }
    // While this is N, refreshes are held back and closing asks no question.
    m_station->LoggedIn = QStringLiteral("N");
    m_printers = std::make_unique<StationPrinters>(readPrinterRoutes(m_options.settingsPath));
    m_station->printers = m_printers.get();
    m_station->ServerAddress = m_settings.serverAddress;
    m_station->StationMode =
        m_settings.stationMode.trimmed().isEmpty() ? QStringLiteral("C") : m_settings.stationMode;
    m_hub = std::make_unique<DeviceHubThread>();
    // The picking desk gets the relay now, but the relay's target is set only later by
    // setBoardListener, once the board exists.
    m_boardRelay.station = m_station.get();
    m_picking = std::make_unique<PickingDesk>(*m_station, m_boardRelay);
    // Stored texts for the picking system: this station's hub sends them at once; a
    // station without one leaves them to the hub that hears of them on the database.
    m_picking->setTextsStored([this] {
        if (m_hub->isRunning())
            m_hub->sendStoredPickingTexts();
    });
    m_picking->setOrdersRefresh([this] { btnrefreshClick(); });
    // What devices change reaches the board and the picking desk here, queued, in order.
    connect(m_hub.get(), &DeviceHubThread::boardChanged, this,
            [this](int change, const QString& regdate, qint64 saleNo) {
                DeviceHubThread::applyBoardChange(m_boardRelay, change, regdate, saleNo);
            });
    // (The hub tells the other stations' status boards itself.)
    connect(m_hub.get(), &DeviceHubThread::pickingBoardChanged, this,
            [this] { m_picking->refreshPickingBoard(); });
    connect(m_hub.get(), &DeviceHubThread::phonesStored, this, &Tmainf::loadPhonesSoon);
    connect(m_hub.get(), &DeviceHubThread::linePicked, this,
            [this](const QString& member, const QString& regdate, const QString& saleNo) {
                m_picking->linePicked(member, regdate, saleNo);
            });
    connect(m_hub.get(), &DeviceHubThread::printRequested, this, &Tmainf::printForDevice);
    connect(m_hub.get(), &DeviceHubThread::requestFailed, this, [this](const QString& code, const QString&) {
        statusBar()->showMessage(QStringLiteral("장치 요청 실패: ") + code, 10000);
    });
    // The default way to open the board, modal over this window; setPickingBoardOpener can replace
    // it.
    m_openPickingBoard = [this] {
        Tpickingstatef board(*m_picking, this);
        board.exec();
    };
    m_tmsLink = new TmsLink(this);
    connect(m_tmsLink, &TmsLink::connectedChanged, this, &Tmainf::showTmsLamp);

    UpdateConfig update;
    update.location = m_settings.updateLocation;
    update.publicKeyHex = m_settings.updatePublicKey;
    update.checksumLocation = m_settings.updateCheckUrl;
    update.programPath = QCoreApplication::applicationFilePath();
    update.currentVersion = kVersion;
    m_updater = new Updater(update, this);
    connect(m_updater, &Updater::noUpdate, this, &Tmainf::UpdateNoUpdate);
    connect(m_updater, &Updater::upgradeBegins, this, &Tmainf::UpdateBegins);
    connect(m_updater, &Updater::progress, this, &Tmainf::UpdateProgress);
    connect(m_updater, &Updater::upgradeEnds, this, &Tmainf::UpdateEnds);
    connect(m_updater, &Updater::aborted, this, &Tmainf::UpdateAborted);

    // Built before the updater starts, since its handlers can close the window and FormClose then
    // stops Timer1, which buildWindow creates.
    buildWindow();
    m_updater->start();
}

Tmainf::~Tmainf() = default;

void Tmainf::buildWindow()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    pnltop = new QFrame(central);
    pnltop->setFrameShape(QFrame::StyledPanel);
    auto* top = new QHBoxLayout(pnltop);
    top->setContentsMargins(6, 4, 6, 4);
    // Buttons that open the other windows ("거래처관리", "품목관리", ...) go here.
    m_windowButtons = new QHBoxLayout;
    top->addLayout(m_windowButtons);
    btnmember = new QPushButton(QStringLiteral("거래처관리"), pnltop);
    m_windowButtons->addWidget(btnmember);
    connect(btnmember, &QPushButton::clicked, this, &Tmainf::btnmemberClick);
    // The 입.출고현황, 일 보 and 설 정 windows open through this function, modal unless another one is put
    // in its place. The goods window has its own hook, execGoods.
    execWindow = [](QDialog& window) { return window.exec(); };
    btnsalebuy = new QPushButton(QStringLiteral("입.출고현황"), pnltop);
    m_windowButtons->addWidget(btnsalebuy);
    connect(btnsalebuy, &QPushButton::clicked, this, &Tmainf::btnsalebuyClick);
    btnsettlement = new QPushButton(QStringLiteral("일 보"), pnltop);
    m_windowButtons->addWidget(btnsettlement);
    connect(btnsettlement, &QPushButton::clicked, this, &Tmainf::btnsettlementClick);
    btngoods = new QPushButton(QStringLiteral("품목관리"), pnltop);
    m_windowButtons->addWidget(btngoods);
    btnsetup = new QPushButton(QStringLiteral("설 정"), pnltop);
    m_windowButtons->addWidget(btnsetup);
    connect(btnsetup, &QPushButton::clicked, this, &Tmainf::btnsetupClick);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("요일"), pnltop));
    cbxweekend = new QComboBox(pnltop);
    cbxweekend->setMinimumWidth(90);
    top->addWidget(cbxweekend);
    btnrefresh = new QPushButton(QStringLiteral("Refresh"), pnltop);
    top->addWidget(btnrefresh);
    btnpickingstate = new QPushButton(QStringLiteral("현황판"), pnltop);
    btnpickingstate->hide(); // shown once a picking board can be opened
    top->addWidget(btnpickingstate);
    layout->addWidget(pnltop);

    pnlboard = new QFrame(central);
    pnlboard->setFrameShape(QFrame::StyledPanel);
    m_boardLayout = new QVBoxLayout(pnlboard);
    m_boardLayout->setContentsMargins(0, 0, 0, 0);
    auto* placeholder = new QLabel(QStringLiteral("주문 현황"), pnlboard);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setStyleSheet(QStringLiteral("QLabel { color: #9a9a9a; font-size: 20px; }"));
    m_boardPlaceholder = placeholder;
    m_boardLayout->addWidget(placeholder);
    layout->addWidget(pnlboard, 1);

    pnlbottom = new QFrame(central);
    pnlbottom->setFrameShape(QFrame::StyledPanel);
    auto* bottom = new QHBoxLayout(pnlbottom);
    bottom->setContentsMargins(6, 4, 6, 4);
    // The order actions (picking send, cancel, printing, ...) go here.
    m_orderActions = new QHBoxLayout;
    bottom->addLayout(m_orderActions);
    bottom->addStretch();
    auto* phones = new QGroupBox(QStringLiteral("스마트폰 접속"), pnlbottom);
    auto* phonesLayout = new QVBoxLayout(phones);
    phonesLayout->setContentsMargins(4, 4, 4, 4);
    // The hub's phones as the database holds them: the same on every station.
    m_phones = new GridModel(4, 0, 0, this);
    const QList<int> widths = DeviceHub::connectionListWidths();
    for (int c = 0; c < widths.size(); ++c)
        m_phones->setColumnWidth(c, widths[c]);
    grdsmartconnect = new Grid(m_phones, phones);
    grdsmartconnect->setFixedSize(380, 96);
    if (m_phones->FixedRows() == 0) // a list without a header row
        grdsmartconnect->horizontalHeader()->hide();
    phones->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    phonesLayout->addWidget(grdsmartconnect);
    bottom->addWidget(phones);
    lblledtmsserver = new QLabel(QStringLiteral("서버연결"), pnlbottom);
    LedTMSServer = new QLabel(pnlbottom);
    LedTMSServer->setFixedSize(14, 14);
    bottom->addWidget(lblledtmsserver);
    bottom->addWidget(LedTMSServer);
    // Hidden until FormShow has armed the link; a station that runs the hub keeps them hidden.
    lblledtmsserver->hide();
    LedTMSServer->hide();
    showTmsLamp(false);
    layout->addWidget(pnlbottom);

    setCentralWidget(central);
    lblstaff = new QLabel(this);
    statusBar()->addPermanentWidget(lblstaff);

    // Created stopped; armLogin starts it, and the login window comes up a second later.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Tmainf::Timer1Timer);
    connect(btnrefresh, &QPushButton::clicked, this, &Tmainf::btnrefreshClick);
    connect(btnpickingstate, &QPushButton::clicked, this, &Tmainf::btnpickingstateClick);
    connect(btngoods, &QPushButton::clicked, this, &Tmainf::btngoodsClick);
}

void Tmainf::setSplash(std::unique_ptr<Tsplashf> splash)
{
    m_splash = std::move(splash);
}

void Tmainf::setBoardWidget(QWidget* board)
{
    // The placeholder is deleted only when control is back in the event loop; the null pointer
    // keeps a second call from touching it again.
    if (m_boardPlaceholder) {
        m_boardPlaceholder->deleteLater();
        m_boardPlaceholder = nullptr;
    }
    board->setParent(pnlboard);
    m_boardLayout->addWidget(board);
}

void Tmainf::setBoardListener(OrderBoardListener* board)
{
    m_boardRelay.target = board;
}

void Tmainf::setPickingBoardOpener(std::function<void()> open)
{
    m_openPickingBoard = std::move(open);
    // Needs both an opener and a station that may show the board, the same rule FormShow applies
    // to client stations.
    btnpickingstate->setVisible(m_openPickingBoard && pickingBoardHere());
}

bool Tmainf::pickingBoardHere() const
{
    // With the hub on a server of its own every office PC is a client, and the warehouse
    // office still needs the board; notifications keep it current on a shared database.
    return m_station->isServer() || m_station->db.dialect() == Dialect::PostgreSQL;
}

void Tmainf::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Start-up is queued once, to run after the first show has been handled; hiding and showing
    // the window again does not repeat it.
    if (!m_shown) {
        m_shown = true;
        QTimer::singleShot(0, this, &Tmainf::FormShow);
    }
}

void Tmainf::hideSplash()
{
    if (m_splash)
        m_splash->hide();
}

void Tmainf::stopStartup()
{
    // Nobody is logged in yet, so close() passes FormCloseQuery without a question and without a
    // logout row.
    hideSplash();
    close();
}

bool Tmainf::connectDatabase(QString* error)
{
    // Opening a missing SQLite file would create an empty one, so that case returns false before
    // open, and error stays as it was. An already open database counts as success.
    Database& db = m_station->db;
    if (db.isOpen())
        return true;
    // The program creates no table: a database file that is not there is no database.
    if (db.dialect() == Dialect::SQLite &&
        (db.config().path.isEmpty() || !QFileInfo::exists(db.config().path)))
        return false;
    return db.open(error);
}

// Start-up in steps that build on each other: address, connection, default rows, printers,
// filters, shop, devices, first fill. A step the program cannot do without ends in stopStartup,
// while a printer, code page or port problem only warns and goes on.
void Tmainf::FormShow()
{
    if (m_started || m_finished)
        return;
    m_started = true;
    Station& st = *m_station;
    MessageDialogs& dialogs = st.dialogs;

    st.QuietClose = QStringLiteral("T");
    // An embedded database needs no server address; a database server does.
    if (m_settings.usesServer() && st.ServerAddress.trimmed().isEmpty()) {
        // The settings were read and the database object was made in the constructor, so an
        // address entered now can only count at the next start; this run ends.
        hideSplash();
        Tserveripf serverip(m_options.settingsPath, dialogs);
        serverip.exec();
        stopStartup();
        return;
    }

    if (m_splash)
        m_splash->setStatusText(QStringLiteral("서버 시스템에 연결 중 입니다."));
    // Lets the splash repaint before the connection blocks; a close handled in here is what the
    // next check looks for.
    QCoreApplication::processEvents();
    if (m_finished) // closed meanwhile (a signal, an update)
        return;

    QString openError;
    bool connected = connectDatabase(&openError);
    if (connected) {
        st.WorkstationId = m_options.workstationId.isEmpty() ? WorkstationId() : m_options.workstationId;
        if (st.WorkstationId.isNull()) // no adapter address: rows keyed '' (a null text would bind as NULL)
            st.WorkstationId = QStringLiteral("");
        // A DbError from this check counts as a failed connection, just like a failed open.
        try {
            st.db.EnsureConnected();
        } catch (const DbError&) {
            connected = false;
        }
    }
    if (!connected) {
        hideSplash();
        dialogs.ShowMessageDialog(
            QStringLiteral("연결실패"), 3,
            QStringLiteral("데이터 서버와 연결할 수 없습니다!\r데이터 서버 상태를 확인 바랍니다!") +
                // A certificate or TLS setting that fails says what to fix (never the password).
                (openError.contains(QStringLiteral("SslRootCert")) ||
                         openError.contains(QStringLiteral("SslMode"))
                     ? QStringLiteral("\r") + openError
                     : QString()));
        stopStartup();
        return;
    }

    // Comes right after the connection, since the label settings below are taken from its result
    // and start-up does not go on without these rows.
    const DefaultRowsResult defaults = CreateDefaultRows(st.db, st.WorkstationId);
    if (!defaults.ok) {
        hideSplash();
        dialogs.ShowMessageDialog(QStringLiteral("자동설정"), 3,
                                  QStringLiteral("데이터 자동추가 설정에 실패하였습니다!\r다시 실행하세요!") +
                                      defaults.failedStep);
        stopStartup();
        return;
    }
    st.LabelUse = defaults.labelUse;
    st.LabelWidth = defaults.labelWidth;
    st.LabelHeight = defaults.labelHeight;

    if (const QString port = PrinterSetupLoad(st); !port.isEmpty())
        statusBar()->showMessage(
            QStringLiteral(
                "영수증 프린터 포트(%1)를 열 수 없어 영수증 출력을 껐습니다. 설 정에서 확인하세요.")
                .arg(port));

    // Filled and set to today before boardFiltersRequested goes out, because main hands this same
    // box to the board.
    cbxweekend->clear();
    for (const auto& [code, name] : WeekdayFilterRows())
        cbxweekend->addItem(name, code);
    cbxweekend->setCurrentIndex(WeekdayFilterRow(QDate::currentDate()));

    ClearGrid(*m_phones);
    Q_EMIT boardFiltersRequested();

    if (LoadShopIdentity(st) == ShopIdentity::Missing) {
        stopStartup();
        return;
    }

    st.StaffLevel.clear();
    st.StaffSrl.clear();
    st.StaffName.clear();

    st.CodePageReady = m_options.codePageAvailable ? m_options.codePageAvailable() : WireCodePageAvailable();
    if (!st.CodePageReady) {
        // Every reply and receipt line would go out as empty bytes: better none at all.
        std::fprintf(stderr,
                     "velmora: the code page converter \"%s\" is missing: no device is served and "
                     "no receipt is printed\n",
                     kWireCodePage);
        hideSplash();
        dialogs.ShowMessageDialog(QStringLiteral("코드 페이지"), 3,
                                  QStringLiteral("코드 페이지 949(windows-949) 변환기를 찾을 수 없습니다.\r"
                                                 "장치(PDA, 스마트폰, 피킹 시스템) 연결과 영수증 인쇄를 하지 "
                                                 "않습니다.\rICU를 포함한 Qt를 설치하세요."));
    }

    // A server without the converter takes no devices, but its picking board can still be opened.
    if (st.isServer() && !st.CodePageReady) {
        m_hub->stop();
        m_hubListening = false;
        btnpickingstate->setVisible(bool(m_openPickingBoard));
    } else if (st.isServer()) {
        // The hub gets the database settings, not this connection, because it has one of its own
        // on its thread. The idle timeout is kept in seconds and handed over in milliseconds, so
        // 60 becomes 60000.
        DeviceHubThread::Config hub;
        hub.db = st.db.config();
        hub.ports = m_options.ports;
        hub.maxConnections = m_settings.deviceMaxConnections;
        hub.maxPerAddress = m_settings.deviceMaxPerAddress;
        hub.idleTimeoutMs = m_settings.deviceIdleTimeoutS * 1000;
        hub.signUps.perAddress = m_settings.signUpsPerAddress;
        hub.signUps.hubWide = m_settings.signUpsPerHour;
        hub.signUps.maxWaiting = m_settings.waitingSignUps;
        hub.shopTel = st.ShopTel;
        hub.workstationId = st.WorkstationId;
        hub.codePageReady = st.CodePageReady;
        // False does not mean that the hub is down, as one failed port is enough for it; code that
        // needs the hub itself asks isRunning instead.
        m_hubListening = m_hub->start(hub);
        if (!m_hubListening) {
            // The other ports serve on; the user must know which devices cannot reach us.
            QStringList lines;
            for (const quint16 port : m_hub->failedPorts())
                lines << QStringLiteral("장치 포트 %1을 열 수 없습니다.").arg(port);
            std::fprintf(stderr, "velmora: device port: %s\n", qPrintable(m_hub->errorString()));
            hideSplash();
            dialogs.ShowMessageDialog(QStringLiteral("장치 포트"), 1,
                                      lines.join(u'\r') +
                                          QStringLiteral("\r다른 프로그램이 포트를 쓰고 있는지 확인하세요."));
        }
        btnpickingstate->setVisible(bool(m_openPickingBoard));
    } else {
        // A client station runs no hub. It holds a TMS link to the server instead, and the lamp
        // shows only if the link could be armed with the stored endpoint.
        btnpickingstate->setVisible(m_openPickingBoard && pickingBoardHere());
        m_hub->stop();
        m_hubListening = false;
        const TmsEndpoint tms = ReadTmsEndpoint(st.db);
        st.TmsServerAddress = tms.address;
        const bool armed = m_tmsLink->arm(tms);
        lblledtmsserver->setVisible(armed);
        LedTMSServer->setVisible(armed);
    }

    listenToDatabase(); // before the first fill, so no change falls between the two
    m_splash.reset();
    loadPhones();
    btnrefreshClick(); // fills only once a staff member has logged in
    st.ActiveMaster = QStringLiteral("1");
    m_startupCompleted = true;
    // If the updater answered during start-up, UpdateNoUpdate could not arm the login because
    // m_startupCompleted was still false, so it is done here. If the answer is still out,
    // UpdateNoUpdate does it later.
    if (st.UpdateState == u"N")
        armLogin();
    // The window stays disabled until Timer1Timer sees a successful login.
    setEnabled(false);
    showStaff();
}

void Tmainf::armLogin()
{
    // May be called from several places and more than once: nothing happens before start-up is
    // complete, after closing, with someone logged in or while the timer already runs.
    if (m_startupCompleted && !m_finished && m_station->LoggedIn == u"N" && !Timer1->isActive())
        Timer1->start();
}

void Tmainf::Timer1Timer()
{
    Station& st = *m_station;
    if (st.LoggedIn != u"N")
        return;
    // Stopped before the dialog opens, because exec runs an event loop in which the timer would
    // fire again and open a second login.
    Timer1->stop();
    {
        Tloginf login(st);
        login.exec();
    }
    // A termination signal can close the program while the dialog is still open.
    if (m_finished)
        return;
    if (st.LoggedIn == u"Y") {
        setEnabled(true);
        showStaff();
        // Orders and receivables are shown to a logged-in staff member only.
        btnrefreshClick();
    } else {
        close(); // not logged in: no question, no log row
    }
}

void Tmainf::showStaff()
{
    const Station& st = *m_station;
    QString text = st.isServer() ? QStringLiteral("서버") : QStringLiteral("클라이언트");
    if (st.LoggedIn == u"Y")
        text += QStringLiteral("  |  직원: ") + st.StaffName;
    lblstaff->setText(text);
}

void Tmainf::showTmsLamp(bool connected)
{
    LedTMSServer->setStyleSheet(
        QStringLiteral("QLabel { border-radius: 7px; border: 1px solid #404040; "
                       "background: qradialgradient(cx:0.35, cy:0.35, radius:0.6, fx:0.35, "
                       "fy:0.35, stop:0 white, stop:1 %1); }")
            .arg(connected ? QStringLiteral("#1e50ff") : QStringLiteral("#e02020")));
}

void Tmainf::btnrefreshClick()
{
    // The button, the picking desk, a reconnect and start-up all pass here, so none of them loads
    // orders without a login.
    if (m_station->LoggedIn == u"Y")
        Q_EMIT refreshRequested();
}

void Tmainf::btngoodsClick()
{
    Tgoodsf goods(*m_station, this);
    goods.setWindowState(goods.windowState() | Qt::WindowMaximized);
    if (execGoods)
        execGoods(goods);
    else
        goods.exec();
}

void Tmainf::btnsalebuyClick()
{
    Tsalebuyf window(*m_station, this);
    execWindow(window);
}

void Tmainf::btnsettlementClick()
{
    Tsettlementf window(*m_station, this);
    execWindow(window);
}

void Tmainf::btnsetupClick()
{
    Tsetupf window(*m_station, m_options.settingsPath, this);
    execWindow(window);
}

void Tmainf::btnpickingstateClick()
{
    if (!m_openPickingBoard)
        return;
    // Set first, as the default opener does not return until the board is closed.
    m_station->PickingBoardOpen = QStringLiteral("1");
    m_openPickingBoard();
}

void Tmainf::btnmemberClick()
{
    Tmemberf list(*m_station, m_boardRelay, this);
    list.groupsChanged = [this] { Q_EMIT boardFiltersRequested(); };
    list.setWindowState(list.windowState() | Qt::WindowMaximized);
    list.exec();
}

// Decides whether the window may close, and logs the staff member out if so. Without a login, or
// with QuietClose at T, it agrees at once and writes nothing.
bool Tmainf::FormCloseQuery()
{
    Station& st = *m_station;
    if (st.LoggedIn == u"N" || st.QuietClose == u"T")
        return true;
    // Set by TerminateRequested, which must not wait for a person. At the question itself, 1 is
    // the answer that goes on.
    if (!m_closeConfirmed) {
        const int answer = st.dialogs.ShowMessageDialog(QStringLiteral("종료확인"), 4,
                                                        QStringLiteral("프로그램을 종료하시겠습니까?"));
        // A termination signal may have arrived while the question was open.
        if (answer != 1 && !m_closeConfirmed)
            return false;
    }
    // Written while the staff member still counts as logged in and before FormClose closes the
    // database. With LoggedIn at N after it, a refresh can no longer fill the board that is
    // cleared here.
    WriteLoginLog(st, QStringLiteral("TMS 로그아웃"));
    st.LoggedIn = QStringLiteral("N");
    Q_EMIT boardClearRequested();
    return true;
}

// Shuts down in a fixed order: new work stops first, then the database, link and printer close,
// then the devices get their goodbyes and the hub's thread ends last. m_finished goes up before
// all that, so a second call and callbacks that arrive meanwhile do nothing.
void Tmainf::FormClose()
{
    if (m_finished)
        return;
    m_finished = true;
    Timer1->stop();
    m_notifications.reset(); // its check would open the connection closed below
    // Listeners close first and nothing a device sends from here on is handled; this
    // returns once the request running on the hub has ended.
    m_hub->stopServing();
    // An error on closing must not keep the remaining steps from running; the same holds for the
    // goodbyes.
    try {
        if (m_station->db.isOpen())
            m_station->db.close();
    } catch (...) {
    }
    m_tmsLink->stop();
    m_printers->billprint1().close();
    try {
        m_hub->sendGoodbyes();
    } catch (...) {
    }
    // The hub's own database connection closes last, with its thread.
    m_hub->stop();
}

void Tmainf::printForDevice(quint64 ticket, const QString& regdate, const QString& saleNo, int recordState,
                            int direction)
{
    // The hub gets an answer for its ticket either way; once the program is closing that answer is
    // a failure and nothing is printed.
    const bool printed = !m_finished && PrintForDevice(*m_station, regdate, saleNo, recordState, direction);
    if (!printed)
        statusBar()->showMessage(QStringLiteral("스마트폰 주문서 출력 실패: ") +
                                     OrderCode(regdate.trimmed(), saleNo.trimmed().toLongLong()),
                                 10000);
    m_hub->printFinished(ticket, printed);
}

void Tmainf::listenToDatabase()
{
    Database& db = m_station->db;
    if (db.dialect() != Dialect::PostgreSQL)
        return; // one PC: its board hears its own hub
    m_notifications = std::make_unique<DbNotifications>(db);
    connect(m_notifications.get(), &DbNotifications::notified, this, &Tmainf::notified);
    // Changes made while the connection was down were not heard: catch up once.
    connect(m_notifications.get(), &DbNotifications::reconnected, this, [this] {
        btnrefreshClick();
        refreshPickingBoardSoon();
        loadPhonesSoon();
        if (m_hub->isRunning())
            m_hub->sendStoredPickingTexts();
    });
    m_notifications->listen(QString::fromLatin1(kOrderChannel));
    // Only a station whose hub has the picking port open takes stored texts from this channel.
    // FormShow starts the hub before calling this, or the check would find it stopped.
    if (m_hub->isRunning() && m_hub->isListening(DeviceKind::Picking))
        m_notifications->listen(QString::fromLatin1(kPickingChannel));
}

void Tmainf::notified(const QString& channel, const QString& payload)
{
    if (m_finished)
        return;
    // The channel is checked before the payload: a message on the picking channel is only a
    // wake-up, and its text is not read. On the order channel two fixed words ask for a reload,
    // and anything else must parse as an order change or is dropped.
    if (channel == QLatin1String(kPickingChannel)) {
        m_hub->sendStoredPickingTexts(); // a station stored texts for the picking system
        return;
    }
    if (payload == QLatin1String(kPickingReload)) {
        refreshPickingBoardSoon();
        return;
    }
    if (payload == QLatin1String(kPhonesReload)) {
        loadPhonesSoon();
        return;
    }
    // What this station changed itself it has shown already.
    const std::optional<OrderChange> change = ParseOrderChange(payload);
    if (!change || change->backend == m_notifications->ownBackend())
        return;
    // The board hears of each order at once, while the picking board's reload is put off and
    // shared by a burst.
    m_boardRelay.MasterRowChanged(change->regdate, change->saleNo);
    refreshPickingBoardSoon();
}

void Tmainf::refreshPickingBoardSoon()
{
    // One reload for a burst (a confirmation touches every line of its order).
    if (m_pickingRefreshPending)
        return;
    // The delay runs from the first call and later ones do not extend it: twenty changes within
    // 100 ms give one reload, and a steady stream still gets its reloads. The flag drops before
    // the reload, so a change arriving after that schedules another.
    m_pickingRefreshPending = true;
    QTimer::singleShot(100, this, [this] {
        m_pickingRefreshPending = false;
        if (!m_finished)
            m_picking->refreshPickingBoard();
    });
}

void Tmainf::loadPhonesSoon()
{
    // One read for a burst (a fleet of phones logging in).
    if (m_phonesPending)
        return;
    // Works like the delayed reload above; loadPhones checks m_finished itself.
    m_phonesPending = true;
    QTimer::singleShot(100, this, [this] {
        m_phonesPending = false;
        loadPhones();
    });
}

void Tmainf::loadPhones()
{
    if (m_finished || !m_station->db.isOpen())
        return;
    // A failed read leaves the last list on screen and only goes to the log, as this also runs
    // unasked from timers.
    try {
        m_phones->setDataRows(ReadPhoneList(m_station->db));
    } catch (const DbError& e) {
        LogLine(QStringLiteral("velmora: the phones' list was not read: ") + e.text(), LogLevel::Warning);
    }
}

void Tmainf::closeEvent(QCloseEvent* event)
{
    // FormClose has already run, so there is nothing left to ask or to close.
    if (m_finished) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void Tmainf::TerminateRequested()
{
    // Set before close(), so that neither a new question nor one already open can refuse.
    m_closeConfirmed = true;
    if (!m_finished)
        close();
    // A modal window (the login, a question) runs its own loop: end it too.
    for (int i = 0; i < 8; ++i) {
        // Each pass takes the modal window active at that moment, so nested ones go one after
        // another. The limit and the break keep a window that refuses from holding up the quit.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->close())
            break;
    }
    QCoreApplication::quit();
}

void Tmainf::UpdateNoUpdate()
{
    m_station->UpdateState = QStringLiteral("N");
    armLogin(); // when the answer came after the start-up
}

void Tmainf::UpdateBegins()
{
    hideSplash();
    // Y keeps FormShow from arming the login while the update is under way.
    m_station->UpdateState = QStringLiteral("Y");
    m_upgrade = std::make_unique<Tupgradef>();
    m_upgrade->show();
}

void Tmainf::UpdateProgress(int percent)
{
    if (m_upgrade)
        m_upgrade->setProgress(percent);
}

void Tmainf::UpdateEnds()
{
    m_upgrade.reset();
    // The new program starts once this one has ended (main) and freed its ports.
    close();
}

void Tmainf::UpdateAborted()
{
    if (m_upgrade)
        m_upgrade->setProgress(0);
    // The installed program stays in use: let the staff log in to it.
    m_upgrade.reset();
    // N again, as if no update had been found: if start-up is still running, FormShow reads this
    // and arms the login, and if it is done, armLogin does so now.
    m_station->UpdateState = QStringLiteral("N");
    armLogin();
}

} // namespace velmora
