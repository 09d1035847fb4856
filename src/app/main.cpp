// velmora_dbt [--config FILE]: the office program of the distribution centre.

#include "app/main_window.h"
#include "app/splash_window.h"
#include "app/updater.h"
#include "board/order_board_window.h"
#include "core/settings_file.h"
#include "core/termination_signals.h"
#include "ui/app_look.h"
#include "ui/guarded_application.h"
#include "ui/message_dialog.h"
#include "ui/typing_guard.h"

#include <QApplication>
#include <QHBoxLayout>

using namespace velmora;

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora_dbt"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora 물류 TMS SYSTEM"));
    TypingGuard::install(&app);
    UseKoreanFont();
    UseQtKoreanTexts();

    // On screen before the main window is built, which takes settings, station and hub;
    // processEvents paints it, as the event loop does not run yet.
    auto splash = std::make_unique<Tsplashf>();
    splash->show();
    QApplication::processEvents();

    // Declared before mainf, which goes on using it, so it is destroyed after mainf.
    WidgetMessageDialogs dialogs;
    app.setDialogs(&dialogs);
    Tmainf::Options options;
    options.settingsPath = settingsPathFromArguments(QApplication::arguments());
    Tmainf mainf(options, dialogs);
    mainf.setSplash(std::move(splash));

    // Works on the station that mainf owns. setBoardWidget makes the board a child of the main
    // window, which then deletes it.
    auto* board = new OrderBoard(mainf.station());
    board->adoptMainControls(mainf.cbxweekend, mainf.btnrefresh, mainf.orderActions());
    mainf.setBoardWidget(board);
    mainf.setBoardListener(&board->listener());
    board->setPicking(&mainf.picking());
    // Connected before the window is shown, because start-up in FormShow already emits this
    // signal.
    QObject::connect(&mainf, &Tmainf::boardFiltersRequested, board,
                     [board] { board->FormClear(QStringLiteral("1")); });
    QObject::connect(&mainf, &Tmainf::refreshRequested, board, &OrderBoard::Refresh);
    QObject::connect(&mainf, &Tmainf::boardClearRequested, board, &OrderBoard::ClearBoard);

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &mainf,
                     [&mainf](int) { mainf.TerminateRequested(); });

    mainf.showMaximized();
    const int rc = QApplication::exec();
    // The updated program may take over only now that the event loop has ended; mid(1) drops the
    // program name from the arguments.
    if (mainf.updater().restartPending())
        mainf.updater().restart(QApplication::arguments().mid(1));
    return rc;
}
