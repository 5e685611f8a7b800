#include <QCoreApplication>
#include <QThread>
#include <memory>

#include "engine/BatteryMonitor.h"
#include "engine/CPUMonitor.h"
#include "engine/DiskMonitor.h"
#include "engine/GPUMonitor.h"
#include "engine/MemoryMonitor.h"
#include "engine/NetworkMonitor.h"
#include "engine/PortPowerMonitor.h"
#include "engine/ProcessMonitor.h"
#include "engine/SystemMonitor.h"
#include "platform/Clock.h"
#include "platform/TrafficCounters.h"

namespace velnor::engine {

namespace {

// The sampler objects behind the functions, created once in this order and never replaced.
// They live as long as the longest holder of `Samplers::owner`: a call still running on a worker
// thread keeps them alive after the hub is gone. They read the real machine, on the clock given.
struct MachineSamplerSet {
    MachineSamplerSet(const QString& root, platform::Clock& clock, platform::Scheduler& scheduler)
        : cpu(root),
          memory(root),
          disk(root, {}, clock),
          network(root, clock, platform::makeNetworkPathMonitor(root, scheduler)),
          battery(root),
          gpu(root),
          processes(root, clock),
          ports(root) {}

    CPUMonitor cpu;
    MemoryMonitor memory;
    DiskMonitor disk;
    NetworkMonitor network;
    BatteryMonitor battery;
    GPUMonitor gpu;
    ProcessMonitor processes;
    PortPowerMonitor ports;
};

}  // namespace

Samplers Samplers::forMachine(const QString& root, platform::Clock& clock,
                              platform::Scheduler& scheduler) {
    // The last reference may be dropped on a worker thread (a call that outlived the hub). The
    // network sampler's path monitor belongs to this thread, so the set is always deleted here.
    QThread* home = QThread::currentThread();
    std::shared_ptr<MachineSamplerSet> set(
        new MachineSamplerSet(root, clock, scheduler), [home](MachineSamplerSet* dying) {
            QCoreApplication* app = QCoreApplication::instance();
            if (QThread::currentThread() == home || !app || app->thread() != home) {
                delete dying;
                return;
            }
            QMetaObject::invokeMethod(
                app, [dying] { delete dying; }, Qt::QueuedConnection);
        });
    // The path monitor must live on this (the main) thread, not on a worker.
    set->network.startIfNeeded();

    MachineSamplerSet* m = set.get();
    Samplers s;
    s.cpu = [m] { return m->cpu.sample(); };
    s.memory = [m] { return m->memory.sample(); };
    s.network = [m] { return m->network.sample(); };
    s.battery = [m] { return m->battery.sample(); };
    s.gpu = [m] { return m->gpu.sample(); };
    s.disk = [m] { return m->disk.sample(); };
    s.processes = [m] { return m->processes.sample(); };
    s.ports = [m] { return m->ports.sample(); };
    s.batteryInstalled = [m] { return m->battery.isInstalled(); };
    s.onlineProcessors = [m] { return m->cpu.onlineProcessors(); };
    s.owner = std::move(set);
    return s;
}

}  // namespace velnor::engine
