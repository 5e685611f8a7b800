#pragma once

#include <QPointer>

namespace velnor::engine {

class SystemMonitor;

// A screen's claim on process data: while a lease is held the hub samples the process table.
// Taking it twice counts once, giving it back twice releases once, and moving it hands the claim
// over without releasing. The destructor gives back a held claim, so a widget that is deleted
// while shown (during a drag, a section switch) never leaves the hub sampling for nobody. A hub
// that is gone first is simply forgotten.
class ProcessDataLease {
public:
    ProcessDataLease() = default;
    // Not yet held; acquire() takes it.
    explicit ProcessDataLease(SystemMonitor* monitor);
    ~ProcessDataLease();
    ProcessDataLease(ProcessDataLease&& other) noexcept;
    ProcessDataLease& operator=(ProcessDataLease&& other) noexcept;
    ProcessDataLease(const ProcessDataLease&) = delete;
    ProcessDataLease& operator=(const ProcessDataLease&) = delete;

    // A held lease on `monitor` (nothing is held without a monitor).
    static ProcessDataLease held(SystemMonitor* monitor);

    void acquire();
    void release();
    // acquire() when true, release() when false: follows a widget's visibility.
    void setHeld(bool held);
    bool isHeld() const { return held_; }
    SystemMonitor* monitor() const;

private:
    QPointer<SystemMonitor> monitor_;
    bool held_ = false;
};

}  // namespace velnor::engine
