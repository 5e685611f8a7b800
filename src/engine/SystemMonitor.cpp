#include "engine/SystemMonitor.h"

#include <chrono>
#include <cmath>

#include "platform/Clock.h"

namespace velnor::engine {

namespace {

constexpr std::chrono::milliseconds kPassPeriod{1000};
// How long a pass waits for one sampler call before it carries on without it. The call keeps
// running; its sampler is skipped until it returns.
constexpr std::chrono::milliseconds kSamplerPatience{2000};
// A result that came back after its pass gave up on it is used by the next pass that wants that
// sampler, unless it has grown older than this.
constexpr double kLateResultMaxAge = 3.0;

constexpr double kDiskInterval = 5.0;
constexpr double kPortInterval = 5.0;
constexpr double kProcessInterval = 3.0;
constexpr double kBusyThreshold = 0.75;
constexpr double kSmoothingWeight = 0.3;

double finiteOrZero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace

// What one pass expects from one sampler.
template <typename T>
struct SystemMonitor::Arrival {
    bool launched = false;
    bool waiting = false;  // the call is out and the pass still waits for it
    std::optional<T> value;
};

struct SystemMonitor::Pass {
    enum class Step {
        disk,
        cpu,
        memory,
        network,
        battery,
        gpu,
        derived,
        processes,
        neuralEngine,
        ports,
        finish
    };

    quint64 id = 0;
    Step step = Step::disk;
    std::function<void()> done;

    Arrival<CPUStats> cpu;
    Arrival<MemoryStats> memory;
    Arrival<NetworkStats> network;
    Arrival<BatteryStats> battery;
    Arrival<GPUStats> gpu;
    Arrival<DiskStats> disk;
    Arrival<std::vector<ProcessRecord>> processes;
    Arrival<PortPowerStats> ports;

