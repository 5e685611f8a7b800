#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/SampleBuffer.h"
#include "engine/Stats.h"

namespace velnor::platform {
class Clock;
class Scheduler;
class UserDefaults;
class Worker;
}  // namespace velnor::platform

namespace velnor::engine {

using History = SampleBuffer<double>;

// The blocking sample calls of the samplers, run off the main thread by the hub. The hub never
// runs two calls of one sampler at the same time.
struct Samplers {
    std::function<CPUStats()> cpu;
    std::function<MemoryStats()> memory;
    std::function<NetworkStats()> network;
    std::function<BatteryStats()> battery;
    std::function<GPUStats()> gpu;
    std::function<DiskStats()> disk;
    std::function<ProcessTable()> processes;
    std::function<PortPowerStats()> ports;
    // Whether the machine has a battery, answered at once (no sampling pass): the hub asks it
    // once when it is made, so a machine without one shows no battery from the first frame on.
    // Without it the battery is not known until its first sample.
    std::function<bool()> batteryInstalled;
    // The online logical processors, counted at once (no sampling pass): the hub asks it once
    // when it is made, so a per-processor chart has its size from the first frame on.
    std::function<size_t()> onlineProcessors;
    // Keeps the sampler objects behind the functions alive.
    std::shared_ptr<void> owner;

    // The real samplers reading the machine below `root` ("/" for this one, or a fixture
    // tree), timing their rates on `clock`; the network path is followed on `scheduler`. Both
    // outlive the samplers (the app passes its own).
    static Samplers forMachine(const QString& root, platform::Clock& clock,
                               platform::Scheduler& scheduler);
};

// The stored choice of time between two passes: 1, 2 or 5 seconds.
inline const QString kRefreshIntervalKey = QStringLiteral("refreshIntervalSeconds");
// The period a stored refresh interval stands for: 2 or 5 s as stored, 1 s for anything else
// (absent, unreadable or any other number).
std::chrono::seconds refreshPeriod(const platform::UserDefaults& defaults);

// The sampling hub: one pass per period (a second unless the user chose otherwise), the latest
// record of every resource, six sixty-value histories and a few derived figures. Lives on the
// main thread; every property notifies only when its value changed (the histories notify on
// every append). Figures measured in seconds (rates, the smoothed load, the over-threshold
// stamp) follow elapsed time, so they read the same whatever the period.
class SystemMonitor : public QObject {
    Q_OBJECT
public:
    // The records a sampler answers. One has been read once its sampler answered (the battery
    // also when the machine has none, known when the hub is made); before that its record is
    // the empty value, which screens must not show as a state of the machine. A record whose
    // figures are measured between two readings (the processor's load, the network's rates, the
    // processes' shares) is read at the first reading that covers an interval, the second after
    // launch: the first is not kept. The empty processor record lists one idle entry per online
    // processor when the machine said at once how many there are.
    enum class Record { cpu, memory, disk, network, battery, gpu, processes, ports };

    Q_PROPERTY(velnor::engine::CPUStats cpu READ cpu NOTIFY cpuChanged)
    Q_PROPERTY(velnor::engine::MemoryStats memory READ memory NOTIFY memoryChanged)
    Q_PROPERTY(velnor::engine::DiskStats disk READ disk NOTIFY diskChanged)
    Q_PROPERTY(velnor::engine::NetworkStats network READ network NOTIFY networkChanged)
    Q_PROPERTY(velnor::engine::BatteryStats battery READ battery NOTIFY batteryChanged)
    Q_PROPERTY(velnor::engine::GPUStats gpu READ gpu NOTIFY gpuChanged)
    Q_PROPERTY(
        velnor::engine::NeuralEngineStats neuralEngine READ neuralEngine NOTIFY neuralEngineChanged)
    Q_PROPERTY(velnor::engine::PortPowerStats ports READ ports NOTIFY portsChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool hasDeltas READ hasDeltas NOTIFY hasDeltasChanged)
    Q_PROPERTY(double smoothedCPU READ smoothedCPU NOTIFY smoothedCPUChanged)
    Q_PROPERTY(qint64 processConsumers READ processConsumers NOTIFY processConsumersChanged)

public:
    SystemMonitor(Samplers samplers, platform::Clock& clock, platform::Scheduler& scheduler,
                  platform::Worker& worker, QObject* parent = nullptr);
    ~SystemMonitor() override;

