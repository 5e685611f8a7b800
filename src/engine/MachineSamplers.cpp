#include <memory>

#include "engine/SystemMonitor.h"

#if __has_include("engine/CPUMonitor.h")
#include "engine/CPUMonitor.h"
#define VELNOR_HAS_CPU 1
#endif
#if __has_include("engine/MemoryMonitor.h")
#include "engine/MemoryMonitor.h"
#define VELNOR_HAS_MEMORY 1
#endif
#if __has_include("engine/DiskMonitor.h")
#include "engine/DiskMonitor.h"
#define VELNOR_HAS_DISK 1
#endif
#if __has_include("engine/NetworkMonitor.h")
#include "engine/NetworkMonitor.h"
#define VELNOR_HAS_NETWORK 1
#endif
#if __has_include("engine/BatteryMonitor.h")
#include "engine/BatteryMonitor.h"
#define VELNOR_HAS_BATTERY 1
#endif
#if __has_include("engine/GPUMonitor.h")
#include "engine/GPUMonitor.h"
#define VELNOR_HAS_GPU 1
#endif
#if __has_include("engine/PortPowerMonitor.h")
#include "engine/PortPowerMonitor.h"
#define VELNOR_HAS_PORTS 1
#endif
#if __has_include("engine/ProcessMonitor.h")
#include "engine/ProcessMonitor.h"
#define VELNOR_HAS_PROCESSES 1
#endif

namespace velnor::engine {

namespace {

// The sampler objects behind the functions. Each is created once, in the order of the hub's
// table, and lives as long as the longest holder of `Samplers::owner` (a call still running on
// a worker thread keeps it alive).
struct MachineSamplerSet {
#ifdef VELNOR_HAS_CPU
    std::unique_ptr<CPUMonitor> cpu;
#endif
#ifdef VELNOR_HAS_MEMORY
    std::unique_ptr<MemoryMonitor> memory;
#endif
#ifdef VELNOR_HAS_DISK
    std::unique_ptr<DiskMonitor> disk;
#endif
#ifdef VELNOR_HAS_NETWORK
    std::unique_ptr<NetworkMonitor> network;
#endif
#ifdef VELNOR_HAS_BATTERY
    std::unique_ptr<BatteryMonitor> battery;
#endif
#ifdef VELNOR_HAS_GPU
    std::unique_ptr<GPUMonitor> gpu;
#endif
#ifdef VELNOR_HAS_PROCESSES
    std::unique_ptr<ProcessMonitor> processes;
#endif
#ifdef VELNOR_HAS_PORTS
    std::unique_ptr<PortPowerMonitor> ports;
#endif
};

}  // namespace

Samplers Samplers::forMachine([[maybe_unused]] const QString& root) {
    [[maybe_unused]] auto set = std::make_shared<MachineSamplerSet>();
    Samplers s;
#ifdef VELNOR_HAS_CPU
    set->cpu = std::make_unique<CPUMonitor>(root);
    s.cpu = [m = set->cpu.get()] { return m->sample(); };
#else
    s.cpu = [] { return CPUStats::empty(); };
#endif
#ifdef VELNOR_HAS_MEMORY
    set->memory = std::make_unique<MemoryMonitor>(root);
    s.memory = [m = set->memory.get()] { return m->sample(); };
#else
    s.memory = [] { return MemoryStats{}; };
#endif
#ifdef VELNOR_HAS_DISK
    set->disk = std::make_unique<DiskMonitor>(root);
    s.disk = [m = set->disk.get()] { return m->sample(); };
#else
    s.disk = [] { return DiskStats::empty(); };
#endif
#ifdef VELNOR_HAS_NETWORK
    set->network = std::make_unique<NetworkMonitor>(root);
    set->network->startIfNeeded();
    s.network = [m = set->network.get()] { return m->sample(); };
#else
    s.network = [] { return NetworkStats{}; };
#endif
#ifdef VELNOR_HAS_BATTERY
    set->battery = std::make_unique<BatteryMonitor>(root);
    s.battery = [m = set->battery.get()] { return m->sample(); };
#else
    s.battery = [] {
        BatteryStats b;
        b.state = BatteryState::notInstalled;
        return b;
    };
#endif
#ifdef VELNOR_HAS_GPU
    set->gpu = std::make_unique<GPUMonitor>(root);
    s.gpu = [m = set->gpu.get()] { return m->sample(); };
#else
    s.gpu = [] { return GPUStats{}; };
#endif
#ifdef VELNOR_HAS_PROCESSES
    set->processes = std::make_unique<ProcessMonitor>(root);
    s.processes = [m = set->processes.get()] { return m->sample(); };
#else
    s.processes = [] { return std::vector<ProcessRecord>{}; };
#endif
#ifdef VELNOR_HAS_PORTS
    set->ports = std::make_unique<PortPowerMonitor>(root);
    s.ports = [m = set->ports.get()] { return m->sample(); };
#else
    s.ports = [] { return PortPowerStats::empty(); };
#endif
    s.owner = std::move(set);
    return s;
}

}  // namespace velnor::engine
