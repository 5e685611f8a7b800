#include "engine/SystemMonitor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>

#include "platform/Clock.h"
#include "platform/StalledRead.h"
#include "platform/UserDefaults.h"

namespace velnor::engine {

namespace {

// How long a pass waits for one sampler call before it carries on without it. The call keeps
// running; its sampler is skipped until it returns.
constexpr std::chrono::milliseconds kSamplerPatience = platform::kStalledReadPatience;
// A result that came back after its pass gave up on it is used by the next pass that wants that
// sampler, unless it has grown older than this.
constexpr double kLateResultMaxAge = 3.0;

constexpr double kDiskInterval = 5.0;
constexpr double kPortInterval = 5.0;
constexpr double kProcessInterval = 3.0;
constexpr double kBusyThreshold = 0.75;
// The share of the smoothed load that the newest reading takes per second; a pass after a longer
// wait weighs in as much as the one-second passes it stands for would have.
constexpr double kSmoothingWeight = 0.3;
// Two passes further apart than this many periods, plus the patience a pass may spend waiting,
// had a sleep between them: the figures of the second span the sleep.
constexpr int kAwakePeriods = 3;

double finiteOrZero(double v) {
    return std::isfinite(v) ? v : 0.0;
}

// Whether a reading holds figures of the machine: those measured between two readings need an
// interval, which the first reading after launch does not cover.
template <typename T>
bool coversInterval(const T&) {
    return true;
}
bool coversInterval(const CPUStats& cpu) {
    return cpu.coversInterval;
}
bool coversInterval(const NetworkStats& network) {
    return network.coversInterval;
}
bool coversInterval(const ProcessTable& table) {
    return table.coversInterval;
}

}  // namespace

// What one pass expects from one sampler.
template <typename T>
struct SystemMonitor::Arrival {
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
    // Its figures compare with a pass one period before (see hasDeltas()).
    bool measured = false;
    std::function<void()> done;
    // The tasks this pass sent to the worker, and whether its deadline has already moved the
    // reads queued behind a stuck one onto tasks of their own.
    std::vector<std::shared_ptr<Batch>> batches;
    bool rescued = false;

    Arrival<CPUStats> cpu;
    Arrival<MemoryStats> memory;
    Arrival<NetworkStats> network;
    Arrival<BatteryStats> battery;
    Arrival<GPUStats> gpu;
    Arrival<DiskStats> disk;
    Arrival<ProcessTable> processes;
    Arrival<PortPowerStats> ports;
};

// One sampler call inside a batch. `state` belongs to the batch's lock; the rest is either
// written once on the main thread before the batch is handed over, or (the result) written by the
// worker before it marks the read finished.
struct SystemMonitor::Read {
    enum class State { queued, running, finished, withdrawn };
    State state = State::queued;
    bool delivered = false;  // main thread only

    virtual ~Read() = default;
    virtual void call() = 0;                           // on the worker
    virtual void deliver(SystemMonitor& hub) = 0;      // on the main thread, once
    virtual void stopWaiting(SystemMonitor& hub) = 0;  // the pass carries on without it
    virtual std::unique_ptr<Read> again() const = 0;   // the same call, not started yet
};

template <typename T>
struct SystemMonitor::SamplerRead final : Read {
    SamplerRead(Call<T>& c, Arrival<T> Pass::*m, quint64 pass, std::function<T()> f)
        : callState(c), member(m), passId(pass), fn(std::move(f)) {}

    void call() override {
        try {
            result = fn();
        } catch (...) {
            // A failing sampler leaves its previous record in place.
        }
    }

    Arrival<T>* arrival(SystemMonitor& hub) const {
        if (!hub.pass_ || hub.pass_->id != passId)
            return nullptr;
        return &((*hub.pass_).*member);
    }

