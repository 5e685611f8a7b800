/*
 * Keeps a request for process data paired with its release. held_ records whether this lease owes
 * the hub a release, and acquire() and release() act only when it changes. The QPointer turns null
 * when the hub is destroyed, after which a release just clears held_.
 */
#include "engine/ProcessDataLease.h"

#include <utility>

#include "engine/SystemMonitor.h"

namespace velnor::engine {

ProcessDataLease::ProcessDataLease(SystemMonitor* monitor) : monitor_(monitor) {}

SystemMonitor* ProcessDataLease::monitor() const {
    return monitor_.data();
}

ProcessDataLease::~ProcessDataLease() {
    release();
}

ProcessDataLease::ProcessDataLease(ProcessDataLease&& other) noexcept
    : monitor_(std::exchange(other.monitor_, nullptr)), held_(std::exchange(other.held_, false)) {}

ProcessDataLease& ProcessDataLease::operator=(ProcessDataLease&& other) noexcept {
    if (this != &other) {
        // The claim held so far goes back first; overwriting held_ would lose the release it owes.
        release();
        monitor_ = std::exchange(other.monitor_, nullptr);
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

ProcessDataLease ProcessDataLease::held(SystemMonitor* monitor) {
    ProcessDataLease lease(monitor);
    lease.acquire();
    return lease;
}

void ProcessDataLease::acquire() {
    if (held_ || !monitor_)
        return;
    held_ = true;
    monitor_->requestProcessData();
}

void ProcessDataLease::release() {
    if (!held_)
        return;
    held_ = false;
    if (monitor_)
        monitor_->releaseProcessData();
}

void ProcessDataLease::setHeld(bool held) {
    if (held)
        acquire();
    else
        release();
}

}  // namespace velnor::engine
