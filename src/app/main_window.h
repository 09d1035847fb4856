#pragma once
// The main window: the program's start-up, its shared state (the Station), the device
// servers of a server station, the login prompt and the orderly end.

#include "board/order_board_listener.h"
#include "core/settings_file.h"
#include "core/station.h"
#include "link/hub_thread.h"
#include "picking/picking_desk.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QComboBox;
class QDialog;
class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace velmora {

class Database;
class DbNotifications;
class GridModel;
class Grid;
class PickingActions;
class TmsLink;
class MessageDialogs;
class Tgoodsf;
class Tsplashf;
class Tupgradef;
class StationPrinters;
class Updater;
struct Station;

class Tmainf : public QMainWindow
{
    Q_OBJECT
public:
    struct Options
    {
        QString settingsPath;
        // An open database to use instead of the one the settings file names (tests).
        Database* database = nullptr;
        // This PC's identity instead of the first adapter's address (tests).
        QString workstationId;
        DeviceHub::Ports ports;
        // Whether the device and printer code page can be converted (tests inject a failure).
        std::function<bool()> codePageAvailable;
    };

    // Reads the settings file and starts the update check; nothing touches the database
    // before the window is first shown.
    Tmainf(Options options, MessageDialogs& dialogs, QWidget* parent = nullptr);
    ~Tmainf() override;

    Station& station() { return *m_station; }
    // The device hub, on its own thread in server mode.
    DeviceHubThread& hub() { return *m_hub; }
    // Picking: the picking system's messages, the status board, confirmation for the
    // picking phones (PickingActions).
    PickingDesk& picking() { return *m_picking; }
    PickingActions& pickingActions() { return *m_picking; }
    Updater& updater() { return *m_updater; }
    TmsLink& tmsLink() { return *m_tmsLink; }
    const LocalSettings& settings() const { return m_settings; }
    // The hub's logged-in phones as this station shows them ("스마트폰 접속").
    GridModel& phoneList() { return *m_phones; }

    // The splash window shown since the program started; start-up destroys it.
    void setSplash(std::unique_ptr<Tsplashf> splash);
    Tsplashf* splash() const { return m_splash.get(); }
    Tupgradef* upgradeWindow() const { return m_upgrade.get(); }

    // Places for the pieces that come with the order board and the other windows.
    void setBoardWidget(QWidget* board);                           // mounted in pnlboard (takes it over)
    void setBoardListener(OrderBoardListener* board);              // device events reach the board
    QHBoxLayout* windowButtons() const { return m_windowButtons; } // buttons opening windows
    QHBoxLayout* orderActions() const { return m_orderActions; }   // the bottom bar's actions
    // Shows "현황판" on a server station; the opener shows the picking board.
    void setPickingBoardOpener(std::function<void()> open);

    // --- handlers ---
    void FormShow(); // the start-up proper; runs once, on the first showing
    void Timer1Timer();
    bool FormCloseQuery();
    void FormClose();
    void btnrefreshClick();
    void btnpickingstateClick();
    void btnmemberClick(); // "거래처관리"
    void btngoodsClick(); // "품목관리": the goods list, modal and maximised
    void btnsalebuyClick();    // "입.출고현황"
    void btnsettlementClick(); // "일 보"
    void btnsetupClick();      // "설 정"
    // SIGTERM / SIGINT: close as if confirmed, so devices are told goodbye.
    void TerminateRequested();
    void UpdateNoUpdate();
    void UpdateBegins();
    void UpdateProgress(int percent);
    void UpdateEnds();
    void UpdateAborted();

    // How the goods list is shown; tests replace it.
    std::function<int(Tgoodsf&)> execGoods;
    // How the report and settings windows are shown; tests replace it.
    std::function<int(QDialog&)> execWindow;

    bool startupCompleted() const { return m_startupCompleted; }
    bool hubListening() const { return m_hubListening; }
    bool finished() const { return m_finished; }