    const CPUStats& cpu() const { return cpu_; }
    const MemoryStats& memory() const { return memory_; }
    const DiskStats& disk() const { return disk_; }
    const NetworkStats& network() const { return network_; }
    const BatteryStats& battery() const { return battery_; }
    const GPUStats& gpu() const { return gpu_; }
    const std::vector<ProcessRecord>& processes() const { return processes_.records; }
    // The processors the process shares are divided by, as read with the current table; 1 until
    // a table has been read.
    int processorCount() const { return processes_.processorCount; }
    const NeuralEngineStats& neuralEngine() const { return neuralEngine_; }
    const PortPowerStats& ports() const { return ports_; }
    // Whether `record` has been read (see Record). The change signal of a record goes out at its
    // first read even when the value equals the empty one.
    bool isRead(Record record) const { return read_[static_cast<size_t>(record)]; }
    // Runs `then` once `record` has been read: at once when it has, else at the end of the pass
    // that reads it (never when `context` goes first).
    void whenRead(Record record, QObject* context, std::function<void()> then);

    const History& cpuHistory() const { return cpuHistory_; }
    const History& memoryHistory() const { return memoryHistory_; }
    const History& downloadHistory() const { return downloadHistory_; }
    const History& uploadHistory() const { return uploadHistory_; }
    const History& batteryHistory() const { return batteryHistory_; }
    const History& gpuHistory() const { return gpuHistory_; }

    bool isRunning() const { return isRunning_; }
    // Whether the last pass measured the rates and shares over one period since the pass before:
    // false after the first pass (nothing to compare with, the processor reads idle) and after a
    // pass that follows a gap far longer than the period (the machine slept between them).
    bool hasDeltas() const { return hasDeltas_; }
    // hasDeltas(), and the last pass began no longer ago than such a gap: its figures are the
    // machine's now, not from before a sleep the next pass has yet to notice.
    bool hasCurrentDeltas() const;
    const std::optional<QDateTime>& lastSampledAt() const { return lastSampledAt_; }
    double smoothedCPU() const { return smoothedCPU_; }
    // The continuous clock's reading (Clock::monotonic()) at the first pass of the present run of
    // busy passes, absent while the load is not high: how long the load has lasted is measured
    // from here, so a change of the wall clock neither cuts nor stretches it.
    const std::optional<std::chrono::nanoseconds>& cpuOverThresholdSince() const {
        return cpuOverThresholdSince_;
    }
    qint64 processConsumers() const { return processConsumers_; }

    // Measured battery draw while discharging, else the estimate from processor and graphics load.
    double estimatedPowerWatts() const;
    bool isPowerMeasured() const;

    // Starts sampling once: one pass at once, then one a period after each pass ends.
    // `firstPassDone` runs when the first pass has finished (at once on a second call).
    void start(std::function<void()> firstPassDone = {});
    // The time from the end of one pass to the start of the next. A change applies from the next
    // pass: a wait already running is timed again from the end of the last pass.
    void setPeriod(std::chrono::milliseconds period);
    std::chrono::milliseconds period() const { return period_; }
    // Keeps the period at the stored refresh interval, now and whenever the setting changes.
    void followRefreshInterval(platform::UserDefaults& defaults);
    void requestProcessData();
    void releaseProcessData();

signals:
    void cpuChanged();
    void memoryChanged();
    void diskChanged();
    void networkChanged();
    void batteryChanged();
    void gpuChanged();
    void processesChanged();
    void neuralEngineChanged();
    void portsChanged();
    void cpuHistoryChanged();
    void memoryHistoryChanged();
    void downloadHistoryChanged();
    void uploadHistoryChanged();
    void batteryHistoryChanged();
    void gpuHistoryChanged();
    void isRunningChanged();
    void hasDeltasChanged();
    void lastSampledAtChanged();
    void smoothedCPUChanged();
    void cpuOverThresholdSinceChanged();
    void processConsumersChanged();
    // After each completed pass.
    void passFinished();

private:
    // One sampler's calls as the hub sees them across passes.
    template <typename T>
    struct Call {
        bool outstanding =
            false;              // a call is running on the worker; the sampler is skipped meanwhile
        std::optional<T> late;  // the result of a call that its pass stopped waiting for
        double lateAt = 0;      // monotonic seconds when `late` came back
    };
    template <typename T>
    struct Arrival;
    struct Pass;
    struct Read;
    template <typename T>
    struct SamplerRead;
    struct Batch;

