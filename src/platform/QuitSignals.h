#pragma once

#include <QObject>
#include <memory>

namespace velnor::platform {

// The polite requests to end the app that the system sends: SIGTERM (logout, shutdown, a
// service manager's stop), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away).
// Each reaches the event loop as quitRequested() instead of ending the process on the spot; one
// that comes before the loop runs waits for it. Whether one has come is known at once, before
// the event loop takes it (hasArrived()).
class QuitSignals : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~QuitSignals() override = default;

    // Emits quitRequested() now for a signal that has come but that no event loop has taken
    // yet (one during start-up); nothing when none has come.
    virtual void deliverWaiting() = 0;
    // Whether a signal has come since the watch began, taken by the event loop or not yet: true
    // from the moment its handler has run, on whichever thread.
    virtual bool hasArrived() const = 0;

signals:
    void quitRequested(int signal);
};

// Takes over the three signals for this process until the object goes, when their earlier
// handling comes back; one the process was started with ignored (nohup) stays ignored. One at
// a time: a second while the first lives gives null.
std::unique_ptr<QuitSignals> watchQuitSignals();

}  // namespace velnor::platform