    // --- controls (children) ---
    QFrame* pnltop;
    QPushButton* btnrefresh;
    QPushButton* btnpickingstate;
    QPushButton* btnmember;
    QPushButton* btngoods;
    QPushButton* btnsalebuy;
    QPushButton* btnsettlement;
    QPushButton* btnsetup;
    QComboBox* cbxweekend;
    QFrame* pnlboard;
    QFrame* pnlbottom;
    Grid* grdsmartconnect;
    QLabel* LedTMSServer; // the TMS link's lamp, shown on a client station whose link is armed
    QLabel* lblledtmsserver;
    QTimer* Timer1;
    QLabel* lblstaff;

Q_SIGNALS:
    // The order board fills its filters (groups, state) ...
    void boardFiltersRequested();
    // ... and reloads its lists ("Refresh").
    void refreshRequested();
    // The staff member logged out: the board shows nothing until the next login.
    void boardClearRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class BoardRelay : public OrderBoardListener
    {
    public:
        OrderBoardListener* target = nullptr;
        const Station* station = nullptr; // the board hears nothing while nobody is logged in
        void MasterRowAdd1(const QString& d, qint64 n) override { forward().MasterRowAdd1(d, n); }
        void MasterRowAdd2(const QString& d, qint64 n) override { forward().MasterRowAdd2(d, n); }
        void MasterRowReLoad1(const QString& d, qint64 n) override { forward().MasterRowReLoad1(d, n); }
        void MasterRowReLoad2(const QString& d, qint64 n) override { forward().MasterRowReLoad2(d, n); }
        void MasterRowDelete1(const QString& d, qint64 n) override { forward().MasterRowDelete1(d, n); }
        void MasterRowDelete2(const QString& d, qint64 n) override { forward().MasterRowDelete2(d, n); }
        void MasterRowChanged(const QString& d, qint64 n) override { forward().MasterRowChanged(d, n); }

    private:
        OrderBoardListener& forward()
        {
            return target && station && station->LoggedIn == u"Y" ? *target : m_none;
        }
        NullOrderBoard m_none;
    };

    void buildWindow();
    bool connectDatabase(QString* error = nullptr);
    void stopStartup();
    void hideSplash();
    void showStaff();
    void armLogin();
    void showTmsLamp(bool connected);
    // A phone's print request, on this thread (the printers are the windows').
    void printForDevice(quint64 ticket, const QString& regdate, const QString& saleNo, int recordState,
                        int direction);
    // On PostgreSQL: the boards follow the other connections' changes; a server station also
    // passes on what client stations have for the picking system.
    void listenToDatabase();
    void notified(const QString& channel, const QString& payload);
    void refreshPickingBoardSoon();
    // The hub's logged-in phones, as the database holds them.
    void loadPhones();
    void loadPhonesSoon();
    // "현황판": on the server station, and on every station of a shared database.
    bool pickingBoardHere() const;

    Options m_options;
    LocalSettings m_settings;
    bool m_settingsRead = false;
    std::unique_ptr<Database> m_ownDb;
    std::unique_ptr<StationPrinters> m_printers; // the station points at them
    std::unique_ptr<Station> m_station;
    BoardRelay m_boardRelay;
    std::unique_ptr<PickingDesk> m_picking; // outlives the hub whose protocols use it
    std::unique_ptr<DeviceHubThread> m_hub; // stops its thread before the rest goes
    std::unique_ptr<DbNotifications> m_notifications; // on the station's connection; goes before it
    Updater* m_updater = nullptr;           // child
    TmsLink* m_tmsLink = nullptr;           // child
    std::unique_ptr<Tsplashf> m_splash;
    std::unique_ptr<Tupgradef> m_upgrade;
    std::function<void()> m_openPickingBoard;
    QHBoxLayout* m_windowButtons = nullptr;
    QHBoxLayout* m_orderActions = nullptr;
    QVBoxLayout* m_boardLayout = nullptr;
    QWidget* m_boardPlaceholder = nullptr;
    bool m_shown = false;
    bool m_started = false;
    bool m_startupCompleted = false;
    bool m_hubListening = false;
    bool m_closeConfirmed = false;
    bool m_finished = false;
    bool m_pickingRefreshPending = false;
    bool m_phonesPending = false;
    GridModel* m_phones = nullptr; // child: the phones shown in grdsmartconnect
};

} // namespace velmora
