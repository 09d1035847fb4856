/*
 * Runs a window action and sorts what it throws: a DbError is shown with its own text, other
 * exceptions are logged and shown with the general one. Cleanup comes before the box on both
 * paths, because the box blocks until it is answered.
 */
#include "ui/run_guarded.h"

#include "core/database.h"
#include "core/message_dialogs.h"
#include "ui/guarded_application.h"

#include <QtGlobal>
#include <exception>

namespace velmora {

namespace {

void runCleanup(const std::function<void()>& cleanup)
{
    if (!cleanup)
        return;
    try {
        cleanup();
    } catch (const std::exception& e) {
        // A std::exception from the cleanup ends here, so the message about the first failure
        // still follows.
        qCritical("velmora: cleaning up after a failed window action failed: %s", e.what());
    }
}

void tellFailure(MessageDialogs& dialogs, const std::function<void()>& cleanup, const char* what)
{
    qCritical("velmora: a window action failed: %s", what);
    runCleanup(cleanup);
    dialogs.ShowMessageDialog(GuardedApplication::FailureCaption(), 3, GuardedApplication::FailureText());
}

} // namespace

bool RunGuarded(MessageDialogs& dialogs, const std::function<void()>& action,
                const std::function<void()>& cleanup)
{
    try {
        action();
        return true;
    } catch (const DbError& e) {
        runCleanup(cleanup);
        dialogs.ShowMessageDialog(QStringLiteral("오류"), 3, e.text());
    } catch (const std::exception& e) {
        tellFailure(dialogs, cleanup, e.what());
    } catch (...) {
        tellFailure(dialogs, cleanup, "unknown exception");
    }
    return false;
}

} // namespace velmora
