#pragma once
// The safety net of a window's action. A window's handler reads its controls, calls the
// logic and shows the result; whatever the logic throws is turned here into the message the
// user sees, so no handler carries its own copy of that.

#include <functional>

namespace velmora {

class MessageDialogs;

// Runs `action` and returns true when it ran through. On an exception `cleanup` runs first
// (hides a wait panel, empties a half-filled grid), then the user is told: a database
// error with its own text ("오류", stop), anything else with a short message, and a line
// goes to standard error. A transaction the action opened has rolled back by then.
bool RunGuarded(MessageDialogs& dialogs, const std::function<void()>& action,
                const std::function<void()>& cleanup = {});

// RunGuarded bound to one window: its dialog service and the cleanup all its actions share.
// A window holds one as a member and calls it: `guarded([&] { ... });`.
class WindowGuard
{
public:
    explicit WindowGuard(MessageDialogs& dialogs, std::function<void()> cleanup = {})
        : m_dialogs(dialogs), m_cleanup(std::move(cleanup))
    {
    }
    bool operator()(const std::function<void()>& action) const { return RunGuarded(m_dialogs, action, m_cleanup); }

private:
    MessageDialogs& m_dialogs;
    std::function<void()> m_cleanup;
};

} // namespace velmora
