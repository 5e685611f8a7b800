#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/DeviceFacts.h"

namespace velnor::platform {
class Clock;
class HardwareChangeWatch;
class Scheduler;
class Worker;
}  // namespace velnor::platform

namespace velnor::engine {

using GPUKind = platform::GPUKind;
using MachineSpecs = platform::MachineSpecs;
using NeuralProcessor = platform::NeuralProcessor;
using NeuralProcessorLoad = platform::NeuralProcessorLoad;
using NeuralProcessorLoads = std::vector<NeuralProcessorLoad>;

// The machine's static facts, gathered once at launch. A plain value compared field by field.
struct DeviceInfo {
    QString modelIdentifier;  // empty when the machine names no model
    QString modelName;
    // The name people know the machine by: the marketing name of a model the table knows, else
    // the vendor and product name, else the main board's, else the host name.
    QString title;
    QString cpuBrand;
    QString cpuArchitecture;
    int64_t physicalCores = 0;
    int64_t logicalCores = 0;
    int64_t performanceCores = 0;
    int64_t efficiencyCores = 0;
    // Whether the processor has two kinds of core to show apart.
    bool hasCoreSplit() const {
        return performanceCores > 0 && (isAppleSilicon || efficiencyCores > 0);
    }
    double memoryGB = 0;
    // Installed memory, else the kernel's MemTotal (memoryInstalled false); 0 when unknown.
    uint64_t memoryBytes = 0;
    bool memoryInstalled = false;
    QString macOSVersion;  // the running system's name and version (PRETTY_NAME)
    QStringList gpuNames;
    // One entry per name in gpuNames: the kind where a sure signal tells it, else absent.
    std::vector<std::optional<GPUKind>> gpuKinds;
    // The DMI chassis type (SMBIOS numbering); absent without DMI or with an unreadable value.
    std::optional<int> chassisType;
    bool isAppleSilicon = false;
    // When the machine booted (UTC); Uptime counts the time since from it.
    std::optional<QDateTime> bootTime;
    QString serialNumber;
    bool hasNeuralEngine = false;
    int64_t neuralEngineCores = 0;
    double neuralEngineTOPS = 0;
    QString neuralEngineGeneration;
    // The neural processors the kernel lists, with the figures their drivers published.
    std::vector<NeuralProcessor> neuralProcessors;
    // The machine's own technical specifications.
    MachineSpecs specs;

    // The one memory total every screen shows: the installed memory where known, the kernel's
    // total otherwise (`kernelTotal`, from the memory figures, when the facts hold none); 0 when
    // neither is known.
    uint64_t memoryTotalBytes(uint64_t kernelTotal = 0) const;
    // The installed size as people name it: the whole part of memoryGB and " GB" ("16 GB" for
    // 16 GiB, "7 GB" for 7.99 GiB); "—" below 1 GB or for a size that is not a number.
    QString memoryLabel() const;
    // The first graphics name, or "Unknown".
    QString gpuLabel() const;
    // A symbol name for the kind of machine: a Mac's own from its marketing name and
    // identifier, else the laptop symbol for a portable chassis and the desktop symbol for any
    // other chassis or none.
    QString symbolName() const;
    // Whether the chassis type names a portable machine (laptop, notebook, tablet, convertible,
    // detachable and the like).
    static bool isPortableChassis(std::optional<int> chassisType);

    // Reads every fact from the system below `root`, or from `source`. Blocking: run it off the
    // main thread.
    static DeviceInfo gather(const QString& root = QStringLiteral("/"));
    static DeviceInfo gather(platform::DeviceFacts& source);
    // A Mac name guessed from the processor brand, for identifiers missing from the table.
    static QString guessMarketingName(const QString& brand, bool hasInternalBattery);
    // Puts in the Neural Engine facts: Apple silicon's, or the first neural processor the kernel
    // lists; a machine without one keeps the empty values.
    void fillNeuralEngine();