    // Stops waiting for every call still out; their records keep their previous values.
    void giveUp() {
        cpu.waiting = memory.waiting = network.waiting = battery.waiting = gpu.waiting = false;
        disk.waiting = processes.waiting = ports.waiting = false;
    }
};

SystemMonitor::SystemMonitor(QObject* parent)
    : SystemMonitor(Samplers::forMachine(QStringLiteral("/")), platform::systemClock(),
                    platform::systemScheduler(), platform::threadPoolWorker(), parent) {}

SystemMonitor::SystemMonitor(Samplers samplers, platform::Clock& clock,
                             platform::Scheduler& scheduler, platform::Worker& worker,
                             QObject* parent)
    : QObject(parent),
      samplers_(std::move(samplers)),
      clock_(clock),
      scheduler_(scheduler),
      worker_(worker) {}

SystemMonitor::~SystemMonitor() {
    if (loopHandle_ != 0)
        scheduler_.cancel(loopHandle_);
    if (deadlineHandle_ != 0)
        scheduler_.cancel(deadlineHandle_);
}

double SystemMonitor::estimatedPowerWatts() const {
    if (isPowerMeasured())
        return *battery_.powerDrawWatts;
    double watts = finiteOrZero(cpu_.busyFraction()) * 28.0 + 5.5;
    if (gpu_.utilization && std::isfinite(*gpu_.utilization))
        watts += *gpu_.utilization * 16.0;
    return watts;
}

bool SystemMonitor::isPowerMeasured() const {
    return battery_.state == BatteryState::discharging && battery_.powerDrawWatts &&
           std::isfinite(*battery_.powerDrawWatts) && *battery_.powerDrawWatts > 0.1;
}

void SystemMonitor::start(std::function<void()> firstPassDone) {
    if (isRunning_) {
        if (firstPassDone)
            firstPassDone();
        return;
    }
    isRunning_ = true;
    emit isRunningChanged();
    sampleOnce([this, firstPassDone = std::move(firstPassDone)] {
        scheduleNext();
        if (firstPassDone)
            firstPassDone();
    });
}

void SystemMonitor::requestProcessData() {
    ++processConsumers_;
    emit processConsumersChanged();
}

void SystemMonitor::releaseProcessData() {
    if (processConsumers_ <= 0)
        return;
    --processConsumers_;
    emit processConsumersChanged();
}

void SystemMonitor::scheduleNext() {
    // The next pass starts one period after this one ended, so passes never overlap.
    loopHandle_ = scheduler_.after(kPassPeriod, this, [this] {
        loopHandle_ = 0;
        sampleOnce([this] { scheduleNext(); });
    });
}

bool SystemMonitor::due(const std::optional<QDateTime>& stamp, double seconds) const {
    return !stamp || static_cast<double>(stamp->msecsTo(clock_.now())) / 1000.0 >= seconds;
}

template <typename T>
void SystemMonitor::assign(T& field, T&& value, void (SystemMonitor::*changed)()) {
    const bool same = field == value;
    field = std::move(value);
    if (!same)
        emit(this->*changed)();
}

void SystemMonitor::appendHistory(History& history, double value,
                                  void (SystemMonitor::*changed)()) {
    history.append(finiteOrZero(value));
    emit(this->*changed)();
}

template <typename T>
void SystemMonitor::launch(Call<T>& call, Arrival<T> Pass::*member, const std::function<T()>& fn) {
    Arrival<T>& arrival = (*pass_).*member;
    arrival.launched = true;
    if (!fn || call.outstanding)
        return;  // no sampler, or its previous call has not come back yet
    if (call.late) {
        const bool fresh = clock_.monotonicSeconds() - call.lateAt <= kLateResultMaxAge;
        if (fresh)
            arrival.value = std::move(call.late);
        call.late.reset();
        if (fresh)
            return;
    }
    call.outstanding = true;
    arrival.waiting = true;
    auto result = std::make_shared<std::optional<T>>();
    const quint64 passId = pass_->id;
    worker_.run(
        [fn, owner = samplers_.owner, result] {
            try {
                *result = fn();
            } catch (...) {
                // A failing sampler leaves its previous record in place.
            }
        },
        this,
        [this, &call, member, passId, result] {
            call.outstanding = false;
            if (pass_ && pass_->id == passId && ((*pass_).*member).waiting) {
                Arrival<T>& target = (*pass_).*member;
                target.waiting = false;
                target.value = std::move(*result);
                advance();
            } else if (*result) {
                call.late = std::move(*result);
                call.lateAt = clock_.monotonicSeconds();
            }
        });
}

void SystemMonitor::armDeadline() {
    if (deadlineHandle_ != 0)
        scheduler_.cancel(deadlineHandle_);
    const quint64 passId = pass_->id;
    deadlineHandle_ = scheduler_.after(kSamplerPatience, this, [this, passId] {
        deadlineHandle_ = 0;
        if (!pass_ || pass_->id != passId)
            return;
        pass_->giveUp();
        advance();
    });
}

void SystemMonitor::sampleOnce(std::function<void()> done) {
    pass_ = std::make_unique<Pass>();
    pass_->id = ++passCount_;
    pass_->done = std::move(done);

    // Calls may finish while they are being started; the steps run once all are out.
    const bool nested = advancing_;
    advancing_ = true;
    armDeadline();
    launch(cpuCall_, &Pass::cpu, samplers_.cpu);
    launch(memoryCall_, &Pass::memory, samplers_.memory);
    launch(networkCall_, &Pass::network, samplers_.network);
    launch(batteryCall_, &Pass::battery, samplers_.battery);
    launch(gpuCall_, &Pass::gpu, samplers_.gpu);
    if (due(lastDiskSampleAt_, kDiskInterval))
        launch(diskCall_, &Pass::disk, samplers_.disk);
    advancing_ = nested;
    if (!nested)
        advance();
}

void SystemMonitor::advance() {
    if (advancing_)
        return;  // a call finished inside a step: the running loop picks it up
    advancing_ = true;
    while (pass_ && step()) {
    }
    advancing_ = false;
}

// Runs the current step of the pass; false while it waits for a sampler.
bool SystemMonitor::step() {
    using Step = Pass::Step;
    Pass& p = *pass_;

    switch (p.step) {
        case Step::disk:
            if (p.disk.waiting)
                return false;
            if (p.disk.value) {
                assign(disk_, std::move(*p.disk.value), &SystemMonitor::diskChanged);
                lastDiskSampleAt_ = clock_.now();
            }
            p.step = Step::cpu;
            return true;
        case Step::cpu:
            if (p.cpu.waiting)
                return false;
            if (p.cpu.value)
                assign(cpu_, std::move(*p.cpu.value), &SystemMonitor::cpuChanged);
            p.step = Step::memory;
            return true;
        case Step::memory:
            if (p.memory.waiting)
                return false;
            if (p.memory.value)
                assign(memory_, std::move(*p.memory.value), &SystemMonitor::memoryChanged);
            p.step = Step::network;
            return true;
        case Step::network:
            if (p.network.waiting)
                return false;
            if (p.network.value)
                assign(network_, std::move(*p.network.value), &SystemMonitor::networkChanged);
            p.step = Step::battery;
            return true;
        case Step::battery:
            if (p.battery.waiting)
                return false;
            if (p.battery.value)
                assign(battery_, std::move(*p.battery.value), &SystemMonitor::batteryChanged);
            p.step = Step::gpu;
            return true;
        case Step::gpu:
            if (p.gpu.waiting)
                return false;
            if (p.gpu.value)
                assign(gpu_, std::move(*p.gpu.value), &SystemMonitor::gpuChanged);
            p.step = Step::derived;
            return true;
        case Step::derived: {
            const double busy = cpu_.busyFraction();
            // A busy fraction that is not a number leaves the smoothed load alone instead of
            // turning it into NaN for good.
            if (std::isfinite(busy)) {
                double smoothed = busy * kSmoothingWeight + smoothedCPU_ * (1.0 - kSmoothingWeight);
                assign(smoothedCPU_, std::move(smoothed), &SystemMonitor::smoothedCPUChanged);
            }
            std::optional<QDateTime> since;
            if (busy > kBusyThreshold)
                since = cpuOverThresholdSince_ ? cpuOverThresholdSince_ : clock_.now();
            assign(cpuOverThresholdSince_, std::move(since),
                   &SystemMonitor::cpuOverThresholdSinceChanged);

            appendHistory(cpuHistory_, busy, &SystemMonitor::cpuHistoryChanged);
            appendHistory(memoryHistory_, memory_.usedFraction(),
                          &SystemMonitor::memoryHistoryChanged);
            appendHistory(downloadHistory_, network_.downloadBytesPerSec,
                          &SystemMonitor::downloadHistoryChanged);
            appendHistory(uploadHistory_, network_.uploadBytesPerSec,
                          &SystemMonitor::uploadHistoryChanged);
            appendHistory(batteryHistory_, battery_.level, &SystemMonitor::batteryHistoryChanged);
            appendHistory(gpuHistory_, gpu_.utilization.value_or(0.0),
                          &SystemMonitor::gpuHistoryChanged);
            p.step = Step::processes;
            return true;
        }
        case Step::processes:
            if (!p.processes.launched) {
                if (processConsumers_ < 1 || !due(lastProcessSampleAt_, kProcessInterval)) {
                    p.step = Step::neuralEngine;
                    return true;
                }
                armDeadline();
                launch(processCall_, &Pass::processes, samplers_.processes);
            }
            if (p.processes.waiting)
                return false;
            if (p.processes.value) {
                assign(processes_, std::move(*p.processes.value), &SystemMonitor::processesChanged);
                lastProcessSampleAt_ = clock_.now();
            }
            p.step = Step::neuralEngine;
            return true;
        case Step::neuralEngine:
            if (!lastNESampleAt_) {
                NeuralEngineStats ne{NeuralEngineStats::Availability::unavailable(QStringLiteral(
                                         "Neural Engine is only present on Apple Silicon.")),
                                     std::nullopt, std::nullopt};
                assign(neuralEngine_, std::move(ne), &SystemMonitor::neuralEngineChanged);
                lastNESampleAt_ = clock_.now();
            }
            p.step = Step::ports;
            return true;
        case Step::ports:
            if (!p.ports.launched) {
                if (!due(lastPortSampleAt_, kPortInterval)) {
                    p.step = Step::finish;
                    return true;
                }
                armDeadline();
                launch(portCall_, &Pass::ports, samplers_.ports);
            }
            if (p.ports.waiting)
                return false;
            if (p.ports.value) {
                assign(ports_, std::move(*p.ports.value), &SystemMonitor::portsChanged);
                lastPortSampleAt_ = clock_.now();
            }
            p.step = Step::finish;
            return true;
        case Step::finish: {
            std::optional<QDateTime> now = clock_.now();
            assign(lastSampledAt_, std::move(now), &SystemMonitor::lastSampledAtChanged);
            if (deadlineHandle_ != 0) {
                scheduler_.cancel(deadlineHandle_);
                deadlineHandle_ = 0;
            }
            std::unique_ptr<Pass> finished = std::move(pass_);
            emit passFinished();
            if (finished->done)
                finished->done();
            return true;
        }
    }
    return false;
}

}  // namespace velnor::engine
