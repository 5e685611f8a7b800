#pragma once

// Samplers that return whatever the test has put in their fields, for driving a real sampling
// hub on virtual time (each pass copies the current fields).

#include <optional>
#include <vector>

#include "engine/Stats.h"
#include "engine/SystemMonitor.h"

namespace velnor::test {

struct StaticSamplers {
    engine::CPUStats cpu = busyCPU(0.1);
    engine::MemoryStats memory{16'000, 4'000, 2'000, 2'000, 8'000, engine::MemoryPressure::normal,
                               0,      0};
    engine::NetworkStats network{
        0, 0, 0, 0, QStringLiteral("eth0"), true, engine::ConnectionType::ethernet};
    engine::BatteryStats battery = discharging(0.8);
    engine::GPUStats gpu;
    engine::DiskStats disk{{engine::DiskVolume{QStringLiteral("Root"), QStringLiteral("/"), 1'000,
                                               400, 600, false, false}}};
    std::vector<engine::ProcessRecord> processes;
    // The processors the process shares are divided by, read with the table.
    int processorCount = 8;
    // The shares were measured over an interval (not so in the first table after launch).
    bool processesCoverInterval = true;
    // The online processors the machine tells at once, before any pass; absent: it does not.
    std::optional<size_t> onlineProcessors;
    engine::PortPowerStats ports{{}, std::nullopt, true};

    static engine::BatteryStats discharging(double level) {
        engine::BatteryStats b;
        b.level = level;
        b.state = engine::BatteryState::discharging;
        return b;
    }

    // A processor that is busy for the given fraction, all of it user time.
    static engine::CPUStats busyCPU(double busy) {
        engine::CPUStats c;
        c.user = busy;
        c.system = 0;
        c.nice = 0;
        c.idle = 1 - busy;
        return c;
    }

    // The same figures as the processor, network and process samplers answer them at their first
    // reading after launch: nothing measured between two readings yet (an idle processor with
    // every core at 0, no rates, every share 0).
    StaticSamplers firstReading() const {
        StaticSamplers first = *this;
        first.cpu = engine::CPUStats::empty();
        first.cpu.perCore.assign(cpu.perCore.size(), 0.0);
        first.cpu.loadAverage = cpu.loadAverage;
        first.cpu.thermalState = cpu.thermalState;
        first.network.downloadBytesPerSec = first.network.uploadBytesPerSec = 0;
        first.network.coversInterval = false;
        for (engine::ProcessRecord& p : first.processes)
            p.cpuPercent = 0;
        first.processesCoverInterval = false;
        return first;
    }

    // A memory record from its parts (the pressure normal, no swap).
    static engine::MemoryStats memoryOf(uint64_t total, uint64_t app, uint64_t wired,
                                        uint64_t compressed, uint64_t free) {
        engine::MemoryStats m;
        m.totalBytes = total;
        m.appBytes = app;
        m.wiredBytes = wired;
        m.compressedBytes = compressed;
        m.freeBytes = free;
        return m;
    }

    // A process started `startTime` ticks after boot by user `uid`.
    static engine::ProcessRecord process(int pid, const QString& name, double cpuPercent,
                                         uint64_t footprint, uint64_t startTime = 100,
                                         uint32_t uid = 1000,
                                         std::optional<QString> sandboxAppID = std::nullopt) {
        engine::ProcessRecord r;
        r.pid = pid;
        r.startTime = startTime;
        r.ownerUid = uid;
        r.sandboxAppID = std::move(sandboxAppID);
        r.name = name;
        r.cpuPercent = cpuPercent;
        r.physFootprintBytes = footprint;
        r.memoryBytes = footprint;
        return r;
    }

    // The sample calls; `this` must outlive the hub that runs them.
    engine::Samplers make() {
        engine::Samplers s;
        s.cpu = [this] { return cpu; };
        s.memory = [this] { return memory; };
        s.network = [this] { return network; };
        s.battery = [this] { return battery; };
        s.gpu = [this] { return gpu; };
        s.disk = [this] { return disk; };
        s.processes = [this] {
            return engine::ProcessTable{processes, processorCount, processesCoverInterval};
        };
        s.ports = [this] { return ports; };
        if (onlineProcessors)
            s.onlineProcessors = [n = *onlineProcessors] { return n; };
        return s;
    }
};

}  // namespace velnor::test