    bool operator==(const DeviceInfo&) const = default;
};

// The time since boot, counted on the continuous clock from the moment the boot time was learnt:
// a wall clock set afterwards neither shortens nor stretches it.
class Uptime {
public:
    // Takes the boot time of newly gathered facts; the boot time already held changes nothing.
    void follow(const std::optional<QDateTime>& bootTime, const platform::Clock& clock);
    // Seconds since boot at `clock`'s reading now; 0 when the boot time is unknown.
    double seconds(const platform::Clock& clock) const;

private:
    std::optional<QDateTime> bootTime_;
    std::optional<std::chrono::nanoseconds> bootAt_;  // the continuous clock's reading at boot
};

// Holds the device facts for the screens. `info` starts empty and is filled once by refresh().
class DeviceInfoService : public QObject {
    Q_OBJECT
    Q_PROPERTY(velnor::engine::DeviceInfo info READ info NOTIFY infoChanged)
    Q_PROPERTY(
        velnor::engine::NeuralProcessorLoads neuralLoads READ neuralLoads NOTIFY neuralLoadsChanged)

public:
    DeviceInfoService(const QString& root, platform::Clock& clock, platform::Worker& worker,
                      QObject* parent = nullptr);
    DeviceInfoService(std::shared_ptr<platform::DeviceFacts> facts, platform::Clock& clock,
                      platform::Worker& worker, QObject* parent = nullptr);

    const DeviceInfo& info() const { return info_; }
    // Seconds since boot, as of now (see Uptime).
    double uptimeSeconds() const;

    // Gathers the facts on the worker and assigns them here; `done` runs afterwards. A call
    // while a gathering is under way only adds `done` to it.
    void refresh(std::function<void()> done = {});
    // Gathers the facts again once the hardware has been still for kSettleTime after a change
    // `watch` reports (a drive or an adapter brings a burst of events).
    void followHardwareChanges(platform::HardwareChangeWatch& watch,
                               platform::Scheduler& scheduler);
    static constexpr std::chrono::milliseconds kSettleTime{2000};

    // The figures the neural processors' drivers keep current (busy time, clock, memory), as
    // the last readNeuralLoads() found them; empty until one returns. Unlike `info` they age:
    // a reader that shows them live asks for a read each sampling pass.
    const NeuralProcessorLoads& neuralLoads() const { return neuralLoads_; }
    // Reads them on the worker and assigns them here; `done` runs afterwards, unless `context`
    // is gone by then. A call while a read is under way only adds `done` to it.
    void readNeuralLoads(QObject* context = nullptr, std::function<void()> done = {});

    // The text of a kernel setting by its name, as far as this system has one: "hw.model" (the
    // model identifier), "machdep.cpu.brand_string" (the processor brand) and "hw.machine" (the
    // machine architecture). Absent when unknown, empty or made of blanks. Holds no state.
    static std::optional<QString> sysctlString(const QString& name,
                                               const QString& root = QStringLiteral("/"));
    // The marketing name of a model identifier: the table's name, a guess from the brand for
    // Mac identifiers the table lacks, else the identifier itself. Holds no state.
    static QString marketingName(const QString& identifier, const QString& brand,
                                 const QString& root = QStringLiteral("/"));
    // True when the machine has a battery of its own (not that of an attached device).
    static bool hasInternalBattery(const QString& root = QStringLiteral("/"));
    // The main board as the title names it ("ASUS PRIME B550M-A"); absent without one.
    static std::optional<QString> boardTitle(const QString& root = QStringLiteral("/"));

signals:
    void infoChanged();
    void neuralLoadsChanged();

private:
    std::shared_ptr<platform::DeviceFacts> facts_;
    platform::Clock& clock_;
    platform::Worker& worker_;
    DeviceInfo info_;
    Uptime uptime_;
    bool gathering_ = false;
    platform::Scheduler* scheduler_ = nullptr;
    uint64_t settleTask_ = 0;
    std::vector<std::function<void()>> waiting_;
    NeuralProcessorLoads neuralLoads_;
    bool readingLoads_ = false;
    std::vector<std::function<void()>> waitingForLoads_;
};

}  // namespace velnor::engine

Q_DECLARE_METATYPE(velnor::engine::DeviceInfo)
Q_DECLARE_METATYPE(velnor::engine::NeuralProcessorLoads)
