#pragma once

// The machine's static facts as the system reports them: model, processor, cores, memory,
// system name, serial number, boot time, graphics controllers, chassis and battery. One
// interface so the device facts can be gathered from a fake in tests; the Linux implementation
// reads <root>/sys, <root>/proc, <root>/etc/os-release and the pci.ids table.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace velnor::platform {

// How a graphics processor is built into the machine.
enum class GPUKind { integrated, discrete };

struct HardwareFacts {
    std::optional<QString> modelIdentifier;  // the firmware's product name, else the board model
    std::optional<QString> cpuBrand;         // the processor's model name
    std::optional<QString> machine;          // the kernel's architecture name ("x86_64")
    QString cpuVendor;          // "Intel", "AMD", "ARM", ... from the processor or the architecture
    int64_t logicalCores = 0;   // online processors
    int64_t physicalCores = 0;  // distinct cores among them
    int64_t performanceCores = 0;  // a hybrid processor's big cores, else every core
    int64_t efficiencyCores = 0;   // a hybrid processor's small cores, else 0
    double memoryGB = 0;           // installed memory in GiB; 0 when unknown
    QString systemName;            // the running system's PRETTY_NAME, else "Linux"
    QString serialNumber;          // empty when unreadable or a placeholder
    std::optional<QDateTime> bootTime;
    // The display controllers, the firmware's console first, and the kind of each where a
    // sure signal tells it.
    QStringList gpuNames;
    std::vector<std::optional<GPUKind>> gpuKinds;
    std::optional<int> chassisType;  // the DMI chassis type (SMBIOS numbering)
    bool hasInternalBattery = false;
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
    // True when the machine has a battery of its own (not that of an attached device).
    virtual bool hasInternalBattery() = 0;
};

// The facts of the machine below `root`.
std::unique_ptr<DeviceFacts> makeDeviceFacts(const QString& root = QStringLiteral("/"));

}  // namespace velnor::platform
