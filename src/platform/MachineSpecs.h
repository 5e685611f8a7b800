#pragma once

// The machine's own technical specifications, as far as Linux publishes them to a user without
// privileges: processor clocks, caches and instruction-set level, memory type, drives, graphics
// and network adapters, the battery's design, the firmware and the kernel. Every figure is
// absent (empty text, nullopt, empty list) where the system does not say it; nothing is guessed.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace velnor::platform {

struct ProcessorSpecs {
    std::optional<int64_t> baseClockMHz;  // the published base (guaranteed) frequency
    std::optional<int64_t> maxClockMHz;   // the highest frequency any core may run at
    std::optional<uint64_t> l1DataBytes;  // per core
    std::optional<uint64_t> l1InstructionBytes;
    std::optional<uint64_t> l2Bytes;
    std::optional<uint64_t> l3Bytes;
    std::optional<int> x86Level;  // the x86-64 micro-architecture level, 1 to 4
    bool operator==(const ProcessorSpecs&) const = default;
};

struct MemorySpecs {
    QString type;     // as the memory controller names it ("Unbuffered DDR4"); empty when unknown
    int modules = 0;  // populated modules the controller lists; 0 when unknown
    bool operator==(const MemorySpecs&) const = default;
};

enum class StorageKind { unknown, nvme, ssd, hdd, removable };

struct StorageDevice {
    QString name;   // the kernel's name ("nvme0n1", "sda")
    QString model;  // empty when the device names none
    uint64_t bytes = 0;
    StorageKind kind = StorageKind::unknown;
    bool operator==(const StorageDevice&) const = default;
};

struct GraphicsAdapter {
    QString name;    // from the PCI ID database, else "vendor:device" in hexadecimal
    QString driver;  // empty when none is bound
    std::optional<uint64_t> memoryBytes;  // dedicated memory, where the driver publishes it
    bool operator==(const GraphicsAdapter&) const = default;
};

enum class NetworkKind { unknown, ethernet, wifi, cellular };

struct NetworkAdapter {
    QString interface;  // "enp5s0"
    QString model;      // from the PCI ID database; empty when not known
    NetworkKind kind = NetworkKind::unknown;
    QString driver;
    std::optional<int64_t> linkMbps;  // while the link is up and the driver tells it
    bool operator==(const NetworkAdapter&) const = default;
};

struct BatterySpecs {
    std::optional<double> designWattHours;
    QString chemistry;  // "Li-ion", "Li-poly", ...
    QString manufacturer;
    bool operator==(const BatterySpecs&) const = default;
};

struct FirmwareSpecs {
    QString vendor;
    QString version;
    QString date;  // as the firmware writes it ("03/14/2024")
    bool operator==(const FirmwareSpecs&) const = default;
};

struct MachineSpecs {
    ProcessorSpecs processor;
    MemorySpecs memory;
    std::vector<StorageDevice> storage;
    std::vector<GraphicsAdapter> graphics;
    std::vector<NetworkAdapter> network;
    std::optional<BatterySpecs> battery;  // the machine's own battery, when it has one
    FirmwareSpecs firmware;
    QString kernel;  // the running kernel's release ("6.1.0-18-amd64")
    bool operator==(const MachineSpecs&) const = default;
};

// A neural processor the kernel lists as a compute accelerator (/sys/class/accel), with the
// figures its driver publishes, as read at that moment.
struct NeuralProcessor {
    QString node;    // "accel0"
    QString name;    // from the PCI ID database, else the board name the driver gives
    QString driver;  // "intel_vpu", "amdxdna", ...
    std::optional<uint64_t> busyMicroseconds;  // time spent running jobs since the driver loaded
    std::optional<int64_t> clockMHz;           // current clock; 0 while idle
    std::optional<int64_t> maxClockMHz;
    std::optional<uint64_t> memoryBytes;  // memory held by the processor's jobs
    bool operator==(const NeuralProcessor&) const = default;
};

// The figures a neural processor's driver keeps current, read at one moment: what a page that
// shows them live reads again each pass. Absent where the driver publishes no such figure (or
// stopped publishing it).
struct NeuralProcessorLoad {
    QString node;  // "accel0"
    std::optional<uint64_t> busyMicroseconds;
    std::optional<int64_t> clockMHz;
    std::optional<uint64_t> memoryBytes;
    bool operator==(const NeuralProcessorLoad&) const = default;
};

// The specifications of the machine below `root`. Blocking: run it off the main thread.
MachineSpecs readMachineSpecs(const QString& root = QStringLiteral("/"));
// The neural processors below `root`, in the kernel's numbering order.
std::vector<NeuralProcessor> readNeuralProcessors(const QString& root = QStringLiteral("/"));
// Their live figures alone (no names looked up): a few small reads. Blocking.
std::vector<NeuralProcessorLoad> readNeuralProcessorLoads(
    const QString& root = QStringLiteral("/"));

}  // namespace velnor::platform