    void sampleOnce(std::function<void()> done);
    void scheduleNext();
    void armNextPass();
    void advance();
    bool step();
    void armDeadline();
    void passDeadline();
    bool due(const std::optional<std::chrono::nanoseconds>& stamp, double seconds) const;
    template <typename T>
    void enqueue(Batch& batch, Call<T>& call, Arrival<T> Pass::*arrival,
                 const std::function<T()>& fn);
    void dispatch(std::shared_ptr<Batch> batch);
    void handBack(Batch& batch);
    template <typename T>
    void assign(T& field, T&& value, void (SystemMonitor::*changed)());
    template <typename T>
    void take(Record record, T& field, T&& value, void (SystemMonitor::*changed)());
    void appendHistory(Record record, History& history, double value,
                       void (SystemMonitor::*changed)());
    void deriveLoad();

    Samplers samplers_;
    platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    platform::Worker& worker_;

    CPUStats cpu_ = CPUStats::empty();
    MemoryStats memory_;
    DiskStats disk_ = DiskStats::empty();
    NetworkStats network_;
    BatteryStats battery_;
    GPUStats gpu_;
    ProcessTable processes_;
    NeuralEngineStats neuralEngine_{
        NeuralEngineStats::Availability::unavailable(QStringLiteral("Initializing…")), std::nullopt,
        std::nullopt};
    PortPowerStats ports_ = PortPowerStats::empty();
    History cpuHistory_, memoryHistory_, downloadHistory_, uploadHistory_, batteryHistory_,
        gpuHistory_;
    bool isRunning_ = false;
    bool hasDeltas_ = false;
    std::optional<std::chrono::nanoseconds> lastPassStartedAt_;
    std::optional<QDateTime> lastSampledAt_;
    double smoothedCPU_ = 0;
    std::optional<double> smoothedAt_;  // monotonic seconds of the last smoothing step
    std::optional<std::chrono::nanoseconds> cpuOverThresholdSince_;
    // When each timed read's result was assigned, on the continuous clock.
    std::optional<std::chrono::nanoseconds> lastProcessSampleAt_, lastDiskSampleAt_,
        lastNESampleAt_, lastPortSampleAt_;
    qint64 processConsumers_ = 0;
    std::array<bool, static_cast<size_t>(Record::ports) + 1> read_{};

    Call<CPUStats> cpuCall_;
    Call<MemoryStats> memoryCall_;
    Call<NetworkStats> networkCall_;
    Call<BatteryStats> batteryCall_;
    Call<GPUStats> gpuCall_;
    Call<DiskStats> diskCall_;
    Call<ProcessTable> processCall_;
    Call<PortPowerStats> portCall_;

    std::unique_ptr<Pass> pass_;  // the running pass, if any
    quint64 passCount_ = 0;
    bool advancing_ = false;
    quint64 loopHandle_ = 0;
    std::chrono::milliseconds period_{1000};
    std::chrono::nanoseconds passEndedAt_{0};  // the wait for the next pass runs from here
    bool waiting_ = false;                     // between two passes
    quint64 deadlineHandle_ = 0;
};

}  // namespace velnor::engine
