#pragma once

// The machine's static facts as the system reports them: model, vendor, processor, cores, memory,
// system name, serial number, boot time, graphics controllers, chassis, battery, neural
// processors and the technical specifications. One interface so the device facts can be gathered
// from a fake in tests; the Linux implementation reads <root>/sys, <root>/proc,
// <root>/etc/os-release and the pci.ids table.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/MachineSpecs.h"

namespace velnor::platform {

// How a graphics processor is built into the machine.
enum class GPUKind { integrated, discrete };

struct HardwareFacts {
    // The firmware's product name, else the model a device tree names; absent when neither is
    // set or the firmware left a placeholder there.
    std::optional<QString> modelIdentifier;
    std::optional<QString> systemVendor;  // the firmware's system vendor ("Framework")
    std::optional<QString> boardVendor;   // the main board's maker and name
    std::optional<QString> boardName;
    QString hostName;  // the pretty host name, else the kernel's; empty when neither is set
    std::optional<QString> cpuBrand;  // the processor's model name
    std::optional<QString> machine;   // the kernel's architecture name ("x86_64")
    QString cpuVendor;          // "Intel", "AMD", "ARM", ... from the processor or the architecture
    int64_t logicalCores = 0;   // online processors
    int64_t physicalCores = 0;  // distinct cores among them
    int64_t performanceCores = 0;  // a hybrid processor's big cores; 0 on any other
    int64_t efficiencyCores = 0;   // a hybrid processor's small cores; 0 on any other
    // Installed memory (the online memory blocks), else the kernel's MemTotal; 0 when unknown.
    uint64_t memoryBytes = 0;
    bool memoryInstalled = false;  // memoryBytes is the installed size, not MemTotal
    double memoryGB = 0;           // memoryBytes in GiB
    QString systemName;            // the running system's PRETTY_NAME, else "Linux"
    QString serialNumber;          // empty when unreadable or a placeholder
    std::optional<QDateTime> bootTime;
    // The display controllers, the firmware's console first, and the kind of each where a
    // sure signal tells it.
    QStringList gpuNames;
    std::vector<std::optional<GPUKind>> gpuKinds;
    std::optional<int> chassisType;  // the DMI chassis type (SMBIOS numbering)
    bool hasInternalBattery = false;
    std::vector<NeuralProcessor> neuralProcessors;
    MachineSpecs specs;
    bool operator==(const HardwareFacts&) const = default;
};

class DeviceFacts {
public:
    virtual ~DeviceFacts() = default;

    // Every fact. Blocking: run it off the main thread.
    virtual HardwareFacts read() = 0;
    // Single facts, each read on its own.
    virtual std::optional<QString> modelIdentifier() = 0;
    virtual std::optional<QString> cpuBrand() = 0;
    virtual std::optional<QString> machine() = 0;
    // The main board's maker and name (placeholders absent).
    virtual std::optional<QString> boardVendor() = 0;
    virtual std::optional<QString> boardName() = 0;
    // True when the machine has a battery of its own (not that of an attached device).
    virtual bool hasInternalBattery() = 0;
    // The figures the neural processors' drivers keep current, as they read now. Blocking, but
    // a few small reads: fit to repeat each sampling pass off the main thread.
    virtual std::vector<NeuralProcessorLoad> neuralProcessorLoads() = 0;
};

// The facts of the machine below `root`.
std::unique_ptr<DeviceFacts> makeDeviceFacts(const QString& root = QStringLiteral("/"));

}  // namespace velnor::platform
