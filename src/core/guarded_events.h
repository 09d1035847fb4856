#pragma once
// An application object whose event handlers may throw: an exception that escapes one
// would otherwise end the program and, with it, every device port of the hub. Here it
// ends only the handler; `failed` writes a line on standard error (and may tell the user),
// and the event loop goes on. Qt calls notify() for the events of every thread.

#include <QCoreApplication>
#include <exception>

namespace velmora {

template <class App> class GuardedEvents : public App
{
public:
    GuardedEvents(int& argc, char** argv) : App(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return App::notify(receiver, event);
        } catch (const std::exception& e) {
            failed(e.what());
        } catch (...) {
            failed("unknown exception");
        }
        return false;
    }

protected:
    virtual void failed(const char* what) { qCritical("velmora: an event handler failed: %s", what); }
};

} // namespace velmora