    void deliver(SystemMonitor& hub) override {
        callState.outstanding = false;
        if (Arrival<T>* target = arrival(hub); target && target->waiting) {
            target->waiting = false;
            target->value = std::move(result);
        } else if (result) {
            callState.late = std::move(result);
            callState.lateAt = hub.clock_.monotonicSeconds();
        }
    }

    void stopWaiting(SystemMonitor& hub) override {
        if (Arrival<T>* target = arrival(hub))
            target->waiting = false;
    }

    std::unique_ptr<Read> again() const override {
        return std::make_unique<SamplerRead>(callState, member, passId, fn);
    }

    Call<T>& callState;
    Arrival<T> Pass::*member;
    quint64 passId;
    std::function<T()> fn;
    std::optional<T> result;
};

// Sampler calls run one after another on one worker task, handed back together. The reads are
// fixed once the batch is handed over; only their states change.
struct SystemMonitor::Batch {
    std::mutex mutex;
    std::vector<std::unique_ptr<Read>> reads;
};

std::chrono::seconds refreshPeriod(const platform::UserDefaults& defaults) {
    const double stored = defaults.doubleValue(kRefreshIntervalKey, 1.0);
    if (stored == 2.0)
        return std::chrono::seconds(2);
    if (stored == 5.0)
        return std::chrono::seconds(5);
    return std::chrono::seconds(1);
}

SystemMonitor::SystemMonitor(Samplers samplers, platform::Clock& clock,
                             platform::Scheduler& scheduler, platform::Worker& worker,
                             QObject* parent)
    : QObject(parent),
      samplers_(std::move(samplers)),
      clock_(clock),
      scheduler_(scheduler),
      worker_(worker) {
    if (samplers_.batteryInstalled && !samplers_.batteryInstalled()) {
        battery_.state = BatteryState::notInstalled;
        read_[static_cast<size_t>(Record::battery)] = true;
    }
    if (samplers_.onlineProcessors)
        cpu_.perCore.assign(samplers_.onlineProcessors(), 0.0);
}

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

void SystemMonitor::whenRead(Record record, QObject* context, std::function<void()> then) {
    if (isRead(record)) {
        then();
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &SystemMonitor::passFinished, context,
                          [this, record, connection, then = std::move(then)] {
                              if (!isRead(record))
                                  return;
                              disconnect(*connection);
                              then();
                          });
}

bool SystemMonitor::hasCurrentDeltas() const {
    return hasDeltas_ && lastPassStartedAt_ &&
           clock_.monotonic() - *lastPassStartedAt_ <= kAwakePeriods * period_ + kSamplerPatience;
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

void SystemMonitor::setPeriod(std::chrono::milliseconds period) {
    period = std::max(period, std::chrono::milliseconds(1));
    if (period == period_)
        return;
    period_ = period;
    if (waiting_)
        armNextPass();
}

void SystemMonitor::followRefreshInterval(platform::UserDefaults& defaults) {
    setPeriod(refreshPeriod(defaults));
    connect(&defaults, &platform::UserDefaults::valueChanged, this,
            [this, &defaults](const QString& key) {
                if (key == kRefreshIntervalKey)
                    setPeriod(refreshPeriod(defaults));
            });
}

void SystemMonitor::scheduleNext() {
    // The next pass starts one period after this one ended, so passes never overlap.
    passEndedAt_ = clock_.monotonic();
    waiting_ = true;
    armNextPass();
}

void SystemMonitor::armNextPass() {
    if (loopHandle_ != 0)
        scheduler_.cancel(loopHandle_);
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(period_ - (clock_.monotonic() - passEndedAt_));
    loopHandle_ = scheduler_.after(std::max(left, std::chrono::milliseconds(0)), this, [this] {
        loopHandle_ = 0;
        waiting_ = false;
        sampleOnce([this] { scheduleNext(); });
    });
}

bool SystemMonitor::due(const std::optional<std::chrono::nanoseconds>& stamp,
                        double seconds) const {
    return !stamp || std::chrono::duration<double>(clock_.monotonic() - *stamp).count() >= seconds;
}

template <typename T>
void SystemMonitor::assign(T& field, T&& value, void (SystemMonitor::*changed)()) {
    const bool same = field == value;
    field = std::move(value);
    if (!same)
        emit(this->*changed)();
}

template <typename T>
void SystemMonitor::take(Record record, T& field, T&& value, void (SystemMonitor::*changed)()) {
    bool& read = read_[static_cast<size_t>(record)];
    if (read) {
        assign(field, std::move(value), changed);
        return;
    }
    if (!coversInterval(value))
        return;  // says nothing of the machine yet: the record stays as it is, not read
    read = true;
    field = std::move(value);
    emit(this->*changed)();
}

void SystemMonitor::appendHistory(Record record, History& history, double value,
                                  void (SystemMonitor::*changed)()) {
    if (!isRead(record))
        return;  // the empty value, or a reading that says nothing yet, is not a figure
    history.append(finiteOrZero(value));
    emit(this->*changed)();
}

template <typename T>
void SystemMonitor::enqueue(Batch& batch, Call<T>& call, Arrival<T> Pass::*member,
                            const std::function<T()>& fn) {
    Arrival<T>& arrival = (*pass_).*member;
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
    batch.reads.push_back(std::make_unique<SamplerRead<T>>(call, member, pass_->id, fn));
}

void SystemMonitor::dispatch(std::shared_ptr<Batch> batch) {
    if (batch->reads.empty())
        return;
    pass_->batches.push_back(batch);
    worker_.run(
        [batch, owner = samplers_.owner] {
            for (const auto& read : batch->reads) {
                {
                    std::lock_guard lock(batch->mutex);
                    if (read->state != Read::State::queued)
                        continue;  // taken over by a task of its own
                    read->state = Read::State::running;
                }
                read->call();
                std::lock_guard lock(batch->mutex);
                read->state = Read::State::finished;
            }
        },
        this, [this, batch] { handBack(*batch); });
}

void SystemMonitor::handBack(Batch& batch) {
    std::vector<Read*> finished;
    {
        std::lock_guard lock(batch.mutex);
        for (const auto& read : batch.reads)
            if (read->state == Read::State::finished && !read->delivered) {
                read->delivered = true;
                finished.push_back(read.get());
            }
    }
    for (Read* read : finished)
        read->deliver(*this);
    advance();
}

void SystemMonitor::armDeadline() {
    if (deadlineHandle_ != 0)
        scheduler_.cancel(deadlineHandle_);
    const quint64 passId = pass_->id;
    deadlineHandle_ = scheduler_.after(kSamplerPatience, this, [this, passId] {
        deadlineHandle_ = 0;
        if (pass_ && pass_->id == passId)
            passDeadline();
    });
}

// The pass has waited long enough. Reads that have finished are taken as they are; a read still
// running is left to come back late. Reads queued behind a stuck one are moved, once per pass,
// onto tasks of their own so that one stuck sampler holds up none of the others; after that,
// whatever is still out is given up.
void SystemMonitor::passDeadline() {
    const bool rescue = !pass_->rescued;
    pass_->rescued = true;
    std::vector<Read*> finished, abandoned;
    std::vector<std::unique_ptr<Read>> moved;
    for (const auto& batch : pass_->batches) {
        std::lock_guard lock(batch->mutex);
        const bool stuck = std::any_of(batch->reads.begin(), batch->reads.end(), [](const auto& r) {
            return r->state == Read::State::running;
        });
        for (const auto& read : batch->reads) {
            switch (read->state) {
                case Read::State::finished:
                    if (!read->delivered) {
                        read->delivered = true;
                        finished.push_back(read.get());
                    }
                    break;
                case Read::State::queued:
                    if (rescue && stuck) {
                        read->state = Read::State::withdrawn;
                        moved.push_back(read->again());
                    } else {
                        abandoned.push_back(read.get());
                    }
                    break;
                case Read::State::running:
                    abandoned.push_back(read.get());
                    break;
                case Read::State::withdrawn:
                    break;
            }
        }
    }
    for (Read* read : finished)
        read->deliver(*this);
    for (Read* read : abandoned)
        read->stopWaiting(*this);

    const bool nested = advancing_;
    advancing_ = true;
    if (!moved.empty()) {
        armDeadline();
        for (auto& read : moved) {
            auto alone = std::make_shared<Batch>();
            alone->reads.push_back(std::move(read));
            dispatch(std::move(alone));
        }
    }
    advancing_ = nested;
    if (!nested)
        advance();
}

void SystemMonitor::sampleOnce(std::function<void()> done) {
    pass_ = std::make_unique<Pass>();
    pass_->id = ++passCount_;
    pass_->done = std::move(done);
    const std::chrono::nanoseconds startedAt = clock_.monotonic();
    pass_->measured = lastPassStartedAt_ &&
                      startedAt - *lastPassStartedAt_ <= kAwakePeriods * period_ + kSamplerPatience;
    lastPassStartedAt_ = startedAt;

    // Every read due in this pass goes out in one task, handed back in one piece; the slow and
    // rarely due ones last, so a stuck volume or process read holds up no per-second figure.
    auto batch = std::make_shared<Batch>();
    enqueue(*batch, cpuCall_, &Pass::cpu, samplers_.cpu);
    enqueue(*batch, memoryCall_, &Pass::memory, samplers_.memory);
    enqueue(*batch, networkCall_, &Pass::network, samplers_.network);
    enqueue(*batch, batteryCall_, &Pass::battery, samplers_.battery);
    enqueue(*batch, gpuCall_, &Pass::gpu, samplers_.gpu);
    if (due(lastDiskSampleAt_, kDiskInterval))
        enqueue(*batch, diskCall_, &Pass::disk, samplers_.disk);
    // A table whose shares cover no interval yet is followed by one a period later.
    if (processConsumers_ >= 1 &&
        (due(lastProcessSampleAt_, kProcessInterval) || !isRead(Record::processes)))
        enqueue(*batch, processCall_, &Pass::processes, samplers_.processes);
    if (due(lastPortSampleAt_, kPortInterval))
        enqueue(*batch, portCall_, &Pass::ports, samplers_.ports);

    // The batch may come back while it is being handed over; the steps run once it is out.
    const bool nested = advancing_;
    advancing_ = true;
    armDeadline();
    dispatch(std::move(batch));
    advancing_ = nested;
    if (!nested)
        advance();
}

// The smoothed load and the time the load has been high, from a processor record that is read.
void SystemMonitor::deriveLoad() {
    const double busy = cpu_.busyFraction();
    // Each reading weighs in by the seconds since the one before (one with none before as one
    // second's).
    const double now = clock_.monotonicSeconds();
    const double seconds = smoothedAt_ ? std::max(0.0, now - *smoothedAt_) : 1.0;
    smoothedAt_ = now;
    // A busy fraction that is not a number leaves the smoothed load alone instead of turning it
    // into NaN for good.
    if (std::isfinite(busy)) {
        const double kept = std::pow(1.0 - kSmoothingWeight, seconds);
        double smoothed = busy * (1.0 - kept) + smoothedCPU_ * kept;
        assign(smoothedCPU_, std::move(smoothed), &SystemMonitor::smoothedCPUChanged);
    }
    std::optional<std::chrono::nanoseconds> since;
    if (busy > kBusyThreshold)
        since = cpuOverThresholdSince_ ? cpuOverThresholdSince_ : clock_.monotonic();
    assign(cpuOverThresholdSince_, std::move(since), &SystemMonitor::cpuOverThresholdSinceChanged);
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
                take(Record::disk, disk_, std::move(*p.disk.value), &SystemMonitor::diskChanged);
                lastDiskSampleAt_ = clock_.monotonic();
            }
            p.step = Step::cpu;
            return true;
        case Step::cpu:
            if (p.cpu.waiting)
                return false;
            if (p.cpu.value)
                take(Record::cpu, cpu_, std::move(*p.cpu.value), &SystemMonitor::cpuChanged);
            p.step = Step::memory;
            return true;
        case Step::memory:
            if (p.memory.waiting)
                return false;
            if (p.memory.value)
                take(Record::memory, memory_, std::move(*p.memory.value),
                     &SystemMonitor::memoryChanged);
            p.step = Step::network;
            return true;
        case Step::network:
            if (p.network.waiting)
                return false;
            if (p.network.value)
                take(Record::network, network_, std::move(*p.network.value),
                     &SystemMonitor::networkChanged);
            p.step = Step::battery;
            return true;
        case Step::battery:
            if (p.battery.waiting)
                return false;
            if (p.battery.value)
                take(Record::battery, battery_, std::move(*p.battery.value),
                     &SystemMonitor::batteryChanged);
            p.step = Step::gpu;
            return true;
        case Step::gpu:
            if (p.gpu.waiting)
                return false;
            if (p.gpu.value)
                take(Record::gpu, gpu_, std::move(*p.gpu.value), &SystemMonitor::gpuChanged);
            p.step = Step::derived;
            return true;
        case Step::derived:
            if (isRead(Record::cpu))
                deriveLoad();
            else  // the interval the first measured reading covers starts here
                smoothedAt_ = clock_.monotonicSeconds();
            appendHistory(Record::cpu, cpuHistory_, cpu_.busyFraction(),
                          &SystemMonitor::cpuHistoryChanged);
            appendHistory(Record::memory, memoryHistory_, memory_.usedFraction(),
                          &SystemMonitor::memoryHistoryChanged);
            appendHistory(Record::network, downloadHistory_, network_.downloadBytesPerSec,
                          &SystemMonitor::downloadHistoryChanged);
            appendHistory(Record::network, uploadHistory_, network_.uploadBytesPerSec,
                          &SystemMonitor::uploadHistoryChanged);
            appendHistory(Record::battery, batteryHistory_, battery_.level,
                          &SystemMonitor::batteryHistoryChanged);
            appendHistory(Record::gpu, gpuHistory_, gpu_.utilization.value_or(0.0),
                          &SystemMonitor::gpuHistoryChanged);
            p.step = Step::processes;
            return true;
        case Step::processes:
            // Read with the others when the pass began, if someone wanted them and they were due.
            if (p.processes.waiting)
                return false;
            if (p.processes.value) {
                take(Record::processes, processes_, std::move(*p.processes.value),
                     &SystemMonitor::processesChanged);
                lastProcessSampleAt_ = clock_.monotonic();
            }
            p.step = Step::neuralEngine;
            return true;
        case Step::neuralEngine:
            if (!lastNESampleAt_) {
                NeuralEngineStats ne{NeuralEngineStats::Availability::unavailable(QStringLiteral(
                                         "Neural Engine is only present on Apple Silicon.")),
                                     std::nullopt, std::nullopt};
                assign(neuralEngine_, std::move(ne), &SystemMonitor::neuralEngineChanged);
                lastNESampleAt_ = clock_.monotonic();
            }
            p.step = Step::ports;
            return true;
        case Step::ports:
            if (p.ports.waiting)
                return false;
            if (p.ports.value) {
                take(Record::ports, ports_, std::move(*p.ports.value),
                     &SystemMonitor::portsChanged);
                lastPortSampleAt_ = clock_.monotonic();
            }
            p.step = Step::finish;
            return true;
        case Step::finish: {
            std::optional<QDateTime> now = clock_.now();
            assign(lastSampledAt_, std::move(now), &SystemMonitor::lastSampledAtChanged);
            bool measured = p.measured;
            assign(hasDeltas_, std::move(measured), &SystemMonitor::hasDeltasChanged);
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
